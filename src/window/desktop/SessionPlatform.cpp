/*
 * Works out a plugin order from the session's environment in a pure function, then passes it to Qt
 * through QT_QPA_PLATFORM.
 */
#include "window/desktop/SessionPlatform.hpp"

#include <QList>
#include <QtGlobal>

QByteArray preferredPlatform(const QByteArray& sessionType, const QByteArray& currentDesktops,
                             const QByteArray& chosenPlatform) {
    // The desktop list is compared by whole entries, case-sensitively: "ubuntu:GNOME" matches,
    // "GNOME-Classic" alone does not.
    if (!chosenPlatform.isEmpty() || sessionType != "wayland" ||
        !currentDesktops.split(':').contains("GNOME")) {
        return {};
    }
    // Wayland still, where the session has no XWayland.
    return "xcb;wayland";
}

void choosePlatformForSession() {
    const QByteArray platform = preferredPlatform(
        qgetenv("XDG_SESSION_TYPE"), qgetenv("XDG_CURRENT_DESKTOP"), qgetenv("QT_QPA_PLATFORM"));
    if (!platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", platform);
    }
}
