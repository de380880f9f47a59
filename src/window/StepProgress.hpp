#pragma once

#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <memory>

class QProgressDialog;
class QWidget;

// How long a step runs before it shows its progress.
inline constexpr std::chrono::milliseconds stepProgressDelay{500};
// The progress bar's whole length.
inline constexpr int stepProgressSteps = 1000;

// The progress dialog of a step that keeps the window painted while it works,
// for the whole step: a load shows one dialog from its read through its fill.
// The dialog stands over the window once the step has run for the delay,
// with a Cancel button; Cancel or closing the dialog marks the progress
// canceled, for the step to look at (Escape reaches the step through its
// guard). It is made only when it first shows, and goes with the progress.
class StepProgress {
public:
    // The step's clock starts here.
    StepProgress(QWidget& window, QString label);
    ~StepProgress();
    StepProgress(const StepProgress&) = delete;
    StepProgress& operator=(const StepProgress&) = delete;

    // Milliseconds since the step began; whether its progress is due to show.
    [[nodiscard]] qint64 elapsed() const { return clock_.elapsed(); }
    [[nodiscard]] bool due() const { return elapsed() >= stepProgressDelay.count(); }
    [[nodiscard]] bool isShown() const;
    [[nodiscard]] bool canceled() const { return canceled_; }

    // Shows the dialog whole from its first frame: laid out, then painted as
    // soon as the window system has put it on screen.
    void show();
    // Takes the dialog away, handing the keyboard back to the window first.
    void hide() noexcept;

    void setLabel(const QString& label);
    // How far the step is, of stepProgressSteps.
    void setValue(int value);
    // A step that cannot tell how far it is: the bar moves on its own.
    void setBusy();
    // The step can no longer be stopped: the Cancel button goes.
    void withoutCancel();

private:
    QProgressDialog& dialog();

    QWidget& window_;
    QString label_;
    QElapsedTimer clock_;
    std::unique_ptr<QProgressDialog> dialog_;
    int maximum_ = stepProgressSteps;
    int value_ = 0;
    bool cancelable_ = true;
    bool canceled_ = false;
};
