/*
 * Checks how numbers entered and toys picked in the window change the text of the record box,
 * which controls show and which dialogs appear. Each test makes its own WindowDriver, sends clicks
 * and keys through it, then compares the box's whole text, line ends and trailing spaces included.
 * A record goes through a fixed order: Button1 opens number entry, Enter turns the number into a
 * record line, picks extend that line, and the blank entry closes it and brings back the menu.
 * Tests with a _data slot run once for each row it adds.
 */
#include "harness/WindowDriver.hpp"

#include <QKeyEvent>
#include <QTest>

using namespace Shown;

// Add mode driven through the widgets: numbers typed, toys picked by mouse and keyboard.
class WindowAddTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void walkthroughBuildsOneRecord() {
        WindowDriver driver;
        driver.click(driver.Button1());
        QCOMPARE(driver.prompt(), QStringLiteral("Enter preschool numbers"));
        QCOMPARE(driver.shownControls(), numberEntry);
        // Row 0 is the blank entry that ends a record; the toys follow at rows 1 to 7.
        QCOMPARE(driver.choices(),
                 QStringList({QString(), QStringLiteral("kubiky"), QStringLiteral("konstructor"),
                              QStringLiteral("kukly"), QStringLiteral("mashinky"),
                              QStringLiteral("lego"), QStringLiteral("piramidy"),
                              QStringLiteral("velosiped")}));
        // -1 means that nothing is selected. A freshly filled list must not preselect row 0, since
        // choosing that row closes a record.
        QCOMPARE(driver.ListBox1()->selectedIndex(), -1);

        driver.type(QStringLiteral("12"));
        driver.enter();
        QCOMPARE(driver.prompt(), QStringLiteral("Select toys"));
        QCOMPARE(driver.shownControls(), toySelection);
        QCOMPARE(driver.records(), QStringLiteral("Preschool-12:\r\n"));

