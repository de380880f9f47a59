#pragma once

#include "window/StepProgress.hpp"

#include <QStringView>
#include <chrono>
#include <functional>

class QPlainTextEdit;
class QTextDocument;

// A text longer than this goes into the record box in pieces of at most this
// many UTF-16 units.
inline constexpr qsizetype recordBoxFillPiece = qsizetype{1} << 14;
// ... and a text of at most this many units goes in at once: it takes less
// than the delay before the progress would show.
inline constexpr qsizetype recordBoxFillInOnePiece = qsizetype{4} << 20;
// How long a fill runs before it shows its progress.
inline constexpr std::chrono::milliseconds recordBoxFillProgressDelay = stepProgressDelay;
// How often at most the progress moves on.
inline constexpr std::chrono::milliseconds recordBoxFillProgressStep{250};

// Replaces the box's text with rawText (lines separated by U+2029), as
// QPlainTextEdit::setPlainText does; the undo history starts afresh. A long text
// goes into a new document, piece by piece, while the box's own document is kept
// aside: the window stays painted meanwhile (its steps are held off by the
// caller), and a fill still running after the delay shows its progress in the
// step's dialog, with a Cancel button (a load's: the read before the fill, from
// its own start). Cancel, Escape or closing the dialog, or stopRequested()
// turning true, stops the fill: the box gets its own document back, as it was
// (text, undo history, caret), and StepStopped is thrown.
void fillRecordBox(QPlainTextEdit& box, QStringView rawText, StepProgress& progress,
                   const std::function<bool()>& stopRequested);

// Whether the document holds rawText (lines separated by U+2029), compared
// block by block, without a copy of the whole text.
[[nodiscard]] bool documentHolds(const QTextDocument& document, QStringView rawText);
