#include "window/access/ShownBlocks.hpp"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

ShownBlocks::ShownBlocks(QPlainTextEdit& box)
    : box_(box) {
    box.installEventFilter(this);
    box.viewport()->installEventFilter(this);
}

bool ShownBlocks::eventFilter(QObject* /*watched*/, QEvent* event) {
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
        stale_ = true;
        break;
    default:
        break;
    }
    return false;
}

void ShownBlocks::find() const {
    stale_ = false;
    offsets_ = {};
    const QSize size = box_.viewport()->size();
    if (!box_.isVisible() || size.isEmpty()) {
        return;
    }
    // The blocks at the top and the bottom of the viewport, whole; the box
    // looks for them from the first block it shows.
    const QTextBlock top = box_.cursorForPosition(QPoint(0, 0)).block();
    const QTextBlock bottom =
        box_.cursorForPosition(QPoint(size.width() - 1, size.height() - 1)).block();
    if (top.isValid() && bottom.isValid()) {
        offsets_ = {top.position(),
                    std::max(bottom.position() + bottom.length(), top.position() + top.length())};
    }
}
