#include "harness/Files.hpp"
#include "harness/WindowDriver.hpp"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace Shown;

using harness::contentsOf;
using harness::TestFolder;
using harness::writeFile;

namespace {

// The lines the box shows for each of its lines, as its layout placed them.
QList<int> shownLinesPerLine(QPlainTextEdit& box) {
    settle();
    box.viewport()->repaint();
    QList<int> shown;
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
        shown << (block.layout() != nullptr ? block.layout()->lineCount() : -1);
    }
    return shown;
}

// The three characters the bytes of U+2028 show as.
const QString lineSeparatorBytes = QStringLiteral(u"\xDCE2\xDC80\xDCA8");

} // namespace

// Characters that a text box would lay out as a line break inside one line
// (U+2028): in a file they are characters of the line and show as such, and
// in text put into the box they break the line. Either way a line of the box
// is one line on the screen and one record.
class LineSeparatorsTest : public QObject {
    Q_OBJECT

private:
    TestFolder folder_;

private Q_SLOTS:
    void initTestCase() { QVERIFY(folder_.enter()); }

    // A record with a line separator, or any other character that breaks
    // lines elsewhere, loads as one line shown on one line of the box, is
    // one record to the questions, and saves back to the same bytes.
    void characterOfALineShowsInIt_data() {
        QTest::addColumn<QByteArray>("separator");
        QTest::addColumn<QString>("shown");
        QTest::newRow("U+2028") << QByteArray("\xE2\x80\xA8") << lineSeparatorBytes;
        QTest::newRow("U+2029") << QByteArray("\xE2\x80\xA9")
                                << QStringLiteral(u"\xDCE2\xDC80\xDCA9");
        QTest::newRow("VT") << QByteArray("\x0B") << QStringLiteral("\x0B");
        QTest::newRow("FF") << QByteArray("\x0C") << QStringLiteral("\x0C");
        QTest::newRow("NEL") << QByteArray("\xC2\x85") << QStringLiteral(u"\u0085");
    }

    void characterOfALineShowsInIt() {
        QFETCH(QByteArray, separator);
        QFETCH(QString, shown);
        const QByteArray bytes = QByteArray("P-1: lego ") + separator +
                                 QByteArray("P-2: kukly \r\nP-3: lego kukly \r\n");
        QVERIFY(writeFile(folder_.pathOf(QStringLiteral("ls.txt")), bytes));
        WindowDriver driver;
        driver.runFileOperation(QStringLiteral("ls.txt"), Row::load);
        QCOMPARE(driver.messages(), QString());
        QCOMPARE(driver.records(), QStringLiteral("P-1: lego ") + shown +
                                       QStringLiteral("P-2: kukly \r\nP-3: lego kukly \r\n"));
        driver.Memo1()->show();
        QCOMPARE(shownLinesPerLine(*driver.Memo1()), QList<int>({1, 1, 1}));
        driver.Memo1()->hide();

        // The first line is one preschool with both toys, as shown.
        driver.click(driver.Button3());
        driver.pick(Row::presentInAll);
        QCOMPARE(driver.results(),
                 QStringLiteral("Present in all preschool \r\n kukly lego  \r\n"));
        driver.pick(Row::blank);

        driver.runFileOperation(QStringLiteral("saved.txt"), Row::save);
        QCOMPARE(driver.messages(), QString());
        QCOMPARE(contentsOf(folder_.pathOf(QStringLiteral("saved.txt"))), bytes);
    }

    // A line separator in text pasted, dropped, typed or given by an input
    // method breaks the line there, as Enter does.
    void lineSeparatorPutInBreaksTheLine_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("paste") << QStringLiteral("paste");
        QTest::newRow("drop") << QStringLiteral("drop");
        QTest::newRow("typed") << QStringLiteral("typed");
        QTest::newRow("input method") << QStringLiteral("input method");
    }

    void lineSeparatorPutInBreaksTheLine() {
        QFETCH(QString, way);
        WindowDriver driver;
        driver.setRecords(QStringLiteral("P-3: lego kukly \r\n"));
        driver.addRecord(QStringLiteral("1"), {Row::lego});
        QPlainTextEdit& box = *driver.Memo1();
        box.setFocus(Qt::MouseFocusReason);
        QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&box, Qt::Key_Up);
        QTest::keyClick(&box, Qt::Key_End);
        const QString text = QStringLiteral(u"\u2028P-2: kukly ");
        if (way == QStringLiteral("paste")) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        } else if (way == QStringLiteral("drop")) {
            QMimeData data;
            data.setText(text);
            const QPoint at = box.cursorRect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box.viewport(), &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box.viewport(), &move);
            QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box.viewport(), &dropped);
        } else if (way == QStringLiteral("typed")) {
            // A keyboard layout that gives the separator as a key's text.
            QTest::sendKeyEvent(QTest::Press, &box, Qt::Key_unknown, QStringLiteral(u"\u2028"),
                                Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, &box, Qt::Key_unknown, QStringLiteral(u"\u2028"),
                                Qt::NoModifier);
            QTest::keyClicks(&box, text.mid(1));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(&box, &commit);
        }
        QCOMPARE(driver.records(),
                 QStringLiteral("P-3: lego kukly \r\nPreschool-1: lego\r\nP-2: kukly \r\n"));
        QCOMPARE(shownLinesPerLine(box), QList<int>({1, 1, 1, 1}));

        driver.pick(Row::blank);
        driver.click(driver.Button3());
        driver.pick(Row::presentInAll);
        QCOMPARE(driver.results(), QStringLiteral("Present in all preschool \r\nno any toys \r\n"));
        driver.pick(Row::blank);
        // (The blank entry ended the record with a space on the register's last line.)
        driver.runFileOperation(QStringLiteral("typed.txt"), Row::save);
        QCOMPARE(contentsOf(folder_.pathOf(QStringLiteral("typed.txt"))),
                 QByteArray("P-3: lego kukly \r\nPreschool-1: lego\r\nP-2: kukly  \r\n"));
    }
};

QTEST_MAIN(LineSeparatorsTest)
#include "tst_line_separators.moc"
