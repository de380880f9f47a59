#include "harness/WindowDriver.hpp"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// A register too long to show at once, its first line at the top of the box.
QString longRegister(int records) {
    QString text;
    for (int number = 1; number <= records; ++number) {
        text += QStringLiteral("Preschool-%1: kukly \r\n").arg(number);
    }
    return text;
}

enum class Step { toyToTheLastRecord, toyToAReopenedFirstRecord, answer };

} // namespace

Q_DECLARE_METATYPE(Step)

// After a step of the program on a long register the box shows the line it
// changed, with the caret after it, as if the user had typed there: the
// keyboard and a screen reader go on from the edit.
class StepInViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void editedLineIsInViewWithTheCaretAfterIt_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<QString>("editedLine");
        QTest::newRow("a toy added to the last record")
            << Step::toyToTheLastRecord << QStringLiteral("Preschool-400: kukly  lego");
        QTest::newRow("a toy added to the first record, reopened")
            << Step::toyToAReopenedFirstRecord << QStringLiteral("Preschool-1: kukly  lego");
        QTest::newRow("an answer appended") << Step::answer << QStringLiteral(" kukly ");
    }

    void editedLineIsInViewWithTheCaretAfterIt() {
        QFETCH(Step, step);
        QFETCH(QString, editedLine);
        WindowDriver driver;
        driver.setRecords(longRegister(400));
        QPlainTextEdit* box = driver.Memo1();
        switch (step) {
        case Step::toyToTheLastRecord:
        case Step::toyToAReopenedFirstRecord:
            driver.click(driver.Button1());
            driver.type(step == Step::toyToTheLastRecord ? QStringLiteral("400")
                                                         : QStringLiteral("1"));
            driver.enter();
            // The view starts elsewhere, as the user may have left it.
            box->moveCursor(QTextCursor::Start);
            box->ensureCursorVisible();
            driver.pick(Row::lego);
            break;
        case Step::answer:
            box = driver.Memo2();
            box->setPlainText(longRegister(400));
            box->moveCursor(QTextCursor::Start);
            driver.click(driver.Button3());
            driver.pick(Row::fullList);
            break;
        }
        QVERIFY(box->isVisible());
        const QTextCursor caret = box->textCursor();
        QCOMPARE(caret.block().text(), editedLine);
        QVERIFY(caret.atBlockEnd());
        QVERIFY(box->viewport()->rect().contains(box->cursorRect()));
    }
};

QTEST_MAIN(StepInViewTest)
#include "tst_step_in_view.moc"
