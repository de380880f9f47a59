#pragma once

#include <QFontMetrics>
#include <QString>

// The text with a zero-width space between the characters of every run
// without a space that is wider than width in the given font, so that a
// word-wrapping label may break such a run (a long file name) anywhere
// instead of letting it run past its edge; a run that would then take more
// than lines lines is cut short in its middle (with an ellipsis), so its
// start and its end show. Shorter runs are left as they are.
[[nodiscard]] QString withBreakableRuns(const QString& text, const QFontMetrics& metrics, int width,
                                        int lines);
