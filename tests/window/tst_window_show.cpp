/*
 * Checks the question mode entered with Button3, comparing the whole text of the result box,
 * trailing spaces and CR LF included. Each test builds its own WindowDriver, gives it a register
 * with setRecords or addRecord where it needs one, then picks questions by row or by key. Answers
 * pile up in the box for as long as a driver lives, so later expectations in a test are built by
 * adding to earlier ones. The tests share only constant text and can run in any order.
 */
#include "harness/WindowDriver.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

using namespace Shown;

namespace {
// Chosen so that the three questions get different, non-empty answers: lego is on both lines,
// kukly and kubiky on one each, and the other four of the seven toys on neither.
const QString twoPreschools =
    QStringLiteral("Preschool-1: kukly lego \r\nPreschool-2: lego kubiky \r\n");
} // namespace

// Show mode driven through the widgets: questions picked, answers read from the result box.
class WindowShowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entersFunctionSelection() {
        WindowDriver driver;
        driver.click(driver.Button3());
        QCOMPARE(driver.prompt(), QStringLiteral("Select function"));
        QCOMPARE(driver.shownControls(), functionSelection);
        QCOMPARE(driver.choices(),
                 QStringList({QString(), QStringLiteral("Full toys list in all preschool"),
                              QStringLiteral("Present in all preschool"),
                              QStringLiteral("No present in all preschool")}));
        // Entering the mode must not preselect a question.
        QCOMPARE(driver.ListBox1()->selectedIndex(), -1);
    }

    void answersTheTwoPreschoolExample_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("lines");
        QTest::newRow("full list") << Row::fullList
                                   << QStringLiteral("Full toys list in all preschool \r\n"
                                                     " kukly lego kubiky \r\n");
        // This answer ends in two spaces before the line break, the other two in one; the
        // comparison is exact, so trimming either would fail.
        QTest::newRow("present in all") << Row::presentInAll
                                        << QStringLiteral("Present in all preschool \r\n"
                                                          " lego  \r\n");
        QTest::newRow("present in none")
            << Row::presentInNone
            << QStringLiteral("No present in all preschool \r\n"
                              " konstructor mashinky piramidy velosiped \r\n");
    }

    void answersTheTwoPreschoolExample() {
        QFETCH(int, row);
        QFETCH(QString, lines);
        WindowDriver driver;
        driver.setRecords(twoPreschools);
        driver.click(driver.Button3());
        driver.pick(row);
        QCOMPARE(driver.results(), lines);
        QCOMPARE(driver.shownControls(), functionSelection);
        // The same question again appends the same two lines.
        driver.pick(row);
        QCOMPARE(driver.results(), lines + lines);
        // Asking only reads the register.
        QCOMPARE(driver.records(), twoPreschools);
    }

    void registerBuiltInAddModeIsAsked() {
        WindowDriver driver;
        // The closing Row::blank leaves toy selection for the menu, from which Button3 is then
        // clicked. Kukly and lego are recorded, so five of the seven toys remain for the answer.
        driver.addRecord(QStringLiteral("12"), {Row::kukly, Row::lego, Row::blank});
        driver.click(driver.Button3());
        driver.pick(Row::presentInNone);
        QCOMPARE(driver.results(), QStringLiteral("No present in all preschool \r\n"
                                                  " kubiky konstructor mashinky piramidy "
                                                  "velosiped \r\n"));
    }

    void blankEntryReturnsToTheMenuAndResultsStay() {
        WindowDriver driver;
        driver.click(driver.Button3());
        driver.pick(Row::fullList);
        // The register is empty here, and the answer is a fixed phrase without the leading space
        // that a list of toys has.
        const QString firstAnswer =
            QStringLiteral("Full toys list in all preschool \r\nno any toys \r\n");
        QCOMPARE(driver.results(), firstAnswer);
        driver.pick(Row::blank);
        QCOMPARE(driver.shownControls(), menu);
        // The prompt is the same as during function selection, so only the shown controls tell the
        // two states apart.
        QCOMPARE(driver.prompt(), QStringLiteral("Select function"));
        QCOMPARE(driver.results(), firstAnswer);

        // Add mode in between, then Show again: everything asked so far is still there.
        driver.addRecord(QStringLiteral("5"), {Row::lego, Row::blank});
        // The result box is hidden outside this mode but keeps its text.
        QVERIFY(!driver.Memo2()->isVisible());
        driver.click(driver.Button3());
        QCOMPARE(driver.results(), firstAnswer);
        driver.pick(Row::presentInAll);
        QCOMPARE(driver.results(),
                 firstAnswer + QStringLiteral("Present in all preschool \r\n lego  \r\n"));
    }

    // Moving through the questions asks none; Enter asks the one in view, again
    // when it is already selected, and once however long Enter is held.
    void keyboardAsksTheHighlightedQuestion() {
        WindowDriver driver;
        driver.setRecords(twoPreschools);
        driver.click(driver.Button3());
        driver.ListBox1()->setFocus(Qt::TabFocusReason);
        // From the blank entry, the first Down reaches the full list and the second the toys
        // present in all.
        driver.pressKeyInList(Qt::Key_Down);
        driver.pressKeyInList(Qt::Key_Down);
        QCOMPARE(driver.results(), QString());
        QTest::keyClick(driver.ListBox1(), Qt::Key_Return);
        const QString once = QStringLiteral("Present in all preschool \r\n lego  \r\n");
        QCOMPARE(driver.results(), once);

        // A real press on the entry already selected has to ask again, although the selection does
        // not change.
        QTest::sendKeyEvent(QTest::Press, driver.ListBox1(), Qt::Key_Return, QString(),
                            Qt::NoModifier);
        for (int repeat = 0; repeat < 3; ++repeat) {
            // The last argument marks the event as auto-repeat. Each release and press pair
            // imitates a held key, so one real press and three repeats must add one answer, not
            // four.
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(driver.ListBox1(), &release);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(driver.ListBox1(), &press);
        }
        QTest::sendKeyEvent(QTest::Release, driver.ListBox1(), Qt::Key_Return, QString(),
                            Qt::NoModifier);
        QCOMPARE(driver.results(), once + once);
        QCOMPARE(driver.shownControls(), functionSelection);
    }

    // With nothing selected a question is not asked, and the window stays.
    void deselectingAsksNothing() {
        WindowDriver driver;
        driver.click(driver.Button3());
        driver.pick(Row::fullList);
        const QString once = driver.results();
        // Control on the selected entry clears the selection instead of choosing it again. The
        // selection changes, yet no answer may be added.
        driver.pick(Row::fullList, Qt::ControlModifier);
        QCOMPARE(driver.ListBox1()->selectedIndex(), -1);
        QCOMPARE(driver.results(), once);
        QCOMPARE(driver.shownControls(), functionSelection);
        QVERIFY(driver.dialogs().shown.empty());
    }

    void typedLineHoldingAToyNameCounts() {
        WindowDriver driver;
        // Toys are found as substrings, and a line needs no "Preschool-" prefix to count:
        // "legoland" is the only line and contains lego, so lego is present in all.
        driver.setRecords(QStringLiteral("legoland\r\n"));
        driver.click(driver.Button3());
        driver.pick(Row::presentInAll);
        QCOMPARE(driver.results(), QStringLiteral("Present in all preschool \r\n lego  \r\n"));
    }
};

QTEST_MAIN(WindowShowTest)
#include "tst_window_show.moc"
