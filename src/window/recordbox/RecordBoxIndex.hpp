#pragma once

#include "registry/LineFactsIndex.hpp"
#include "registry/ToyQueries.hpp"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QPlainTextEdit;
class QTextBlock;
class QTextDocument;

// What each line (block) of the record box holds, kept in step with its
// document through every change: typing, paste, undo and redo, a load, and
// the program's own steps. The questions are answered from it, and records
// are found by it, without reading the register again.
//
// It is fed four ways, each for changes the others cannot read cheaply:
// - the document's report of each change (contentsChange), for what the user
//   does: typing, paste, undo and redo. A change is read again line by line
//   where it happened; one that spans much of the register (a paste of many
//   lines, the undo of a record moved from the top) is left to catchUp().
// - the program's steps report each edit as they make it (ProgramEdits, edited(),
//   replaced()): the document reports a step only once, as one change from
//   its first edit to its last, which for a record reopened from the top is
//   the whole register.
// - readFrom(), after a load: the lines are read from the loaded text, which
//   is at hand, so the first reopening or answer after a load does not wait
//   for a copy of the document's text, nor hold the register twice.
// - catchUp(), for everything else (a change too large to read line by line,
//   a document put in the box's place, a failure): the whole text again, in
//   one copy of it, once the event loop runs again or when the lines are
//   asked for, so that a large text being put in and the copy need not both
//   be held.
class RecordBoxIndex final : public QObject {
public:
    // Lives as long as the box, whose child it is. It follows the box's
    // document: one that a long load put in its place is read afresh.
    explicit RecordBoxIndex(QPlainTextEdit& box);

    // The questions' view of the register as the box holds it now.
    [[nodiscard]] registry::ToyPresence presence();

    // The last line that begins with header (a recordHeader()): only lines
    // with the header's key are read. -1 when none.
    [[nodiscard]] qsizetype lastStartingWith(QStringView header);

    // The box has just been given this text (lines separated by U+2029), as a load
    // gives it: its lines are read from the text, which is at hand, instead of
    // from a copy of the document's.
    void readFrom(QStringView rawText);

    // While it lives, the program edits the box in one of its steps, and the
    // document's own report of its changes is set aside: the step reports each
    // edit as it makes it (see RecordBoxLines), more exactly than the
    // document's one report of the whole step, which spans everything between
    // its first and last edit.
    class ProgramEdits {
    public:
        explicit ProgramEdits(RecordBoxIndex& index);
        ~ProgramEdits();
        ProgramEdits(const ProgramEdits&) = delete;
        ProgramEdits& operator=(const ProgramEdits&) = delete;

    private:
        RecordBoxIndex& index_;
    };

    // During a step: an edit starting in block `first` has been made, and the
    // document had blocksBefore blocks before it.
    void edited(int first, int blocksBefore) noexcept;
    // During a step: block `line` now holds text, and no block came or went.
    void replaced(int line, QStringView text) noexcept;

private:
    // Reads whatever a large change left to be read.
    void catchUp();
    [[nodiscard]] qsizetype lineCount() const;
    void documentChanged(int position, int charsRemoved, int charsAdded) noexcept;
    void readChange(int position, int charsRemoved, int charsAdded);
    void readEdit(int first, int blocksBefore);
    // The count blocks from first (number firstNumber) on stand where
    // `replaced` of the kept lines stood; reads them unless that is past the
    // kept lines.
    void readBlocks(const QTextBlock& first, int firstNumber, int count, qsizetype replaced);
    void readEverythingLater();

    // Watches the box's document, after the one watched until now if the box
    // has another; the document as watched then.
    QTextDocument& follow();

    QPlainTextEdit& box_;
    QPointer<QTextDocument> watched_;
    registry::LineFactsIndex lines_;
    int openSteps_ = 0;
    bool stale_ = false;
    QTimer catchUpTimer_;
};
