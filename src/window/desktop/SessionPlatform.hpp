#pragma once

#include <QByteArray>

// The Qt platform plugins to try, in order, for a desktop session, or nothing
// to leave the choice to Qt. GNOME on Wayland gets X11 (XWayland) first.
// Qt 6.4 workaround (no report: on GNOME 43 with Wayland, Qt's dialogs opened
// under their window's bottom edge, in a frame Qt draws itself, with minimise
// and maximise buttons on a message box and its title clipped; GNOME centres
// dialogs over their window only for X11 windows, which it frames itself).
// A platform the user chose is kept.
QByteArray preferredPlatform(const QByteArray& sessionType, const QByteArray& currentDesktops,
                             const QByteArray& chosenPlatform);

// Applies preferredPlatform to this process (XDG_SESSION_TYPE,
// XDG_CURRENT_DESKTOP, QT_QPA_PLATFORM). Call before the application object
// is made; a -platform argument still comes first.
void choosePlatformForSession();
