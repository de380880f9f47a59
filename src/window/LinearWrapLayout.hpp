#pragma once

#include <QPlainTextDocumentLayout>

// The record box's layout, which wraps every line in time that grows with its
// length. Qt's WrapAtWordBoundaryOrAnywhere looks for the end of a word
// before it breaks inside one, so each screen line of a long run without
// spaces scans the rest of the run: a 1 MiB run took a minute. A line that
// holds a run longer than longRun is laid out with WrapAnywhere, which
// breaks that run where the box's edge falls anyway and costs the same for
// each character; every other line keeps the document's wrap mode.
class LinearWrapLayout final : public QPlainTextDocumentLayout {
    Q_OBJECT

public:
    // Far wider than the box: such a run is broken anywhere in either mode.
    static constexpr int longRun = 1000;

    explicit LinearWrapLayout(QTextDocument* document);

    [[nodiscard]] QRectF blockBoundingRect(const QTextBlock& block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private Q_SLOTS:
    void announceSize();

private:
    // Lays the block out as QPlainTextDocumentLayout does, but wrapping
    // anywhere; true when that changed the document's count of screen lines.
    bool layOutAnywhere(const QTextBlock& block) const;

    mutable bool sizeChangePending_ = false;
};
