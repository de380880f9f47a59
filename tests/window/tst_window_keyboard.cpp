#include "harness/WindowDriver.hpp"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

using namespace Shown;

namespace {
const QString twoPreschools = QStringLiteral("Preschool-1: kukly \r\nPreschool-2: lego \r\n");

QWidget* focused() {
    return QApplication::focusWidget();
}

// The names of the widgets that take the focus while it lives, in turn.
class FocusTaken : public QObject {
public:
    FocusTaken() { qApp->installEventFilter(this); }
    ~FocusTaken() override { qApp->removeEventFilter(this); }
    FocusTaken(const FocusTaken&) = delete;
    FocusTaken& operator=(const FocusTaken&) = delete;

    QStringList names;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            names << watched->objectName();
        }
        return false;
    }
};

// A press or release at a point of the window, as the windowing system
// delivers it: to the window's QWindow, which hands it (and the focus) to the
// widget that lies there, stamped with the given time in milliseconds.
void sendMouse(QWidget& window, QPoint point, QEvent::Type type, quint64 timestamp) {
    QWindow* const handle = window.windowHandle();
    QVERIFY(handle != nullptr);
    const QPointF local(point);
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, local, handle->mapToGlobal(local), Qt::LeftButton, held,
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    event.setTimestamp(timestamp);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(handle, &event);
}

void clickAt(QWidget& window, QPoint point, quint64 timestamp) {
    sendMouse(window, point, QEvent::MouseButtonPress, timestamp);
    sendMouse(window, point, QEvent::MouseButtonRelease, timestamp + 20);
}
} // namespace

