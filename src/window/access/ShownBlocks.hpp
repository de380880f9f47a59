#pragma once

#include "window/access/AccessibleTextItems.hpp"

#include <QObject>

class QPlainTextEdit;

// The offsets of the blocks a text box shows, whole, as it last painted
// them: found again on the first ask after the box paints (it does after
// every change of its text, its size or its scrolling) and none while it is
// hidden. Asked once for every character when a screen reader asks where a
// range is, so the ask itself costs two comparisons.
class ShownBlocks final : public QObject {
public:
    explicit ShownBlocks(QPlainTextEdit& box);

    [[nodiscard]] accessible_text::Range offsets() const {
        if (stale_) {
            find();
        }
        return offsets_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void find() const;

    QPlainTextEdit& box_;
    mutable accessible_text::Range offsets_;
    mutable bool stale_ = true;
};
