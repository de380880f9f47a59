#pragma once

#include <QString>
#include <QTextCursor>

class QPlainTextEdit;
class QTextBlock;

// The lines of a text box, edited block by block in place so that one change
// costs the same on a register of a million lines as on one of ten. Each block
// of the document is one line; an empty last block is the break that ends the
// line before it.
//
// Every edit made through one TextBoxLines is one undo step: Ctrl+Z in the box takes
// back a whole step of the program (a record reopened, a toy added, the two
// lines of an answer), never half of one, and never together with what the
// user typed before or after it.
class TextBoxLines final {
public:
    explicit TextBoxLines(QPlainTextEdit& box);
    ~TextBoxLines();
    TextBoxLines(const TextBoxLines&) = delete;
    TextBoxLines& operator=(const TextBoxLines&) = delete;

    // As registry::LineList has them: line, replace and remove throw
    // registry::Error "List index out of bounds (i)" outside 0..count()-1.
    [[nodiscard]] qsizetype count() const;
    [[nodiscard]] QString line(qsizetype index) const;
    void replace(qsizetype index, const QString& text);
    // Adds a line at the end; afterwards the text ends with a line break.
    void append(const QString& text);
    void remove(qsizetype index);

private:
    [[nodiscard]] QTextBlock blockAt(qsizetype index) const;
    // Where the caret goes once the step ends (the destructor puts it there
    // and scrolls to it, as typing there would): after the step's last edit.
    void placeCaretAfterStepAt(int position);

    QPlainTextEdit& box_;
    // Holds the document's edit block open while this object lives.
    QTextCursor undoStep_;
    int caretAfterEdit_ = -1;
};
