/*
 * One filter sits on two objects. Events on the widget only tell it when to hook the QWindow;
 * presses on the QWindow are either dropped, together with the next release, or recorded. The
 * record holds the time, the place and which controls were visible, and the next press is judged
 * against it.
 */
#include "window/controls/ClickThroughGuard.hpp"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>
#include <utility>

ClickThroughGuard::ClickThroughGuard(QWidget& window, std::vector<QWidget*> controls)
    : QObject(&window)
    , window_(window)
    , controls_(std::move(controls))
    , shownAtLastPress_(controls_.size(), false) {
    // A press reaches the window's QWindow before Qt hands it, and the focus,
    // to the control under it. The QWindow is made only when the window is
    // first shown (and again if it is ever made anew), which the window hears.
    window_.installEventFilter(this);
    watchWindowHandle();
}

ClickThroughGuard::~ClickThroughGuard() = default;

void ClickThroughGuard::watchWindowHandle() {
    QWindow* const handle = window_.windowHandle();
    // Show can come many times for one handle, which is hooked once. The QPointer turns null when
    // its QWindow is destroyed, so a successor is hooked as well.
    if (handle != nullptr && handle != watchedHandle_) {
        handle->installEventFilter(this);
        watchedHandle_ = handle;
    }
}

bool ClickThroughGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &window_) {
        if (type == QEvent::Show || type == QEvent::WinIdChange) {
            watchWindowHandle();
        }
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease) {
        return false;
    }
    if (watched->isWidgetType() || watched != window_.windowHandle()) {
        return false;
    }
    const auto& mouse = *static_cast<const QMouseEvent*>(event);
    if (type == QEvent::MouseButtonRelease) {
        // Reading the flag also clears it, so one dropped press costs one release.
        return std::exchange(dropRelease_, false);
    }
    const qsizetype control = controlHolding(window_.childAt(mouse.position().toPoint()));
    if (fallsThrough(control, mouse)) {
        // Dropped before Qt gives the control the focus, which stays where it was.
        dropRelease_ = true;
        return true;
    }
    // A dropped press is not recorded, so quick clicks are timed from the last one delivered: with
    // an interval of 400 ms and clicks at 0, 200 and 450, the second is dropped and the third goes
    // through.
    rememberPress(mouse);
    return false;
}

qsizetype ClickThroughGuard::controlHolding(const QWidget* widget) const {
    if (widget == nullptr) {
        return -1;
    }
    for (qsizetype index = 0; index < qsizetype(controls_.size()); ++index) {
        const QWidget* const control = controls_[std::size_t(index)];
        // childAt gives the deepest child, which may be a part inside a control.
        if (control == widget || control->isAncestorOf(widget)) {
            return index;
        }
    }
    return -1;
}

bool ClickThroughGuard::fallsThrough(qsizetype control, const QMouseEvent& press) const {
    if (!pressSeen_ || control < 0 || shownAtLastPress_[std::size_t(control)]) {
        return false;
    }
    const QStyleHints& hints = *QGuiApplication::styleHints();
    // The subtraction is unsigned: a timestamp earlier than the last wraps to a huge value, and
    // the press goes through.
    const quint64 elapsed = press.timestamp() - lastPressTime_;
    const QPoint moved = press.globalPosition().toPoint() - lastPressPosition_;
    return elapsed <= quint64(hints.mouseDoubleClickInterval()) &&
           moved.manhattanLength() <= hints.mouseDoubleClickDistance();
}

void ClickThroughGuard::rememberPress(const QMouseEvent& press) {
    pressSeen_ = true;
    lastPressTime_ = press.timestamp();
    lastPressPosition_ = press.globalPosition().toPoint();
    for (std::size_t index = 0; index < controls_.size(); ++index) {
        // Read before the press is delivered, so a control that this press brings up counts as
        // hidden.
        shownAtLastPress_[index] = controls_[index]->isVisible();
    }
}
