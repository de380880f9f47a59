#pragma once

// Installs, once, what screen readers are given for the window's own
// controls (see Accessibility.cpp). Safe to call for every window.
void installAccessibility();
