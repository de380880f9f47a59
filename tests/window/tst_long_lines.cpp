#include "harness/WindowDriver.hpp"
#include "window/controls/LinearWrapLayout.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace Shown;

namespace {

// A run without spaces that Qt's word wrap would take quadratic time over.
const QString longRun = QString(4 * LinearWrapLayout::longRun, u'a');
// As long, but with a space every few characters: words wrap as they always did.
const QString longWords = QStringLiteral("kukly lego ").repeated(longRun.size() / 11);
const QString shortLine = QStringLiteral("Preschool-1: kukly lego velosiped mashinky piramidy ");

QTextBlock blockHolding(const QTextDocument& document, const QString& text) {
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        if (block.text().startsWith(text.left(40)) && block.length() >= text.size()) {
            return block;
        }
    }
    return {};
}

QTextOption::WrapMode wrapModeOf(const QTextBlock& block) {
    return block.layout()->textOption().wrapMode();
}

// Whether every screen line of the block but the last ends just after a space.
bool wrapsAtSpaces(const QTextBlock& block) {
    const QTextLayout& layout = *block.layout();
    const QString text = block.text();
    for (int index = 0; index + 1 < layout.lineCount(); ++index) {
        const QTextLine line = layout.lineAt(index);
        const int end = line.textStart() + line.textLength();
        if (end == 0 || text[end - 1] != u' ') {
            return false;
        }
    }
    return layout.lineCount() > 1;
}

// Whether every screen line of the block but the last is filled to the box's edge.
bool fillsEveryLine(const QTextBlock& block, qreal width) {
    const QTextLayout& layout = *block.layout();
    for (int index = 0; index + 1 < layout.lineCount(); ++index) {
        if (layout.lineAt(index).naturalTextWidth() < width * 0.8) {
            return false;
        }
    }
    return layout.lineCount() > 1;
}

} // namespace

// Long lines in the record box: a line that holds a long run without spaces
// wraps at any character (Qt's word wrap would take time that grows with the
// square of the run), every other line at spaces, whichever way the text came
// in and whatever happens to it later.
class LongLinesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;

    // The register loaded through File mode, then the box shown by Add mode.
    void loadAndShow(WindowDriver& driver,
                     const QStringList& lines = {shortLine, longRun, longWords}) {
        const QString name = folder_.filePath(QStringLiteral("long.txt"));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
        file.close();
        driver.runFileOperation(name, Row::load);
        QVERIFY(driver.messages().isEmpty());
        driver.addRecord(QStringLiteral("2"), {});
        QCOMPARE(driver.shownControls(), toySelection);
        settle();
    }

    static void expectWrapping(WindowDriver& driver) {
        const QTextDocument& document = *driver.Memo1()->document();
        const qreal width = driver.Memo1()->viewport()->width() - 2 * document.documentMargin();
        const QTextBlock run = blockHolding(document, longRun);
        QVERIFY(run.isValid());
        // Laid out as the box would show it.
        (void)document.documentLayout()->blockBoundingRect(run);
        QCOMPARE(wrapModeOf(run), QTextOption::WrapAnywhere);
        QVERIFY(fillsEveryLine(run, width));
        for (const QTextBlock& words : {blockHolding(document, longWords), document.firstBlock()}) {
            QVERIFY(words.isValid());
            (void)document.documentLayout()->blockBoundingRect(words);
            QCOMPARE(wrapModeOf(words), QTextOption::WrapAtWordBoundaryOrAnywhere);
        }
        QVERIFY(wrapsAtSpaces(blockHolding(document, longWords)));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(folder_.isValid()); }

    void loadedRunWrapsAnywhereAndWordsAtSpaces() {
        WindowDriver driver;
        loadAndShow(driver);
        expectWrapping(driver);
    }

    // Qt lays a block that changed on its own out again at once.
    void typingIntoTheRunKeepsItsWrapping() {
        WindowDriver driver;
        loadAndShow(driver);
        QPlainTextEdit& box = *driver.Memo1();
        QTextCursor cursor(blockHolding(*box.document(), longRun));
        cursor.movePosition(QTextCursor::EndOfBlock);
        box.setTextCursor(cursor);
        box.setFocus();
        QTest::keyClicks(&box, QStringLiteral("bc"));
        QTest::keyClick(&box, Qt::Key_Backspace);
        settle();
        QVERIFY(blockHolding(*box.document(), longRun + QStringLiteral("b")).isValid());
        expectWrapping(driver);
        // Typing a space into a short line leaves it wrapping at spaces.
        box.setTextCursor(QTextCursor(box.document()->firstBlock()));
        QTest::keyClicks(&box, QStringLiteral("kukly lego "));
        settle();
        expectWrapping(driver);
    }

    void resizedAndPastedRunsWrapAnywhere() {
        WindowDriver driver;
        loadAndShow(driver);
        QPlainTextEdit& box = *driver.Memo1();
        box.resize(box.width() / 2, box.height());
        settle();
        expectWrapping(driver);
        QGuiApplication::clipboard()->setText(QString(3 * LinearWrapLayout::longRun, u'z'));
        box.moveCursor(QTextCursor::End);
        box.paste();
        settle();
        const QTextBlock pasted = box.document()->lastBlock();
        (void)box.document()->documentLayout()->blockBoundingRect(pasted);
        QCOMPARE(wrapModeOf(pasted), QTextOption::WrapAnywhere);
    }

    // The box scrolls by screen lines: it must hear how many the run took,
    // also when no other line is laid out after it.
    void endOfTheRunCanBeReached() {
        WindowDriver driver;
        loadAndShow(driver, {longRun});
        QPlainTextEdit& box = *driver.Memo1();
        QTextCursor cursor(blockHolding(*box.document(), longRun));
        cursor.movePosition(QTextCursor::EndOfBlock);
        box.setTextCursor(cursor);
        box.ensureCursorVisible();
        settle();
        QVERIFY(box.viewport()->rect().intersects(box.cursorRect()));
        const int lines = box.document()->lineCount();
        QVERIFY(lines > longRun.size() / 100);
        QVERIFY(box.verticalScrollBar()->maximum() > lines - 20);
        // Lines typed at its end take more screen lines, which scrolling reaches too.
        box.setFocus();
        QTest::keyClicks(&box, QString(500, u'b'));
        settle();
        QVERIFY(box.document()->lineCount() > lines);
        QVERIFY(box.verticalScrollBar()->maximum() > box.document()->lineCount() - 20);
        QVERIFY(box.viewport()->rect().intersects(box.cursorRect()));
    }

    // A run that comes into view while paging down is laid out then; the box
    // must hear of its lines to page on to the end.
    void pagingDownPastTheRunReachesTheEnd() {
        WindowDriver driver;
        const QStringList shortLines(60, shortLine);
        loadAndShow(driver, shortLines + QStringList{longRun} + shortLines);
        QPlainTextEdit& box = *driver.Memo1();
        box.setFocus();
        QTest::keyClick(&box, Qt::Key_Home, Qt::ControlModifier);
        settle();
        for (int page = 0; page < 100 && !box.textCursor().atEnd(); ++page) {
            QTest::keyClick(&box, Qt::Key_PageDown);
            settle();
        }
        QVERIFY(box.textCursor().atEnd());
        QVERIFY(box.viewport()->rect().intersects(box.cursorRect()));
        QVERIFY(box.verticalScrollBar()->maximum() > box.document()->lineCount() - 20);
    }
};

QTEST_MAIN(LongLinesTest)
#include "tst_long_lines.moc"
