/*
 * Carries each message as the accessible name of a zero-size widget.
 */
#include "window/access/ScreenReaderNotice.hpp"

#include <QApplication>

ScreenReaderNotice::ScreenReaderNotice(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ScreenReaderNotice"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
    connect(qApp, &QApplication::focusChanged, this, &QWidget::hide);
}

void ScreenReaderNotice::say(const QString& text) {
    // show() does nothing on a widget already visible, so a notice still up is hidden first.
    hide();
    setAccessibleName(text.simplified());
    show();
}
