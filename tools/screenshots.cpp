// Drives the real window through a few steps and saves a picture of each:
//   toys_screenshots <folder>
#include "harness/WindowDriver.hpp"

#include <QApplication>
#include <QDir>
#include <cstdio>

namespace {

// Pending events are handled first so that the picture shows the result of the latest step. A
// written path goes to stdout, a failed one to stderr.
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
    // A missing folder is created together with its missing parents.
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        return 1;
    }
    WindowDriver driver;
    bool saved = save(driver.form(), folder, QStringLiteral("menu.png"));

    driver.addRecord(QStringLiteral("3"), {Row::kukly, Row::lego, Row::blank});
    driver.addRecord(QStringLiteral("7"),
                     {Row::kubiky, Row::konstructor, Row::velosiped, Row::blank});
    // No Row::blank at the end, so the toy list is still open in the picture; it is picked after
    // saving.
    driver.addRecord(QStringLiteral("12"), {Row::kukly, Row::lego});
    // Calling save before testing the earlier result means one failed picture does not stop the
    // later ones.
    saved = save(driver.form(), folder, QStringLiteral("add.png")) && saved;
    driver.pick(Row::blank);

    driver.click(driver.Button3());
    for (const int question : {Row::fullList, Row::presentInAll, Row::presentInNone}) {
        driver.pick(question);
    }
    // Scrolls back to the first of the three answers.
    driver.Memo2()->moveCursor(QTextCursor::Start);
    saved = save(driver.form(), folder, QStringLiteral("show.png")) && saved;
    // A box on the way means the pictures do not show what they should.
    const QString messages = driver.messages();
    std::fputs(qPrintable(messages), stderr);
    return saved && messages.isEmpty() ? 0 : 1;
}
