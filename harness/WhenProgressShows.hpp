#pragma once

#include <QObject>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

namespace harness {

// Runs act once, from inside the window's next step, as soon as its progress
// dialog shows and shows what shown() asks for (anything, unless given): the
// window's own events are being handled then. The step itself goes on only
// once act has returned.
class WhenProgressShows : public QObject {
public:
    WhenProgressShows(QWidget& window, std::function<void(QProgressDialog&)> act,
                      std::function<bool(const QProgressDialog&)> shown = {})
        : act_(std::move(act))
        , shown_(std::move(shown)) {
        connect(&timer_, &QTimer::timeout, this, [this, &window] {
            auto* const progress = window.findChild<QProgressDialog*>();
            if (progress != nullptr && progress->isVisible() && (!shown_ || shown_(*progress))) {
                timer_.stop();
                acted_ = true;
                act_(*progress);
            }
        });
        timer_.start(10);
    }
    [[nodiscard]] bool acted() const { return acted_; }

private:
    std::function<void(QProgressDialog&)> act_;
    std::function<bool(const QProgressDialog&)> shown_;
    QTimer timer_;
    bool acted_ = false;
};

} // namespace harness
