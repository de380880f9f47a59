#pragma once

// Installs what screen readers are given for the window's own controls (see
// Accessibility.cpp): the program's entry does it once, before it builds the
// window. Installing it again changes nothing, since Qt keeps each factory once.
void installAccessibility();
