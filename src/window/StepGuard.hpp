#pragma once

#include <QObject>
#include <deque>
#include <memory>
#include <optional>

class QEvent;
class QWidget;

// What a step throws when it stopped before its end at the user's word
// (Cancel, or the window closed meanwhile), having put everything back as it
// was. It is no error: nothing is reported.
struct StepStopped {};

// Lets the window run one step at a time. A step that keeps the window
// painted while it works (a long load) lets events through. While it runs,
// every other step is refused, and closing the window asks the step to stop:
// the window closes once it has. Keys typed meanwhile are kept and given to
// the window in order once the step has ended, as a keyboard buffer would;
// an Escape typed before any other key asks the step to stop instead. Mouse
// presses are dropped, each with its release. Steps are begun here by the one
// guard that wraps every handler, whatever raised it (a key, a click, a
// timer).
class StepGuard final : public QObject {
    Q_OBJECT

public:
    // Watches window's input and closes it when a close was held; window owns the guard.
    explicit StepGuard(QWidget& window);
    ~StepGuard() override;
    StepGuard(const StepGuard&) = delete;
    StepGuard& operator=(const StepGuard&) = delete;

    // A step while it lives.
    class RunningStep {
    public:
        explicit RunningStep(StepGuard& guard);
        ~RunningStep();
        RunningStep(const RunningStep&) = delete;
        RunningStep& operator=(const RunningStep&) = delete;

    private:
        StepGuard& guard_;
    };

    // Begins a step; nothing when another step is running.
    [[nodiscard]] std::optional<RunningStep> begin();

    // For the window's close event: true when a step runs, which is then asked
    // to stop, and the close waits for its end.
    [[nodiscard]] bool holdClose();
    // Whether the running step was asked to stop; asked by a step that lets
    // events through, which then takes an Escape kept for it.
    [[nodiscard]] bool stopRequested();
    // Whether the running step was asked to stop by a close of the window.
    [[nodiscard]] bool closeHeld() const { return closeHeld_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Keeps the input for after the step; true when the event is not to go on now.
    [[nodiscard]] bool keepForLater(QObject* watched, QEvent* event);
    [[nodiscard]] bool pairMouseButton(const QObject* watched, QEvent* event);
    [[nodiscard]] bool keepsInput() const { return running_ || !kept_.empty(); }
    [[nodiscard]] bool isWindowsWidget(const QObject* watched) const;
    [[nodiscard]] bool isWindowsKeyboard(const QObject* watched) const;
    // Whether watched is the dialog a step shows while it runs, or one of its
    // controls; whether a key that reaches it is the window's.
    [[nodiscard]] bool isStepsDialog(const QObject* watched) const;
    [[nodiscard]] bool isForTheWindow(const QEvent& event) const;
    // Whether a key press (or an input method's text) is kept; whether the
    // press of this release is.
    [[nodiscard]] bool pressKept() const;
    [[nodiscard]] bool pressKept(const QEvent& release) const;
    void keep(const QEvent& event);
    // A step that lets events through, begun by a key given back, has the
    // keys kept behind it typed during it: an Escape first among them stops it.
    void takeEscapeFirstInLine();
    void askToReplay();
    Q_INVOKABLE void replayNext();

    QWidget& window_;
    bool running_ = false;
    bool closeHeld_ = false;
    bool stopAsked_ = false;
    // Input kept during a step, oldest first, and the one being given back.
    std::deque<std::unique_ptr<QEvent>> kept_;
    const QEvent* replaying_ = nullptr;
    bool replayAsked_ = false;
    // Buttons whose press was dropped: their release is dropped too, whenever it comes.
    Qt::MouseButtons pressesDropped_;
    // Escape presses taken as a stop, whose releases are dropped.
    int escapesTaken_ = 0;
};
