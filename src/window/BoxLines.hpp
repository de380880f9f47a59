#pragma once

#include "registry/LineList.hpp"

#include <QTextCursor>

class QPlainTextEdit;
class QTextBlock;

// The lines of a text box, edited block by block in place so that one change
// costs the same on a register of a million lines as on one of ten. Each block
// of the document is one line; an empty last block is the break that ends the
// line before it.
//
// Every edit made through one BoxLines is one undo step: Ctrl+Z in the box takes
// back a whole step of the program (a record reopened, a toy added, the two
// lines of an answer), never half of one, and never together with what the
// user typed before or after it.
class BoxLines final : public registry::LineList {
public:
    explicit BoxLines(QPlainTextEdit& box);
    ~BoxLines() override;
    BoxLines(const BoxLines&) = delete;
    BoxLines& operator=(const BoxLines&) = delete;

    [[nodiscard]] qsizetype count() const override;
    [[nodiscard]] QString line(qsizetype index) const override;
    void replace(qsizetype index, const QString& text) override;
    void append(const QString& text) override;
    void remove(qsizetype index) override;

    [[nodiscard]] qsizetype
    findLast(const std::function<bool(QStringView)>& matches) const override;
    void forEachLine(const std::function<void(QStringView)>& visit) const override;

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
