#pragma once

#include <QObject>
#include <optional>

class QWidget;

// What a step throws when it stopped before its end at the user's word (Cancel,
// or the window closed meanwhile), having put everything back as it was. It is
// no error: nothing is reported.
struct StepStopped {};

// Lets the window run one step at a time. A step that keeps the window painted
// while it works (a long load) lets events through; while it runs, every other
// step is refused, the user's input to the window is dropped (Escape there asks
// the step to stop), and closing the window asks the step to stop: the window
// closes once it has. Steps are begun
// here by the one guard that wraps every handler, whatever raised it (a key, a
// click, a timer).
class StepGuard final : public QObject {
    Q_OBJECT

public:
    // Watches window's input and closes it when a close was held; window owns the guard.
    explicit StepGuard(QWidget& window);
    ~StepGuard() override;
    StepGuard(const StepGuard&) = delete;
    StepGuard& operator=(const StepGuard&) = delete;

    // A step while it lives.
    class Step {
    public:
        explicit Step(StepGuard& guard);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        StepGuard& guard_;
    };

    // Begins a step; nothing when another step is running.
    [[nodiscard]] std::optional<Step> begin();

    // For the window's close event: true when a step runs, which is then asked
    // to stop, and the close waits for its end.
    [[nodiscard]] bool holdClose();
    // Whether the running step was asked to stop.
    [[nodiscard]] bool stopRequested() const { return stopAsked_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] bool isWindowsInput(const QObject* watched) const;

    QWidget& window_;
    bool running_ = false;
    bool closeHeld_ = false;
    bool stopAsked_ = false;
};
