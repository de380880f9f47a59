#pragma once

#include "registry/LineIndex.hpp"
#include "registry/ToyQueries.hpp"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

class QPlainTextEdit;
class QTextBlock;
class QTextDocument;

// What each line (block) of the record box holds, kept in step with its
// document through every change the document reports: typing, paste, undo
// and redo, a load, and the program's own steps. The questions are answered
// from it, and records are found by it, without reading the register again.
//
// A change is read again line by line where it happened. A change that spans
// much of the register (a paste of many lines, the undo of a record moved
// from the top) is read in one copy of the whole text instead, which is
// cheaper there; that waits until the event loop runs again, or until the
// lines are asked for, so that a large text being put in and the copy need
// not both be held. A load's lines are read from the loaded text itself.
class RecordBoxIndex final : public QObject {
public:
    // Lives as long as the box, whose child it is. It follows the box's
    // document: one that a long load put in its place is read afresh.
    explicit RecordBoxIndex(QPlainTextEdit& box);

    // The questions' view of the register as the box holds it now.
    [[nodiscard]] registry::ToyPresence presence();

    // The last line that begins with prefix, when prefix is a record header
    // (else nothing): only lines with the header's key are read. -1 when none.
    [[nodiscard]] std::optional<qsizetype> lastStartingWith(QStringView prefix);

    // Reads whatever a large change left to be read.
    void catchUp();

    // The box has just been given this text (lines separated by U+2029), as a load
    // gives it: its lines are read from the text, which is at hand, instead of
    // from a copy of the document's.
    void readFrom(QStringView rawText);

    // A step of the program, during which the document's own report of its
    // changes is set aside: the step reports each edit as it makes it (see
    // RecordLines), more exactly than the document's one report of the whole
    // step, which spans everything between its first and last edit.
    class Step {
    public:
        explicit Step(RecordBoxIndex& index);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        RecordBoxIndex& index_;
    };

    // During a step: an edit starting in block `first` has been made, and the
    // document had blocksBefore blocks before it.
    void edited(int first, int blocksBefore) noexcept;
    // During a step: block `line` now holds text, and no block came or went.
    void replaced(int line, QStringView text) noexcept;

private:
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
    registry::LineIndex lines_;
    int openSteps_ = 0;
    bool stale_ = false;
    QTimer catchUpTimer_;
};
