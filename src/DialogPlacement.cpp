#include "DialogPlacement.hpp"

#include <QDialog>
#include <QWidget>
#include <QWindow>

void placeOverWindow(QDialog& dialog, QWidget& owner) {
    QWidget& window = *owner.window();
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    dialog.setWindowModality(Qt::WindowModal);
    // The native windows exist from here on, so the transient parent is known
    // to the window system when the dialog first maps.
    window.winId();
    dialog.winId();
    dialog.windowHandle()->setTransientParent(window.windowHandle());
}
