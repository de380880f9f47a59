#include "harness/Files.hpp"
#include "harness/WindowDriver.hpp"
#include "window/access/AccessibleTextItems.hpp"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// A register of a million record lines, as a record file.
constexpr int registerLines = 1'000'000;

QByteArray longRegister() {
    QByteArray bytes;
    bytes.reserve(qsizetype{registerLines} * 40);
    for (int number = 1; number <= registerLines; ++number) {
        bytes += "Preschool-" + QByteArray::number(number) + ": kukly lego \r\n";
    }
    return bytes;
}

// The longest line of that register, with its break.
constexpr qsizetype longestLine = 36;

QAccessibleTextInterface& textOf(QWidget* control) {
    QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(control);
    Q_ASSERT(accessible != nullptr && accessible->textInterface() != nullptr);
    return *accessible->textInterface();
}

// The offsets of the blocks the box shows, whole: from the block at the top
// of its viewport to the end of the block at its bottom.
accessible_text::Range shownOffsets(QPlainTextEdit& box) {
    const QSize size = box.viewport()->size();
    const QTextBlock top = box.cursorForPosition(QPoint(0, 0)).block();
    const QTextBlock bottom =
        box.cursorForPosition(QPoint(size.width() - 1, size.height() - 1)).block();
    return {top.position(), bottom.position() + bottom.length()};
}

QRect globalViewport(QPlainTextEdit& box) {
    return QRect(box.viewport()->mapToGlobal(QPoint(0, 0)), box.viewport()->size());
}

// The extents of a range as Qt's bridge to AT-SPI finds them: the union of
// every character's place, the one at the end included.
QRect rangeExtents(QAccessibleTextInterface& text, int start, int end) {
    QRect extents = text.characterRect(start);
    for (int offset = start + 1; offset <= end; ++offset) {
        extents = extents | text.characterRect(offset);
    }
    return extents;
}

} // namespace

// What a screen reader can ask of the record box when the register is a
// million lines long: every query gives a bounded answer and lays out no line
// that is not on screen.
class AccessibleLongRegisterTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;
    QString file_;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        file_ = folder_.filePath(QStringLiteral("long.txt"));
        QVERIFY(harness::writeFile(file_, longRegister()));
    }

    // Every kind of query on the record box, shown in Add mode with the
    // whole register: the text in pieces of bounded length, items of one
    // line, places only of what is on screen, and no line laid out that is not.
    void everyQueryIsBoundedOverAMillionLines() {
        WindowDriver driver;
        driver.runFileOperation(file_, Row::load);
        QVERIFY(driver.dialogs().shown.empty());
        driver.addRecord(QStringLiteral("7777777"), {});
        settle();
        QPlainTextEdit& box = *driver.Memo1();
        QVERIFY(box.isVisible());
        QAccessibleTextInterface& text = textOf(&box);
        const int length = text.characterCount();
        QVERIFY(length > 25 * registerLines);
        const accessible_text::Range shown = shownOffsets(box);
        QVERIFY(shown.end > shown.start);
        const QRect viewport = globalViewport(box);

        // The extents of the whole text are those of what is on screen.
        const QRect whole = rangeExtents(text, 0, length);
        QVERIFY(!whole.isEmpty());
        QVERIFY2(viewport.contains(whole), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                          .arg(whole.x())
                                                          .arg(whole.y())
                                                          .arg(whole.width())
                                                          .arg(whole.height())));

        // From here on, no block off screen is laid out.
        QTextDocument& document = *box.document();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (block.position() + block.length() <= shown.start || block.position() >= shown.end) {
                block.clearLayout();
            }
        }

        // Stretches of text: a piece at a time, the piece as asked.
        QCOMPARE(text.text(0, -1).size(), accessible_text::longestPiece);
        QCOMPARE(text.text(0, length).size(), accessible_text::longestPiece);
        QCOMPARE(text.text(length / 2, length).size(), accessible_text::longestPiece);
        QCOMPARE(text.text(length - 3, length).size(), 3);
        QCOMPARE(text.text(0, 12), QStringLiteral("Preschool-1:"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&box)->text(QAccessible::Value).size(), 0);

        // Items by boundary, around the start, the middle, the end, the caret.
        const QList<QAccessible::TextBoundaryType> boundaries{
            QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
            QAccessible::LineBoundary, QAccessible::ParagraphBoundary};
        for (const int offset : {0, length / 2, length - 1, length, -1, -2}) {
            for (const auto boundary : boundaries) {
                int start = 0;
                int end = 0;
                QVERIFY(text.textAtOffset(offset, boundary, &start, &end).size() <= longestLine);
                QVERIFY(end - start <= longestLine);
                QVERIFY(text.textBeforeOffset(offset, boundary, &start, &end).size() <=
                        longestLine);
                QVERIFY(text.textAfterOffset(offset, boundary, &start, &end).size() <= longestLine);
            }
            int start = 0;
            int end = 0;
            QCOMPARE(text.textAtOffset(offset, QAccessible::NoBoundary, &start, &end).size(),
                     accessible_text::longestPiece);
            QCOMPARE(end - start, accessible_text::longestPiece);
        }

        // Places: of the characters on screen, within the viewport; of the others, none.
        for (const int offset : {0, length / 2, shown.start - 1}) {
            QVERIFY(text.characterRect(offset).isEmpty());
        }
        const QRect atCaret = text.characterRect(text.cursorPosition() - 1);
        QVERIFY(!atCaret.isEmpty());
        QVERIFY(viewport.contains(atCaret));
        QVERIFY(viewport.contains(rangeExtents(text, 0, length)));

        // The character at a point on screen is one of those shown; off it, none.
        const int atCentre = text.offsetAtPoint(viewport.center());
        QVERIFY(atCentre >= shown.start && atCentre < shown.end);
        QCOMPARE(text.offsetAtPoint(viewport.bottomRight() + QPoint(10, 10)), -1);

        int start = -5;
        int end = -5;
        QVERIFY(text.attributes(length / 2, &start, &end).isEmpty());
        QVERIFY(start <= length / 2 && end >= length / 2);

        // The other text controls answer in pieces as well.
        QVERIFY(textOf(driver.Edit1()).text(0, -1).size() <= accessible_text::longestPiece);
        QVERIFY(textOf(driver.Memo2()).text(0, -1).size() <= accessible_text::longestPiece);

        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (block.position() + block.length() <= shown.start || block.position() >= shown.end) {
                QTextLayout* const layout = block.layout();
                QVERIFY2(layout == nullptr || layout->lineCount() == 0,
                         qPrintable(QStringLiteral("block %1 laid out").arg(block.blockNumber())));
            }
        }

        // The caret, and a selection of the whole text read a piece at a time (the
        // box itself lays out where the selection starts, to show it).
        QVERIFY(text.cursorPosition() > shown.start && text.cursorPosition() <= shown.end);
        text.setSelection(0, 0, length);
        QCOMPARE(text.selectionCount(), 1);
        text.selection(0, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, length);
        QCOMPARE(text.text(start, end).size(), accessible_text::longestPiece);
        text.removeSelection(0);
        QCOMPARE(text.selectionCount(), 0);

        // Scrolled to the top, the first lines have a place, the caret's none.
        box.verticalScrollBar()->setValue(0);
        settle();
        const QRect first = text.characterRect(0);
        QVERIFY(!first.isEmpty());
        QVERIFY(viewport.contains(first));
        QVERIFY(text.characterRect(length - 1).isEmpty());
    }
};

QTEST_MAIN(AccessibleLongRegisterTest)
#include "tst_accessible_long_register.moc"
