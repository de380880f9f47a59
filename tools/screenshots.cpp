// Drives the real window through a few steps and saves a picture of each:
//   toys_screenshots <folder>
#include "ChoiceListBox.hpp"
#include "Dialogs.hpp"
#include "Unit1.hpp"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>

namespace {

void pick(ChoiceListBox& list, int row) {
    list.scrollToItem(list.item(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.item(row)).center());
}

void addRecord(TForm1& form, const QString& number, std::initializer_list<int> toys) {
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QTest::keyClicks(form.Edit1, number);
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    for (const int toy : toys) {
        pick(*form.ListBox1, toy);
    }
}

bool save(TForm1& form, const QDir& folder, const QString& name) {
    QApplication::processEvents();
    const QString path = folder.filePath(name);
    if (!form.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        return 1;
    }
    RecordingDialogs dialogs;
    TForm1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        return 1;
    }
    bool saved = save(form, folder, QStringLiteral("menu.png"));

    addRecord(form, QStringLiteral("3"), {3, 5, 0});
    addRecord(form, QStringLiteral("7"), {1, 2, 7, 0});
    addRecord(form, QStringLiteral("12"), {3, 5});
    saved = save(form, folder, QStringLiteral("add.png")) && saved;
    pick(*form.ListBox1, 0);

    QTest::mouseClick(form.Button3, Qt::LeftButton);
    for (const int question : {1, 2, 3}) {
        pick(*form.ListBox1, question);
    }
    form.Memo2->moveCursor(QTextCursor::Start);
    saved = save(form, folder, QStringLiteral("show.png")) && saved;
    // A box on the way means the pictures do not show what they should.
    for (const RecordingDialogs::Shown& box : dialogs.shown) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(box.kind), qPrintable(box.text));
    }
    return saved && dialogs.shown.empty() ? 0 : 1;
}