        driver.pick(Row::kukly);
        driver.pick(Row::lego);
        QCOMPARE(driver.shownControls(), toySelection);
        // A pick appends a space and the entry's text, so the blank entry adds a lone space:
        // "Preschool-12:" grows by " kukly", " lego" and " ". That is why a closed record ends in
        // a space before its CR LF and an open one does not.
        driver.pick(Row::blank);
        QCOMPARE(driver.records(), QStringLiteral("Preschool-12: kukly lego \r\n"));
        QCOMPARE(driver.shownControls(), menu);
        // Going back to the menu leaves the prompt as it was, so the prompt alone does not tell
        // which mode the window is in.
        QCOMPARE(driver.prompt(), QStringLiteral("Select toys"));
        QVERIFY(driver.dialogs().shown.empty());
    }

    // Each row gives a number to enter and the whole box expected after it. A known number's line
    // moves to the end with its toys kept; an unknown one gets a new line there.
    void knownNumberReopensItsRecord_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("after");
        const QString before = QStringLiteral("Preschool-1: kukly \r\nPreschool-12: lego \r\n");
        // "Preschool-1" is also how the line for 12 begins, so the number has to match as a whole,
        // up to the colon.
        QTest::newRow("1 is not 12")
            << QStringLiteral("1")
            << QStringLiteral("Preschool-12: lego \r\nPreschool-1: kukly \r\n");
        // The line for 12 has "2:" in it, so this row fails if a match on the tail of a number is
        // enough to reopen a record.
        QTest::newRow("2 is new") << QStringLiteral("2")
                                  << before + QStringLiteral("Preschool-2:\r\n");
        // The record is last already, so moving it to the end must leave the text unchanged, with
        // no second copy.
        QTest::newRow("12 stays last")
            << QStringLiteral("12")
            << QStringLiteral("Preschool-1: kukly \r\nPreschool-12: lego \r\n");
    }

    void knownNumberReopensItsRecord() {
        QFETCH(QString, number);
        QFETCH(QString, after);
        WindowDriver driver;
        driver.setRecords(QStringLiteral("Preschool-1: kukly \r\nPreschool-12: lego \r\n"));
        // With no toys to pick, the record is left open, so the text shows just what entering the
        // number did.
        driver.addRecord(number, {});
        QCOMPARE(driver.records(), after);
    }

    void enterActsWhateverModifiersAreHeld_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("keypad");
        QTest::newRow("Enter") << int(Qt::NoModifier) << false;
        QTest::newRow("keypad Enter") << int(Qt::NoModifier) << true;
        QTest::newRow("Shift+Enter") << int(Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+Enter") << int(Qt::ControlModifier) << false;
        QTest::newRow("Alt+keypad Enter") << int(Qt::AltModifier) << true;
    }

    // Held modifiers and the choice of Enter key must make no difference: every row expects the
    // same prompt and the same new record.
    void enterActsWhateverModifiersAreHeld() {
        QFETCH(int, modifiers);
        QFETCH(bool, keypad);
        WindowDriver driver;
        driver.click(driver.Button1());
        driver.type(QStringLiteral("5"));
        driver.enter(Qt::KeyboardModifiers(modifiers), keypad);
        QCOMPARE(driver.prompt(), QStringLiteral("Select toys"));
        QCOMPARE(driver.records(), QStringLiteral("Preschool-5:\r\n"));
    }

    void otherKeysAndAutoRepeatDoNothing() {
        WindowDriver driver;
        EntryField& edit = *driver.Edit1();
        driver.click(driver.Button1());
        driver.type(QStringLiteral("7"));
        QTest::keyClick(&edit, Qt::Key_Escape);
        QTest::keyClick(&edit, Qt::Key_Left);
        QCOMPARE(driver.prompt(), QStringLiteral("Enter preschool numbers"));

        // Holding Enter: auto-repeated releases, then the one real release.
        QTest::sendKeyEvent(QTest::Press, &edit, Qt::Key_Return, '\r', Qt::NoModifier);
        // Number entry ends on the release of Enter, not on its press. The prompt is checked after
        // each repeated release, because a single one taken as real would end the entry while the
        // key is still held.
        for (int repeat = 0; repeat < 3; ++repeat) {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier,
                              QStringLiteral("\r"), true);
            // sendEvent delivers the event before it returns, so an event on the stack will do and
            // its effect can be checked at once.
            QApplication::sendEvent(&edit, &release);
            QCOMPARE(driver.prompt(), QStringLiteral("Enter preschool numbers"));
        }
        // The same release with the auto-repeat flag off is the one that enters the number.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                          false);
        QApplication::sendEvent(&edit, &release);
        QCOMPARE(driver.prompt(), QStringLiteral("Select toys"));
        QCOMPARE(driver.records(), QStringLiteral("Preschool-7:\r\n"));
    }

    void sameToyTwiceAppendsOnceAndStays() {
        WindowDriver driver;
        // The second pick finds the toy already in the record and adds nothing. No blank entry was
        // picked, so the line has no trailing space and toy selection goes on.
        driver.addRecord(QStringLiteral("3"), {Row::kukly, Row::kukly});
        QCOMPARE(driver.records(), QStringLiteral("Preschool-3: kukly\r\n"));
        QCOMPARE(driver.shownControls(), toySelection);
    }

    // A click on the entry that is already selected is a pick like any other.
    void clickOnSelectedEntryActsAgain() {
        WindowDriver driver;
        driver.addRecord(QStringLiteral("4"), {Row::lego});
        QCOMPARE(driver.ListBox1()->selectedIndex(), Row::lego);
        // The user takes the toy out of the box by hand, then picks it again.
        driver.setRecords(QStringLiteral("Preschool-4:\r\n"));
        // Lego is still selected here, so this click changes no selection; a list that reported
        // only selection changes would miss it.
        driver.pick(Row::lego);
        QCOMPARE(driver.records(), QStringLiteral("Preschool-4: lego\r\n"));
    }

    // The keyboard moves the highlight; only Enter or Space chooses the entry it is on.
    void keyboardMovesThenChooses_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
    }

    void keyboardMovesThenChooses() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        WindowDriver driver;
        driver.addRecord(QStringLiteral("8"), {});
        // Focus arriving without the mouse makes row 0 current but chooses nothing.
        driver.ListBox1()->setFocus(Qt::TabFocusReason);
        // The highlighted row and the selected index are separate: the first follows the keyboard,
        // the second changes when an entry is chosen.
        QCOMPARE(driver.ListBox1()->selectedIndex(), -1);

        // Passing toys, and the blank entry above the first, records nothing.
        for (const Qt::Key move : {Qt::Key_Down, Qt::Key_Down, Qt::Key_End, Qt::Key_PageUp,
                                   Qt::Key_Home, Qt::Key_Up, Qt::Key_K}) {
            // Home and Up leave the highlight on row 0 before K is typed, so the type-ahead lands
            // on the first toy with that letter, kubiky, and not on konstructor or kukly further
            // down.
            driver.pressKeyInList(move);
            QCOMPARE(driver.records(), QStringLiteral("Preschool-8:\r\n"));
            QCOMPARE(driver.shownControls(), toySelection);
        }
        // Type-ahead found "kubiky"; the next entry down is "konstructor".
        QCOMPARE(driver.ListBox1()->currentRow(), Row::kubiky);
        driver.pressKeyInList(Qt::Key_Down);
        QTest::keyClick(driver.ListBox1(), Qt::Key(key), modifiers);
        QCOMPARE(driver.records(), QStringLiteral("Preschool-8: konstructor\r\n"));
        QCOMPARE(driver.ListBox1()->selectedIndex(), Row::konstructor);
        QCOMPARE(driver.shownControls(), toySelection);

        // Highlighting the blank entry does nothing yet; the key after it chooses it, which adds
        // the closing space and brings back the menu.
        driver.pressKeyInList(Qt::Key_Home);
        QTest::keyClick(driver.ListBox1(), Qt::Key(key), modifiers);
        QCOMPARE(driver.records(), QStringLiteral("Preschool-8: konstructor \r\n"));
        QCOMPARE(driver.shownControls(), menu);
        QVERIFY(driver.dialogs().shown.empty());
    }

    void upOnFirstEntryRaisesNothing() {
        WindowDriver driver;
        driver.addRecord(QStringLiteral("6"), {});
        driver.ListBox1()->setFocus(Qt::TabFocusReason);
        // Row 0 is already current, so Up has nowhere to go. Were that taken as a choice of the
        // blank entry, the line would gain a space and the menu would return.
        driver.pressKeyInList(Qt::Key_Up);
        QCOMPARE(driver.ListBox1()->selectedIndex(), -1);
        QCOMPARE(driver.records(), QStringLiteral("Preschool-6:\r\n"));
        QCOMPARE(driver.shownControls(), toySelection);
    }

    void focusFromHiddenEntryFieldRaisesNothing() {
        WindowDriver driver;
        driver.click(driver.Button1());
        driver.Edit1()->setFocus();
        driver.type(QStringLiteral("9"));
        // Enter hides the field that holds the focus, so the focus moves on without a click.
        // Wherever it lands, that must not count as a pick.
        driver.enter();
        QCOMPARE(driver.records(), QStringLiteral("Preschool-9:\r\n"));
        QCOMPARE(driver.ListBox1()->selectedIndex(), -1);
        QCOMPARE(driver.shownControls(), toySelection);
        QVERIFY(driver.dialogs().shown.empty());
    }

    void deselectingIsAnIndexError() {
        WindowDriver driver;
        driver.addRecord(QStringLiteral("10"), {Row::kukly});
        // Ctrl+click on the selected entry leaves nothing selected.
        driver.pick(Row::kukly, Qt::ControlModifier);
        QCOMPARE(driver.ListBox1()->selectedIndex(), -1);
        // QCOMPARE leaves the test when it fails, so front() below is reached only with one report
        // present.
        QCOMPARE(driver.dialogs().shown.size(), std::size_t{1});
        const harness::RecordingDialogs::Shown& report = driver.dialogs().shown.front();
        QCOMPARE(report.kind, QStringLiteral("error"));
        QCOMPARE(report.title, QGuiApplication::applicationDisplayName());
        QCOMPARE(report.text, QStringLiteral("List index out of bounds (-1)"));
        // The failed pick neither changes the record nor closes it.
        QCOMPARE(driver.records(), QStringLiteral("Preschool-10: kukly\r\n"));
        QCOMPARE(driver.shownControls(), toySelection);
        // The window carries on: the next pick works.
        driver.pick(Row::lego);
        QCOMPARE(driver.records(), QStringLiteral("Preschool-10: kukly lego\r\n"));
    }

    void lineTypedIntoTheBoxIsTheOpenRecord() {
        WindowDriver driver;
        driver.addRecord(QStringLiteral("1"), {Row::kukly});
        driver.Memo1()->setFocus();
        driver.Memo1()->moveCursor(QTextCursor::End);
        QTest::keyClicks(driver.Memo1(), QStringLiteral("Preschool-77: lego"));
        // The box ended in CR LF, so the typed text forms a new last line. The toy goes to that
        // line and not to record 1, which the window itself had opened, and no CR LF is added
        // after it.
        driver.pick(Row::kubiky);
        QCOMPARE(driver.records(),
                 QStringLiteral("Preschool-1: kukly\r\nPreschool-77: lego kubiky"));
        driver.pick(Row::blank);
        // The typed record is found like any other.
        driver.addRecord(QStringLiteral("77"), {Row::velosiped});
        // The two spaces come from two picks: the blank entry left one after kubiky, and the
        // reopened record then gained " velosiped". Reopening also gives the line the CR LF it
        // lacked.
        QCOMPARE(driver.records(),
                 QStringLiteral("Preschool-1: kukly\r\nPreschool-77: lego kubiky  velosiped\r\n"));
    }

    void toyPickedIntoAnEmptiedBoxIsDropped() {
        WindowDriver driver;
        driver.addRecord(QStringLiteral("2"), {Row::kukly});
        driver.Memo1()->setFocus();
        QTest::keySequence(driver.Memo1(), QKeySequence::SelectAll);
        QTest::keyClick(driver.Memo1(), Qt::Key_Delete);
        QCOMPARE(driver.records(), QString());
        // The box has no line left to extend, so the toy is dropped without an error and no new
        // record is started.
        driver.pick(Row::lego);
        QCOMPARE(driver.records(), QString());
        QVERIFY(driver.dialogs().shown.empty());
        // The blank entry still leads back to the menu with no record open, so the user is not
        // stuck in toy selection.
        driver.pick(Row::blank);
        QCOMPARE(driver.shownControls(), menu);
    }

    void textInAnyScriptIsKept() {
        WindowDriver driver;
        // Cyrillic letters, a hyphen, a CJK character, a space and a digit: the number is free
        // text and goes into the record unchanged.
        const QString number = QStringLiteral("\u0434\u0435\u0442\u0441\u0430\u0434-\u5e7c 7");
        driver.addRecord(number, {Row::piramidy, Row::blank});
        QCOMPARE(driver.records(),
                 QStringLiteral("Preschool-") + number + QStringLiteral(": piramidy \r\n"));
    }

    void fillingTheListRaisesNothing() {
        WindowDriver driver;
        // Entering Add mode twice refills the list; neither fill is a pick.
        driver.addRecord(QStringLiteral("1"), {Row::lego, Row::blank});
        driver.click(driver.Button1());
        QCOMPARE(driver.ListBox1()->selectedIndex(), -1);
        // The second CR LF is an empty line present at the end of the box while a number is
        // awaited. Once a number has been entered it is gone, as the results in
        // knownNumberReopensItsRecord show.
        QCOMPARE(driver.records(), QStringLiteral("Preschool-1: lego \r\n\r\n"));
        QVERIFY(driver.dialogs().shown.empty());
    }
};

// Supplies main() with the application object that widgets need before a test can create them. The
// moc file is included below because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_MAIN(WindowAddTest)
#include "tst_window_add.moc"
