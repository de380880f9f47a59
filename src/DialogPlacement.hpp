#pragma once

class QDialog;
class QWidget;

// Makes dialog a dialog of owner's window for the window system before it is
// shown: a window-modal transient of that window with a dialog's decorations
// (a title and a close button, no minimise or maximise). Window managers and
// compositors open such a dialog centred over its window; one that is not
// tied to its window is placed like a window of its own (GNOME on Wayland put
// it under the window's bottom edge).
void placeOverWindow(QDialog& dialog, QWidget& owner);
