#include "window/desktop/DesktopIdentity.hpp"

#include <QGuiApplication>
#include <QIcon>

namespace {

// The desktop entry's file name less ".desktop", which is also the icon's
// name in the icon theme (packaging/).
const QString appId = QStringLiteral("io.github.preschooltoys.Project1");

} // namespace

void applyDesktopIdentity() {
    QGuiApplication::setDesktopFileName(appId);
    // The installed icon from the theme; a program run from its build folder
    // has none there and takes the SVG built into it.
    QGuiApplication::setWindowIcon(
        QIcon::fromTheme(appId, QIcon(QStringLiteral(":/icons/%1.svg").arg(appId))));
}
