#include "StepGuard.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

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

StepGuard::Step::Step(StepGuard& guard)
    : guard_(guard) {
    guard_.running_ = true;
}

StepGuard::Step::~Step() {
    guard_.running_ = false;
    guard_.stopAsked_ = false;
    if (std::exchange(guard_.closeHeld_, false)) {
        // Closed from the event loop, once the handler that ran the step has
        // returned. Called by name: clang's analyzer takes the slot object that
        // the pointer-to-member form hands to Qt for a leak.
        QMetaObject::invokeMethod(&guard_.window_, "close", Qt::QueuedConnection);
    }
}

std::optional<StepGuard::Step> StepGuard::begin() {
    if (running_) {
        return std::nullopt;
    }
    return std::optional<Step>(std::in_place, *this);
}

bool StepGuard::holdClose() {
    if (!running_) {
        return false;
    }
    closeHeld_ = true;
    stopAsked_ = true;
    return true;
}

bool StepGuard::isWindowsInput(const QObject* watched) const {
    if (watched->isWidgetType()) {
        return static_cast<const QWidget*>(watched)->window() == &window_;
    }
    return watched == window_.windowHandle();
}

bool StepGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!running_ || !isUserInput(event->type()) || !isWindowsInput(watched)) {
        return false;
    }
    // Escape asks the step to stop wherever it is pressed, in the step's
    // dialog or in the window, which may still have the keyboard.
    if (event->type() == QEvent::KeyPress &&
        static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        stopAsked_ = true;
    }
    return true;
}
