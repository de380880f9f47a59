#pragma once

// Ties the running program to its menu entry: desktop shells match a window
// to its launcher by the desktop file name (the app id on Wayland) or by
// the X window class (the entry's StartupWMClass), and show the entry's
// name and icon for it. Call after the application object is made.
void applyDesktopIdentity();
