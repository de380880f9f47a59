#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWindow>
#include <vector>

class QMouseEvent;
class QWidget;

// Keeps the second click of a double click from falling through to a control
// that the first click made appear under the pointer: a press there, within
// the double-click interval and distance of the press before it, is dropped
// with its release, and the focus stays where it was. Two separate clicks act
// twice, as they should.
class ClickThroughGuard final : public QObject {
    Q_OBJECT

public:
    // Watches presses on the controls (and their parts) of window, which owns
    // the guard, as they reach the window's QWindow, and nothing else.
    ClickThroughGuard(QWidget& window, std::vector<QWidget*> controls);
    ~ClickThroughGuard() override;
    ClickThroughGuard(const ClickThroughGuard&) = delete;
    ClickThroughGuard& operator=(const ClickThroughGuard&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindowHandle();
    // The index of the watched control that is widget or holds it; -1 for none.
    [[nodiscard]] qsizetype controlHolding(const QWidget* widget) const;
    [[nodiscard]] bool fallsThrough(qsizetype control, const QMouseEvent& press) const;
    void rememberPress(const QMouseEvent& press);

    QWidget& window_;
    QPointer<QWindow> watchedHandle_;
    std::vector<QWidget*> controls_;
    // What the last press that went through saw.
    bool pressSeen_ = false;
    quint64 lastPressTime_ = 0;
    QPoint lastPressPosition_;
    std::vector<bool> shownAtLastPress_;
    bool dropRelease_ = false;
};