// The keyboard and the focus in the real window: where keys go once a step
// hides a control, Tab and Enter in the boxes, undo, and Enter on buttons.
class WindowKeyboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Keys typed once a step has hidden the focused control reach a shown one
    // and never change a hidden box.
    void focusLeavesEveryHiddenControl() {
        WindowDriver driver;
        driver.addRecord(QStringLiteral("7"), {Row::kubiky});
        driver.Memo1()->setFocus(Qt::MouseFocusReason);
        driver.pick(Row::blank);
        QCOMPARE(driver.shownControls(), menu);
        QCOMPARE(focused(), driver.Button1());
        QTest::keyClicks(focused(), QStringLiteral("12"));
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focused(), Qt::Key_Delete);
        QCOMPARE(driver.records(), QStringLiteral("Preschool-7: kubiky \r\n"));

        driver.click(driver.Button3());
        QCOMPARE(driver.shownControls(), functionSelection);
        QVERIFY(focused()->isVisible());
        driver.pick(Row::fullList);
        driver.Memo2()->setFocus(Qt::MouseFocusReason);
        const QString answers = driver.results();
        driver.pick(Row::blank);
        QCOMPARE(focused(), driver.Button1());
        QTest::keyClicks(focused(), QStringLiteral("typed"));
        QCOMPARE(driver.results(), answers);

        // Each mode's first step lands on the control it shows.
        driver.click(driver.Button1());
        QCOMPARE(focused(), driver.Edit1());
        driver.type(QStringLiteral("7"));
        driver.enter();
        QCOMPARE(focused(), driver.ListBox1());
        driver.pick(Row::blank);
        driver.click(driver.Button2());
        QCOMPARE(focused(), driver.Edit1());
    }

    void tabLeavesTheTextBoxes() {
        WindowDriver driver;
        driver.addRecord(QStringLiteral("1"), {Row::lego});
        driver.Memo1()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(driver.Memo1(), Qt::Key_Tab);
        QCOMPARE(focused(), driver.ListBox1());
        QTest::keyClick(driver.ListBox1(), Qt::Key_Tab);
        QCOMPARE(focused(), driver.Memo1());
        QTest::keyClick(driver.Memo1(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), driver.ListBox1());
        QCOMPARE(driver.records(), QStringLiteral("Preschool-1: lego\r\n"));
    }

    // Shift+Enter breaks the line as Enter does: two records, not one with U+2028 in it.
    void shiftEnterBreaksTheLine_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Shift+Enter")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("Shift+keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::KeypadModifier);
    }

    void shiftEnterBreaksTheLine() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        WindowDriver driver;
        driver.addRecord(QStringLiteral("1"), {Row::lego});
        driver.Memo1()->setFocus(Qt::MouseFocusReason);
        driver.Memo1()->moveCursor(QTextCursor::Start);
        driver.Memo1()->moveCursor(QTextCursor::EndOfBlock);
        QTest::keyClick(driver.Memo1(), Qt::Key(key), modifiers);
        QTest::keyClicks(driver.Memo1(), QStringLiteral("Preschool-2: kukly"));
        QCOMPARE(driver.records(), QStringLiteral("Preschool-1: lego\r\nPreschool-2: kukly\r\n"));
    }

    // One Ctrl+Z takes back one whole step of the program, and Ctrl+Shift+Z redoes it.
    void undoTakesBackAWholeStep() {
        WindowDriver driver;
        driver.setRecords(twoPreschools);
        driver.addRecord(QStringLiteral("1"), {});
        const QString started = twoPreschools + QStringLiteral("\r\n");
        const QString reopened = QStringLiteral("Preschool-2: lego \r\nPreschool-1: kukly \r\n");
        QCOMPARE(driver.records(), reopened);
        driver.pick(Row::lego);
        QCOMPARE(driver.records(),
                 QStringLiteral("Preschool-2: lego \r\nPreschool-1: kukly  lego\r\n"));

        driver.Memo1()->setFocus(Qt::MouseFocusReason);
        QTest::keySequence(driver.Memo1(), QKeySequence::Undo);
        QCOMPARE(driver.records(), reopened);
        QTest::keySequence(driver.Memo1(), QKeySequence::Undo);
        QCOMPARE(driver.records(), started);
        QTest::keySequence(driver.Memo1(), QKeySequence::Undo);
        QCOMPARE(driver.records(), twoPreschools);
        QTest::keyClick(driver.Memo1(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(driver.records(), started);
        QTest::keyClick(driver.Memo1(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(driver.records(), reopened);

        // A question and its answer go in, and come out, together.
        driver.pick(Row::blank);
        driver.click(driver.Button3());
        driver.pick(Row::fullList);
        driver.Memo2()->setFocus(Qt::MouseFocusReason);
        QTest::keySequence(driver.Memo2(), QKeySequence::Undo);
        QCOMPARE(driver.results(), QString());
    }

    // What the user types stays an undo step of its own, before and after a
    // step of the program; Ctrl+Y redoes as Ctrl+Shift+Z does.
    void undoNeverJoinsTypingToAProgramStep() {
        WindowDriver driver;
        driver.addRecord(QStringLiteral("6"), {});
        QPlainTextEdit& box = *driver.Memo1();
        box.setFocus(Qt::MouseFocusReason);
        box.moveCursor(QTextCursor::Start);
        box.moveCursor(QTextCursor::EndOfBlock);
        QTest::keyClicks(&box, QStringLiteral(" x"));
        driver.pick(Row::kubiky);
        box.moveCursor(QTextCursor::Start);
        box.moveCursor(QTextCursor::EndOfBlock);
        QTest::keyClicks(&box, QStringLiteral(" y"));
        const QStringList steps{QStringLiteral("\r\n"), QStringLiteral("Preschool-6:\r\n"),
                                QStringLiteral("Preschool-6: x\r\n"),
                                QStringLiteral("Preschool-6: x kubiky\r\n"),
                                QStringLiteral("Preschool-6: x kubiky y\r\n")};
        QCOMPARE(driver.records(), steps.last());
        for (qsizetype step = steps.size() - 2; step >= 0; --step) {
            QTest::keySequence(&box, QKeySequence::Undo);
            QCOMPARE(driver.records(), steps[step]);
        }
        for (qsizetype step = 1; step < steps.size(); ++step) {
            if (step % 2 == 0) {
                QTest::keyClick(&box, Qt::Key_Y, Qt::ControlModifier);
            } else {
                QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            }
            QCOMPARE(driver.records(), steps[step]);
        }
    }

    // Enter on a focused button clicks it; its release then reaches the entry
    // field the button brought up, which must not take it for Enter typed there.
    void enterOnAFocusedButtonClicksIt_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("Add, Enter")
            << QStringLiteral("Button1") << int(Qt::Key_Return) << numberEntry;
        QTest::newRow("File, keypad Enter")
            << QStringLiteral("Button2") << int(Qt::Key_Enter) << nameEntry;
        QTest::newRow("Show, Enter")
            << QStringLiteral("Button3") << int(Qt::Key_Return) << functionSelection;
    }

    void enterOnAFocusedButtonClicksIt() {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(QStringList, shown);
        WindowDriver driver;
        auto* const pushButton = driver.form().findChild<QPushButton*>(button);
        pushButton->setFocus(Qt::TabFocusReason);
        QTest::keyPress(pushButton, Qt::Key(key));
        QCOMPARE(driver.shownControls(), shown);
        QTest::keyRelease(focused(), Qt::Key(key));
        QCOMPARE(driver.shownControls(), shown);
        QCOMPARE(driver.records(),
                 button == QStringLiteral("Button1") ? QStringLiteral("\r\n") : QString());
    }

    // The Enter that closes an error box is released in the entry field that
    // came back behind it: the user must still be able to correct the name.
    void releaseWithoutPressInTheFieldDoesNothing() {
        WindowDriver driver;
        driver.click(driver.Button2());
        driver.type(QStringLiteral("nosuch/r.txt"));
        driver.enter();
        driver.pick(Row::save);
        QCOMPARE(driver.shownControls(), nameEntry);
        QTest::keyRelease(driver.Edit1(), Qt::Key_Return);
        QCOMPARE(driver.shownControls(), nameEntry);
        QCOMPARE(driver.prompt(), QStringLiteral("Enter file name"));
        // A press that leaves the field before its release does not count either.
        QTest::keyPress(driver.Edit1(), Qt::Key_Return);
        driver.Button1()->show();
        driver.Button1()->setFocus(Qt::OtherFocusReason);
        driver.Edit1()->setFocus(Qt::OtherFocusReason);
        driver.Button1()->hide();
        QTest::keyRelease(driver.Edit1(), Qt::Key_Return);
        QCOMPARE(driver.shownControls(), nameEntry);
        driver.enter();
        QCOMPARE(driver.prompt(), QStringLiteral("Select operation"));
    }

    void entryFieldTakesAnyLength() {
        WindowDriver driver;
        driver.click(driver.Button1());
        const QString number(40000, QLatin1Char('7'));
        driver.Edit1()->insert(number);
        QCOMPARE(driver.Edit1()->text().size(), number.size());
        driver.enter();
        QCOMPARE(driver.records(), QStringLiteral("Preschool-%1:\r\n").arg(number));
    }

    // A step that hides the control with the focus hands it straight to the
    // first control shown: no control on its way out takes it in between,
    // where a screen reader would read it.
    void hiddenFocusGoesStraightToTheFirstShownControl_data() {
        QTest::addColumn<QString>("modeButton");
        QTest::addColumn<QStringList>("shownBefore");
        QTest::newRow("Add, the record box shown") << QStringLiteral("Button1") << toySelection;
        QTest::newRow("Show, the answer box shown")
            << QStringLiteral("Button3") << functionSelection;
    }

    void hiddenFocusGoesStraightToTheFirstShownControl() {
        QFETCH(QString, modeButton);
        QFETCH(QStringList, shownBefore);
        WindowDriver driver;
        driver.click(driver.form().findChild<QPushButton*>(modeButton));
        if (modeButton == QStringLiteral("Button1")) {
            driver.type(QStringLiteral("5"));
            driver.enter();
        }
        QCOMPARE(driver.shownControls(), shownBefore);
        QCOMPARE(focused(), driver.ListBox1());
        QTest::keyClick(driver.ListBox1(), Qt::Key_Home);
        const FocusTaken taken;
        QTest::keyClick(driver.ListBox1(), Qt::Key_Return);
        QCOMPARE(driver.shownControls(), menu);
        QCOMPARE(taken.names, QStringList{QStringLiteral("Button1")});
        QCOMPARE(focused(), driver.Button1());
    }

    // The second press of a double click lands on whatever the first click
    // brought up under the pointer; it must not act there.
    // The focus stays where the first click's step put it.
    void doubleClickDoesNotFallThrough_data() {
        QTest::addColumn<QString>("buttonBelow");
        QTest::addColumn<QStringList>("shownAfterAClickOfItsOwn");
        QTest::newRow("Add") << QStringLiteral("Button1") << numberEntry;
        QTest::newRow("Show") << QStringLiteral("Button3") << functionSelection;
    }

    void doubleClickDoesNotFallThrough() {
        QFETCH(QString, buttonBelow);
        QFETCH(QStringList, shownAfterAClickOfItsOwn);
        WindowDriver driver;
        TForm1& form = driver.form();
        driver.addRecord(QStringLiteral("5"), {Row::lego});
        ChoiceListBox& list = *driver.ListBox1();
        list.scrollToItem(list.item(Row::blank));
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        const quint64 start = 1'000'000;
        // Where the blank entry shows, and the button in the menu.
        const QPoint point = form.findChild<QPushButton*>(buttonBelow)->geometry().center();
        QCOMPARE(form.childAt(point)->parentWidget(), &list);
        clickAt(form, point, start);
        QCOMPARE(driver.shownControls(), menu);
        QCOMPARE(focused(), driver.Button1());
        clickAt(form, point, start + quint64(interval) / 2);
        QCOMPARE(driver.shownControls(), menu);
        QCOMPARE(focused(), driver.Button1());
        QCOMPARE(driver.records(), QStringLiteral("Preschool-5: lego \r\n"));
        // A click of its own, after the interval, acts.
        clickAt(form, point, start + quint64(interval) * 3);
        QCOMPARE(driver.shownControls(), shownAfterAClickOfItsOwn);
    }
};

QTEST_MAIN(WindowKeyboardTest)
#include "tst_window_keyboard.moc"
