/*
 * Drives a real TForm1 with synthetic mouse and key events and reads its state back. The
 * constructor sets the state held outside the class before it builds the form, then returns only
 * once the window is exposed, so the other methods can send events at once. addRecord is made of
 * click, type, enter and pick and so takes the same event path as single steps, while setRecords
 * writes the record box directly. Both boxes are read through one helper, which makes their line
 * breaks CR LF.
 */
#include "WindowDriver.hpp"

#include "ProgramState.hpp"

#include <QTest>
#include <QTextDocument>

WindowDriver::WindowDriver() {
    // The program starts with these; every test starts like a fresh program.
    WorkMode = modeAdd;
    RecordFileName.clear();
    form_ = std::make_unique<TForm1>(dialogs_);
    form_->show();
    if (!QTest::qWaitForWindowExposed(form_.get())) {
        qFatal("the window was not exposed");
    }
    form_->activateWindow();
}

WindowDriver::~WindowDriver() = default;

void WindowDriver::click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

void WindowDriver::type(const QString& text) {
    for (const QChar character : text) {
        // keyClick takes a char and works out the key from it, which fits ASCII only; "a" goes
        // this way, "ж" the other.
        if (character.unicode() < 0x80) {
            QTest::keyClick(form_->Edit1, char(character.unicode()));
        } else {
            // Text from a keyboard layout of another script arrives as the event's text.
            QTest::sendKeyEvent(QTest::Press, form_->Edit1, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, form_->Edit1, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        }
    }
}

void WindowDriver::enter(Qt::KeyboardModifiers modifiers, bool keypad) {
    if (keypad) {
        modifiers |= Qt::KeypadModifier;
    }
    QTest::keyClick(form_->Edit1, keypad ? Qt::Key_Enter : Qt::Key_Return, modifiers);
}

void WindowDriver::pick(int row, Qt::KeyboardModifiers modifiers) {
    ChoiceListBox& list = *form_->ListBox1;
    QListWidgetItem* const entry = list.item(row);
    if (entry == nullptr) {
        qFatal("no entry %d in the choice list", row);
    }
    list.scrollToItem(entry);
    // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
    // the list. Without the scroll above, the centre of a far row could lie outside the visible
    // part.
    const QPoint centre = list.visualItemRect(entry).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, centre);
}

void WindowDriver::pressKeyInList(Qt::Key key) {
    QTest::keyClick(form_->ListBox1, key);
}

namespace {
QString crlfTextOf(const QPlainTextEdit& box) {
    // The raw text keeps U+2029 between blocks, and only that character becomes CR LF.
    QString text = box.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}
} // namespace

QString WindowDriver::records() const {
    return crlfTextOf(*form_->Memo1);
}

QString WindowDriver::results() const {
    return crlfTextOf(*form_->Memo2);
}

void WindowDriver::setRecords(const QString& crlfText) {
    form_->Memo1->setPlainText(crlfText);
}

QStringList WindowDriver::shownControls() const {
    QStringList shown;
    const TForm1& form = *form_;
    for (const QWidget* control :
         std::initializer_list<const QWidget*>{form.Button1, form.Button2, form.Button3, form.Edit1,
                                               form.ListBox1, form.Memo1, form.Memo2}) {
        if (control->isVisible()) {
            shown << control->objectName();
        }
    }
    return shown;
}

QStringList WindowDriver::choices() const {
    QStringList entries;
    for (int row = 0; row < form_->ListBox1->count(); ++row) {
        entries << form_->ListBox1->item(row)->text();
    }
    return entries;
}

void WindowDriver::addRecord(const QString& number, std::initializer_list<int> toyRows) {
    click(form_->Button1);
    type(number);
    enter();
    for (const int row : toyRows) {
        pick(row);
    }
}
