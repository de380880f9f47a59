#include "window/StepGuard.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace {

bool isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

bool isMouseButton(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}

bool isEscape(const QEvent& event, QEvent::Type type) {
    return event.type() == type && static_cast<const QKeyEvent&>(event).key() == Qt::Key_Escape;
}

} // namespace

StepGuard::StepGuard(QWidget& window)
    : QObject(&window)
    , window_(window) {
    // Input reaches the window's top-level QWindow first, then the control under
    // it; the guard sees both for the whole application and picks out this window's.
    qApp->installEventFilter(this);
}

StepGuard::~StepGuard() {
    qApp->removeEventFilter(this);
}

StepGuard::RunningStep::RunningStep(StepGuard& guard)
    : guard_(guard) {
    guard_.running_ = true;
}

StepGuard::RunningStep::~RunningStep() {
    guard_.running_ = false;
    guard_.stopAsked_ = false;
    if (std::exchange(guard_.closeHeld_, false)) {
        // The window goes: what was typed for it goes with it.
        guard_.kept_.clear();
        // Closed from the event loop, once the handler that ran the step has
        // returned. Called by name: the functor form hands Qt a slot object
        // that clang's analyzer (cplusplus.NewDeleteLeaks) takes for a leak.
        QMetaObject::invokeMethod(&guard_.window_, "close", Qt::QueuedConnection);
        return;
    }
    guard_.askToReplay();
}

std::optional<StepGuard::RunningStep> StepGuard::begin() {
    if (running_) {
        return std::nullopt;
    }
    return std::optional<RunningStep>(std::in_place, *this);
}

bool StepGuard::holdClose() {
    if (!running_) {
        return false;
    }
    closeHeld_ = true;
    stopAsked_ = true;
    return true;
}

bool StepGuard::isWindowsWidget(const QObject* watched) const {
    return watched->isWidgetType() && static_cast<const QWidget*>(watched)->window() == &window_;
}

bool StepGuard::isWindowsKeyboard(const QObject* watched) const {
    if (!watched->isWindowType()) {
        return false;
    }
    // Keys that reach the step's dialog once it has gone (the keyboard is on
    // its way back to the window) were typed for the window.
    return watched == window_.windowHandle() ||
           (running_ && !static_cast<const QWindow*>(watched)->isVisible());
}

bool StepGuard::isStepsDialog(const QObject* watched) const {
    // A dialog that a step shows while it works is not modal, and stands over the window.
    if (watched->isWindowType()) {
        const auto* const shown = static_cast<const QWindow*>(watched);
        return shown->modality() == Qt::NonModal && shown->transientParent() != nullptr &&
               shown->transientParent() == window_.windowHandle();
    }
    if (!watched->isWidgetType()) {
        return false;
    }
    const QWidget* const dialog = static_cast<const QWidget*>(watched)->window();
    return dialog != &window_ && !dialog->isModal() && dialog->parentWidget() != nullptr &&
           dialog->parentWidget()->window() == &window_;
}

bool StepGuard::isForTheWindow(const QEvent& event) const {
    switch (event.type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        return isEscape(event, event.type()) || stopAsked_ || pressKept();
    case QEvent::KeyRelease:
        return (escapesTaken_ > 0 && isEscape(event, QEvent::KeyRelease)) || pressKept(event);
    default:
        return false;
    }
}

bool StepGuard::stopRequested() {
    if (running_) {
        takeEscapeFirstInLine();
    }
    return stopAsked_;
}

bool StepGuard::eventFilter(QObject* watched, QEvent* event) {
    // A key given back goes its way, with what it raises on the way (the
    // shortcut lookup before a key press, once it reaches the control); a step
    // it begins keeps input again.
    if (event == replaying_ || (replaying_ != nullptr && !running_)) {
        return false;
    }
    if (isMouseButton(event->type())) {
        return pairMouseButton(watched, event);
    }
    if (!keepsInput()) {
        // The release of an Escape taken as a stop, after the step.
        if (escapesTaken_ > 0 && isEscape(*event, QEvent::KeyRelease) &&
            isWindowsKeyboard(watched)) {
            --escapesTaken_;
            return true;
        }
        return false;
    }
    return keepForLater(watched, event);
}

