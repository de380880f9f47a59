#pragma once

#include <QPlainTextDocumentLayout>

// The text boxes' layout. It lays out only the blocks the box asks for, and
// each in time that grows with its length.
//
// Qt 6.4 workaround (no report: 330 MB and seconds on the first step after a
// million-line register was loaded): when the block QPlainTextDocumentLayout
// counts as the widest is laid out again narrower, it looks for the new widest
// line through every block of the document and gives each a QTextLayout on
// the way (330 bytes and 0.3 µs a line). Every block is laid out here
// instead, never by QPlainTextDocumentLayout itself. The boxes wrap at their
// width, so the widest line is never needed; the width of the document stays
// the box's.
//
// Qt 6.4 workaround (no report: a line of one 1 MiB run without spaces took
// a minute to lay out): QTextOption::WrapAtWordBoundaryOrAnywhere looks for
// the end of a word before it breaks inside one, so each screen line of a
// long run without spaces scans the rest of the run. A line that holds a run
// longer than longRun is laid out with WrapAnywhere, which breaks that run
// where the box's edge falls anyway and costs the same for each character;
// every other line keeps the document's wrap mode.
class LinearWrapLayout final : public QPlainTextDocumentLayout {
    Q_OBJECT

public:
    // Far wider than the box: such a run is broken anywhere in either mode.
    static constexpr int longRun = 1000;

    explicit LinearWrapLayout(QTextDocument* document);

    [[nodiscard]] QRectF blockBoundingRect(const QTextBlock& block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // Lays the block out as QPlainTextDocumentLayout does, in the wrap mode
    // its text needs; true when that changed the document's count of screen lines.
    bool layOut(const QTextBlock& block) const;
    // Tells the box of the document's new count of screen lines. While the box
    // is still busy with the last such news (which lays out further blocks),
    // the new count is told once it is done.
    void announceSize() const;

    // The document's block count when it last changed, as Qt's layout keeps it.
    int blockCount_ = 1;
    mutable bool announcing_ = false;
    mutable bool sizeChangedMeanwhile_ = false;
};
