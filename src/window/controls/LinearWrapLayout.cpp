#include "window/controls/LinearWrapLayout.hpp"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

// Whether the block holds more than LinearWrapLayout::longRun units in a row
// without a space or tab (where any wrap mode may break).
bool holdsLongRun(const QTextBlock& block) {
    if (!block.isValid() || block.length() <= LinearWrapLayout::longRun) {
        return false;
    }
    const QString text = block.text();
    qsizetype run = 0;
    for (const QChar unit : text) {
        run = unit == u' ' || unit == u'\t' ? 0 : run + 1;
        if (run > LinearWrapLayout::longRun) {
            return true;
        }
    }
    return false;
}

} // namespace

LinearWrapLayout::LinearWrapLayout(QTextDocument* document)
    : QPlainTextDocumentLayout(document) {}

QRectF LinearWrapLayout::blockBoundingRect(const QTextBlock& block) const {
    // Qt's own layout would lay out a block without lines; it finds them here.
    if (block.isValid() && block.layout()->lineCount() == 0 && layOut(block)) {
        announceSize();
    }
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void LinearWrapLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    const QTextDocument& document = *this->document();
    const int blocks = document.blockCount();
    const QTextBlock first = document.findBlock(from);
    const QTextBlock last = document.findBlock(std::max(0, from + charsRemoved + charsAdded - 1));
    if (first == last && blocks == blockCount_ && first.isValid() && first.length() > 0) {
        // A change within one block: laid out again at once, as Qt does, so
        // that the box knows its lines before it scrolls to the cursor.
        const qreal heightBefore = blockBoundingRect(first).height();
        QTextBlock(first).clearLayout();
        if (layOut(first)) {
            announceSize();
        }
        if (blockBoundingRect(first).height() == heightBefore) {
            Q_EMIT updateBlock(first);
        } else {
            // The blocks after it moved: the whole document is repainted, as Qt's layout asks.
            Q_EMIT update(QRectF(0., -document.documentMargin(), 1e9, 1e9));
        }
        return;
    }
    blockCount_ = blocks;
    // Qt's layout drops the lines of the blocks changed and tells the box of
    // the new size; the box then lays out what it shows through blockBoundingRect.
    const bool announcing = std::exchange(announcing_, true);
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    announcing_ = announcing;
    if (!announcing_ && std::exchange(sizeChangedMeanwhile_, false)) {
        announceSize();
    }
}

void LinearWrapLayout::announceSize() const {
    if (announcing_) {
        sizeChangedMeanwhile_ = true;
        return;
    }
    auto& self = const_cast<LinearWrapLayout&>(*this);
    announcing_ = true;
    do {
        sizeChangedMeanwhile_ = false;
        Q_EMIT self.documentSizeChanged(documentSize());
    } while (sizeChangedMeanwhile_);
    announcing_ = false;
}

bool LinearWrapLayout::layOut(const QTextBlock& block) const {
    QTextLayout& layout = *block.layout();
    QTextOption option = document()->defaultTextOption();
    if (holdsLongRun(block)) {
        option.setWrapMode(QTextOption::WrapAnywhere);
    }
    layout.setTextOption(option);
    const qreal margin = document()->documentMargin();
    // The width the box gave the layout, as the frame reports it.
    const qreal boxWidth = frameBoundingRect(nullptr).width();
    const qreal width = (boxWidth > 0 ? boxWidth : qreal(INT_MAX)) - 2 * margin;
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0) {
            height += std::ceil(line.leading());
        }
    }
    layout.endLayout();
    const int linesBefore = document()->lineCount();
    QTextBlock(block).setLineCount(block.isVisible() ? layout.lineCount() : 0);
    return document()->lineCount() != linesBefore;
}
