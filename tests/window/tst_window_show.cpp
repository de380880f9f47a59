#include "WindowDriver.hpp"

#include <QTest>

namespace {
const QStringList menu{QStringLiteral("Button1"), QStringLiteral("Button2"),
                       QStringLiteral("Button3")};
const QStringList functionSelection{QStringLiteral("ListBox1"), QStringLiteral("Memo2")};
const QString twoPreschools =
    QStringLiteral("Preschool-1: kukly lego \r\nPreschool-2: lego kubiky \r\n");
} // namespace

// Show mode driven through the widgets: questions picked, answers read from the result box.
class WindowShowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entersFunctionSelection() {
        WindowDriver driver;
        driver.click(driver.form().Button3);
        QCOMPARE(driver.prompt(), QStringLiteral("Select function"));
        QCOMPARE(driver.shownControls(), functionSelection);
        QCOMPARE(driver.choices(),
                 QStringList({QString(), QStringLiteral("Full toys list in all preschool"),
                              QStringLiteral("Present in all preschool"),
                              QStringLiteral("No present in all preschool")}));
        QCOMPARE(driver.form().ListBox1->selectedIndex(), -1);
    }

    void answersTheTwoPreschoolExample_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("lines");
        QTest::newRow("full list") << Row::fullList
                                   << QStringLiteral("Full toys list in all preschool \r\n"
                                                     " kukly lego kubiky \r\n");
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
        driver.click(driver.form().Button3);
        driver.pick(row);
        QCOMPARE(driver.results(), lines);
        QCOMPARE(driver.shownControls(), functionSelection);
        // The same question again appends the same two lines.
        driver.pick(row);
        QCOMPARE(driver.results(), lines + lines);
        QCOMPARE(driver.records(), twoPreschools);
    }

    void registerBuiltInAddModeIsAsked() {
        WindowDriver driver;
        driver.addRecord(QStringLiteral("12"), {Row::kukly, Row::lego, Row::blank});
        driver.click(driver.form().Button3);
        driver.pick(Row::presentInNone);
        QCOMPARE(driver.results(), QStringLiteral("No present in all preschool \r\n"
                                                  " kubiky konstructor mashinky piramidy "
                                                  "velosiped \r\n"));
    }

    void blankEntryReturnsToTheMenuAndResultsStay() {
        WindowDriver driver;
        driver.click(driver.form().Button3);
        driver.pick(Row::fullList);
        const QString firstAnswer =
            QStringLiteral("Full toys list in all preschool \r\nno any toys \r\n");
        QCOMPARE(driver.results(), firstAnswer);
        driver.pick(Row::blank);
        QCOMPARE(driver.shownControls(), menu);
        QCOMPARE(driver.prompt(), QStringLiteral("Select function"));
        QCOMPARE(driver.results(), firstAnswer);

        // Add mode in between, then Show again: everything asked so far is still there.
        driver.addRecord(QStringLiteral("5"), {Row::lego, Row::blank});
        QVERIFY(!driver.form().Memo2->isVisible());
        driver.click(driver.form().Button3);
        QCOMPARE(driver.results(), firstAnswer);
        driver.pick(Row::presentInAll);
        QCOMPARE(driver.results(),
                 firstAnswer + QStringLiteral("Present in all preschool \r\n lego  \r\n"));
    }

    void keyboardAsksEachQuestionOnce() {
        WindowDriver driver;
        TForm1& form = driver.form();
        driver.setRecords(twoPreschools);
        driver.click(form.Button3);
        form.ListBox1->setFocus(Qt::TabFocusReason);
        QCOMPARE(driver.results(), QString());
        driver.pressKeyInList(Qt::Key_Down);
        driver.pressKeyInList(Qt::Key_Down);
        QCOMPARE(driver.results(), QStringLiteral("Full toys list in all preschool \r\n"
                                                  " kukly lego kubiky \r\n"
                                                  "Present in all preschool \r\n"
                                                  " lego  \r\n"));
    }

    // With nothing selected a question is not asked, and the window stays.
    void deselectingAsksNothing() {
        WindowDriver driver;
        driver.click(driver.form().Button3);
        driver.pick(Row::fullList);
        const QString once = driver.results();
        driver.pick(Row::fullList, Qt::ControlModifier);
        QCOMPARE(driver.form().ListBox1->selectedIndex(), -1);
        QCOMPARE(driver.results(), once);
        QCOMPARE(driver.shownControls(), functionSelection);
        QVERIFY(driver.dialogs().shown.empty());
    }

    void typedLineHoldingAToyNameCounts() {
        WindowDriver driver;
        driver.setRecords(QStringLiteral("legoland\r\n"));
        driver.click(driver.form().Button3);
        driver.pick(Row::presentInAll);
        QCOMPARE(driver.results(), QStringLiteral("Present in all preschool \r\n lego  \r\n"));
    }
};

QTEST_MAIN(WindowShowTest)
#include "tst_window_show.moc"
