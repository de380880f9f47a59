#include "window/StepProgress.hpp"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <limits>
#include <utility>

namespace {

// How long the window system is waited for, at most, to show or take away
// the dialog before the step goes on.
constexpr std::chrono::milliseconds windowSystemWait{2000};

// Lets events through until done() holds or the wait is over.
void processEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    // Wakes the wait for events, should none come.
    QTimer wake;
    wake.start(5);
    while (!done() && clock.elapsed() < windowSystemWait.count()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

StepProgress::StepProgress(QWidget& window, QString label)
    : window_(window)
    , label_(std::move(label)) {
    clock_.start();
}

StepProgress::~StepProgress() {
    hide();
}

bool StepProgress::isShown() const {
    return dialog_ != nullptr && dialog_->isVisible();
}

QProgressDialog& StepProgress::dialog() {
    if (dialog_ != nullptr) {
        return *dialog_;
    }
    dialog_ =
        std::make_unique<QProgressDialog>(label_, QStringLiteral("Cancel"), 0, maximum_, &window_);
    QProgressDialog& progress = *dialog_;
    progress.setWindowTitle(QStringLiteral("Preschool"));
    // Not modal: Qt would then drop a close of the window; the caller holds the window off.
    progress.setWindowModality(Qt::NonModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // Shown here after the delay, not when Qt guesses the step will be long.
    progress.setMinimumDuration(std::numeric_limits<int>::max());
    progress.setValue(value_);
    if (!cancelable_) {
        progress.setCancelButton(nullptr);
    }
    // Cancel stays on screen until the keyboard is back with the window:
    // QProgressDialog::cancel would take it away at once.
    QObject::disconnect(&progress, &QProgressDialog::canceled, &progress, nullptr);
    const auto cancel = [this] {
        canceled_ = true;
    };
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, cancel);
    QObject::connect(&progress, &QDialog::rejected, &progress, cancel);
    return progress;
}

void StepProgress::show() {
    QProgressDialog& progress = dialog();
    progress.ensurePolished();
    progress.adjustSize();
    progress.show();
    // Escape reaches it, as it would a modal dialog.
    progress.activateWindow();
    processEventsUntil([&progress] {
        const QWindow* const shown = progress.windowHandle();
        return shown == nullptr || shown->isExposed();
    });
    progress.repaint();
}

// The keyboard goes back to the window while the dialog still shows, so that
// keys typed on reach the window rather than no window at all: a dialog taken
// away with the keyboard leaves it nowhere until the window manager gives it
// to another window, and the keys typed meanwhile are lost. The work after it
// waits until the dialog is off the screen, so that its frame is never left
// there with nothing in it while the program is busy.
void StepProgress::hide() noexcept {
    if (!isShown()) {
        return;
    }
    try {
        QProgressDialog& progress = *dialog_;
        if (progress.isActiveWindow()) {
            window_.activateWindow();
            processEventsUntil([this] { return window_.isActiveWindow(); });
        }
        progress.hide();
        processEventsUntil([&progress] {
            const QWindow* const shown = progress.windowHandle();
            return shown == nullptr || !shown->isExposed();
        });
    } catch (...) {
        // An event handler's failure while the dialog goes: it is gone all the same.
        dialog_->hide();
    }
}

void StepProgress::setLabel(const QString& label) {
    label_ = label;
    if (dialog_ != nullptr) {
        dialog_->setLabelText(label);
    }
}

void StepProgress::setValue(int value) {
    maximum_ = stepProgressSteps;
    value_ = value;
    if (dialog_ != nullptr) {
        dialog_->setMaximum(maximum_);
        dialog_->setValue(value);
    }
}

void StepProgress::setBusy() {
    maximum_ = 0;
    value_ = 0;
    if (dialog_ != nullptr) {
        dialog_->setMaximum(0);
        dialog_->setValue(0);
    }
}

void StepProgress::withoutCancel() {
    cancelable_ = false;
    if (dialog_ != nullptr) {
        dialog_->setCancelButton(nullptr);
    }
}
