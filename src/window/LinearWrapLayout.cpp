#include "LinearWrapLayout.hpp"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>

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
    // Qt's own layout runs when a block without lines is measured; it finds lines here.
    if (block.isValid() && block.layout()->lineCount() == 0 && holdsLongRun(block) &&
        layOutAnywhere(block) && !sizeChangePending_) {
        // The box may be asking in the middle of setting its scrolling by the
        // number of lines, so it hears of the new number afterwards.
        sizeChangePending_ = true;
        QMetaObject::invokeMethod(const_cast<LinearWrapLayout*>(this), "announceSize",
                                  Qt::QueuedConnection);
    }
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void LinearWrapLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    const QTextDocument& document = *this->document();
    const QTextBlock first = document.findBlock(from);
    const QTextBlock last = document.findBlock(std::max(0, from + charsRemoved + charsAdded - 1));
    if (first == last && holdsLongRun(first)) {
        // Qt lays a block that changed on its own out again at once, in the
        // document's wrap mode. Told of a change that reaches past the block,
        // it only drops the block's lines. It is laid out here instead, at
        // once as well, so that the box knows its lines before it scrolls to the cursor.
        const int linesBefore = document.lineCount();
        QPlainTextDocumentLayout::documentChanged(first.position(), 0, first.length() + 1);
        // The box may have measured the block already, while it was told to repaint.
        if (first.layout()->lineCount() == 0) {
            (void)layOutAnywhere(first);
        }
        if (document.lineCount() != linesBefore) {
            Q_EMIT documentSizeChanged(documentSize());
        }
        return;
    }
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
}

void LinearWrapLayout::announceSize() {
    sizeChangePending_ = false;
    Q_EMIT documentSizeChanged(documentSize());
}

bool LinearWrapLayout::layOutAnywhere(const QTextBlock& block) const {
    // As QPlainTextDocumentLayout lays a block out, in the other wrap mode.
    QTextLayout& layout = *block.layout();
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAnywhere);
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
