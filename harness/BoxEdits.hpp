#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <span>

class QPlainTextEdit;
class QWidget;
class RecordBoxIndex;

// Edits of the record box of every kind that a user or the program makes, each
// chosen and shaped by bytes: the fuzz target takes them from its input, the
// tests from a seeded generator. Between edits, what is worked out from the
// box's line index can be held against the plain walk over its lines.
namespace harness {

// Fills the box with text as a load of the window does, the load's progress
// shown over window once due (window/recordbox/RecordBoxFill.hpp).
void fillAsALoad(
    QPlainTextEdit& box, QStringView text, QWidget& window,
    const std::function<bool()>& stopRequested = [] { return false; });

// Bytes taken one at a time; zeros once they run out.
class ByteSource {
public:
    explicit ByteSource(std::span<const std::uint8_t> bytes)
        : bytes_(bytes) {}

    [[nodiscard]] bool empty() const { return at_ >= bytes_.size(); }
    std::uint8_t byte() { return empty() ? 0 : bytes_[at_++]; }
    // A number from 0 to bound - 1 (bound > 0), from one or two bytes.
    int below(int bound);

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// The kinds of edit, each one way the box's text changes.
enum class Kind : std::uint8_t {
    Insert,      // text inserted through a cursor, line breaks and all
    Delete,      // a range removed, across line breaks
    Type,        // keys typed at the caret: letters, Enter, Backspace, Delete
    TypeOver,    // a selection typed over
    Paste,       // several lines pasted from the clipboard
    PasteMany,   // a paste of more lines than the box held
    ProgramStep, // Add, a number entered or a toy picked, as the window does them
    Undo,
    Redo,
    Load,      // the whole text replaced, as a load does
    ClearAll,  // the box emptied as the window's start does
    kindCount, // not a kind
};

// One edit drawn from source, applied to box; window is the progress dialog's
// owner for loads. Returns what it did, for a failure's message.
QString applyEdit(QPlainTextEdit& box, RecordBoxIndex& toys, QWidget& window, ByteSource& source);

// The same, of the kind given.
QString applyEdit(Kind kind, QPlainTextEdit& box, RecordBoxIndex& toys, QWidget& window,
                  ByteSource& source);

// Empty when each question's answer from the box's line index equals the plain
// walk's over the box's lines, and the record each of a few numbers reopens,
// found through the index, is the one the plain search finds; else what
// differs first.
[[nodiscard]] QString keptDiffers(QPlainTextEdit& box, RecordBoxIndex& index);

} // namespace harness
