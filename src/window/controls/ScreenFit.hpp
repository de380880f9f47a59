#pragma once

#include <QPoint>
#include <QRect>

// Where the window goes on a screen, and how its controls meet the screen's pixels.

// The window's place when its frame fits the screen's available area there,
// otherwise the nearest place where it fits (its top left corner when it is
// larger than the area).
[[nodiscard]] QPoint placeOnScreen(const QRect& frame, const QRect& available);

// At a fractional device pixel ratio a control's edge can fall between two
// device pixels, and the frame line drawn there is lost. Edges placed on a
// multiple of this many pixels stay on whole device pixels (1 when no small
// multiple does).
[[nodiscard]] int wholeDevicePixelStep(qreal devicePixelRatio);

// At a fractional device pixel ratio what a frame holds, rounded to whole
// device pixels, can cover the frame's last row or column: the strip in
// pixels (1 then, else 0) to keep between a frame and what it holds.
[[nodiscard]] int frameStrip(qreal devicePixelRatio);