bool StepGuard::keepForLater(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool widget = isWindowsWidget(watched);
    if (running_ && isStepsDialog(watched)) {
        // The step's dialog takes its own keys (Space on its button) until the
        // step is asked to stop. Escape asks it here, not in the dialog, which
        // would go at once and leave the keyboard with no window until the
        // window manager gives it back, losing what is typed meanwhile; the
        // keys typed after it are the window's, as those typed before it in
        // the window are.
        if (!isForTheWindow(*event)) {
            return false;
        }
    } else if (!widget && !isWindowsKeyboard(watched)) {
        return false;
    }
    if (widget && !running_) {
        // Keys given back on their way to the control; an input method's
        // text goes straight to the control, and waits its turn.
        if (type == QEvent::InputMethod) {
            keep(*event);
            return true;
        }
        return false;
    }
    switch (type) {
    case QEvent::ShortcutOverride:
        // No shortcut acts now: the key, given back, is looked up then.
        event->accept();
        return true;
    case QEvent::KeyPress:
        if (running_ && isEscape(*event, QEvent::KeyPress) && !pressKept()) {
            // Escape typed first asks the step to stop wherever it is pressed,
            // in the step's dialog or in the window, which may still have the
            // keyboard. Typed after other keys, it waits its turn behind them.
            stopAsked_ = true;
            ++escapesTaken_;
            return true;
        }
        keep(*event);
        return true;
    case QEvent::KeyRelease:
        if (escapesTaken_ > 0 && isEscape(*event, QEvent::KeyRelease)) {
            --escapesTaken_;
            return true;
        }
        // A key pressed in the step's dialog and released as it went stays the dialog's.
        if (watched == window_.windowHandle() || pressKept(*event)) {
            keep(*event);
        }
        return true;
    case QEvent::InputMethod:
        keep(*event);
        return true;
    default:
        return isUserInput(type);
    }
}

bool StepGuard::pairMouseButton(const QObject* watched, QEvent* event) {
    if (watched != window_.windowHandle()) {
        // A click sent to a control itself, not through the window system:
        // dropped whole during a step.
        return running_ && isWindowsWidget(watched);
    }
    const Qt::MouseButton button = static_cast<const QMouseEvent*>(event)->button();
    if (event->type() == QEvent::MouseButtonRelease) {
        if (pressesDropped_.testFlag(button)) {
            pressesDropped_.setFlag(button, false);
            return true;
        }
        // Its press went to a control before the step: the control gets its
        // release after the step, in turn with the keys.
        if (keepsInput()) {
            keep(*event);
            return true;
        }
        return false;
    }
    if (keepsInput()) {
        pressesDropped_.setFlag(button);
        return true;
    }
    return false;
}

bool StepGuard::pressKept() const {
    return std::any_of(kept_.begin(), kept_.end(), [](const auto& kept) {
        return kept->type() == QEvent::KeyPress || kept->type() == QEvent::InputMethod;
    });
}

bool StepGuard::pressKept(const QEvent& release) const {
    const int key = static_cast<const QKeyEvent&>(release).key();
    return std::any_of(kept_.begin(), kept_.end(), [key](const auto& kept) {
        return kept->type() == QEvent::KeyPress &&
               static_cast<const QKeyEvent&>(*kept).key() == key;
    });
}

void StepGuard::keep(const QEvent& event) {
    kept_.emplace_back(event.clone());
}

void StepGuard::takeEscapeFirstInLine() {
    const auto press = std::find_if(kept_.begin(), kept_.end(), [](const auto& kept) {
        return kept->type() == QEvent::KeyPress || kept->type() == QEvent::InputMethod;
    });
    if (press == kept_.end() || !isEscape(**press, QEvent::KeyPress)) {
        return;
    }
    stopAsked_ = true;
    const auto next = kept_.erase(press);
    const auto release = std::find_if(
        next, kept_.end(), [](const auto& kept) { return isEscape(*kept, QEvent::KeyRelease); });
    if (release == kept_.end()) {
        ++escapesTaken_;
    } else {
        kept_.erase(release);
    }
}

void StepGuard::askToReplay() {
    if (replayAsked_ || running_ || kept_.empty()) {
        return;
    }
    replayAsked_ = true;
    // From the event loop, one event a turn, as typed keys come: each acts
    // once the one before it has been handled whole. Called by name, as the
    // close in ~RunningStep() is, and for its reason.
    QMetaObject::invokeMethod(this, "replayNext", Qt::QueuedConnection);
}

void StepGuard::replayNext() {
    replayAsked_ = false;
    if (running_ || kept_.empty()) {
        return;
    }
    const std::unique_ptr<QEvent> event = std::move(kept_.front());
    kept_.pop_front();
    QObject* target = window_.windowHandle();
    if (event->type() == QEvent::InputMethod) {
        QWidget* const focus = window_.focusWidget();
        target =
            focus != nullptr && focus->testAttribute(Qt::WA_InputMethodEnabled) ? focus : nullptr;
    } else if (event->type() != QEvent::MouseButtonRelease && QGuiApplication::modalWindow()) {
        // Typing goes to a modal dialog that a key given back has opened.
        target = QGuiApplication::modalWindow();
    }
    if (target != nullptr) {
        const QEvent* const outer = std::exchange(replaying_, event.get());
        QCoreApplication::sendEvent(target, event.get());
        replaying_ = outer;
    }
    askToReplay();
}
