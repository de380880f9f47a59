#include "harness/WindowDriver.hpp"

#include "harness/BoxNotation.hpp"
#include "window/access/Accessibility.hpp"

#include <QApplication>
#include <QTest>
#include <QTextDocument>

std::unique_ptr<TForm1> newWindow(Dialogs& dialogs) {
    installAccessibility();
    return std::make_unique<TForm1>(dialogs);
}

WindowDriver::WindowDriver()
    : form_(newWindow(dialogs_)) {
    form_->show();
    if (!QTest::qWaitForWindowExposed(form_.get())) {
        qFatal("the window was not exposed");
    }
    form_->activateWindow();
    settle();
}

WindowDriver::~WindowDriver() {
    form_.reset();
    settle();
}

template <typename Control> Control* WindowDriver::control(const char* name) const {
    auto* const found = form_->findChild<Control*>(QString::fromLatin1(name));
    if (found == nullptr) {
        qFatal("the window has no control %s", name);
    }
    return found;
}

QLabel* WindowDriver::Label1() const {
    return control<QLabel>("Label1");
}
QPushButton* WindowDriver::Button1() const {
    return control<QPushButton>("Button1");
}
QPushButton* WindowDriver::Button2() const {
    return control<QPushButton>("Button2");
}
QPushButton* WindowDriver::Button3() const {
    return control<QPushButton>("Button3");
}
EntryField* WindowDriver::Edit1() const {
    return control<EntryField>("Edit1");
}
ChoiceListBox* WindowDriver::ListBox1() const {
    return control<ChoiceListBox>("ListBox1");
}
QPlainTextEdit* WindowDriver::Memo1() const {
    return control<QPlainTextEdit>("Memo1");
}
QPlainTextEdit* WindowDriver::Memo2() const {
    return control<QPlainTextEdit>("Memo2");
}

void WindowDriver::click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

void WindowDriver::type(const QString& text) {
    for (const QChar character : text) {
        if (character.unicode() < 0x80) {
            QTest::keyClick(Edit1(), char(character.unicode()));
        } else {
            // Text from a keyboard layout of another script arrives as the event's text.
            QTest::sendKeyEvent(QTest::Press, Edit1(), Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, Edit1(), Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        }
    }
}

void WindowDriver::enter(Qt::KeyboardModifiers modifiers, bool keypad) {
    if (keypad) {
        modifiers |= Qt::KeypadModifier;
    }
    QTest::keyClick(Edit1(), keypad ? Qt::Key_Enter : Qt::Key_Return, modifiers);
}

void WindowDriver::pick(int row, Qt::KeyboardModifiers modifiers) {
    ChoiceListBox& list = *ListBox1();
    QListWidgetItem* const entry = list.item(row);
    if (entry == nullptr) {
        qFatal("no entry %d in the choice list", row);
    }
    list.scrollToItem(entry);
    const QPoint centre = list.visualItemRect(entry).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, centre);
}

void WindowDriver::pressKeyInList(Qt::Key key) {
    QTest::keyClick(ListBox1(), key);
}

void WindowDriver::select(int row) {
    ChoiceListBox& list = *ListBox1();
    if (row < 0 || row >= list.count()) {
        qFatal("no entry %d in the choice list", row);
    }
    list.scrollToItem(list.item(row));
    list.setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void WindowDriver::raiseChoice() {
    Q_EMIT ListBox1()->chosenByUser();
}

void WindowDriver::raiseEnter() {
    Q_EMIT Edit1()->keyReleased(VK_RETURN, Qt::NoModifier);
}

QString WindowDriver::records() const {
    return harness::linesJoinedByCrLf(*Memo1()->document());
}

QString WindowDriver::results() const {
    return harness::linesJoinedByCrLf(*Memo2()->document());
}

void WindowDriver::setRecords(const QString& crlfText) {
    Memo1()->setPlainText(crlfText);
}

QStringList WindowDriver::shownControls() const {
    QStringList shown;
    for (const QWidget* control : std::initializer_list<const QWidget*>{
             Button1(), Button2(), Button3(), Edit1(), ListBox1(), Memo1(), Memo2()}) {
        if (control->isVisible()) {
            shown << control->objectName();
        }
    }
    return shown;
}

QStringList WindowDriver::choices() const {
    QStringList entries;
    for (int row = 0; row < ListBox1()->count(); ++row) {
        entries << ListBox1()->item(row)->text();
    }
    return entries;
}

QString WindowDriver::messages() const {
    QString all;
    for (const harness::RecordingDialogs::Shown& box : dialogs_.shown) {
        all += box.kind + QStringLiteral(": ") + box.title + QStringLiteral(": ") + box.text;
        all += QLatin1Char('\n');
    }
    return all;
}

void WindowDriver::addRecord(const QString& number, std::initializer_list<int> toyRows) {
    click(Button1());
    type(number);
    enter();
    for (const int row : toyRows) {
        pick(row);
    }
}

void WindowDriver::enterFileName(const QString& name) {
    click(Button2());
    type(name);
    enter();
}

void WindowDriver::runFileOperation(const QString& name, int row) {
    enterFileName(name);
    pick(row);
}

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
