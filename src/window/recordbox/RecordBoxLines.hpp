#pragma once

#include "registry/LineList.hpp"
#include "window/recordbox/RecordBoxIndex.hpp"
#include "window/recordbox/TextBoxLines.hpp"

// The record box's lines for one step of the program, as TextBoxLines gives them:
// it tells the box's line index about each edit as it is made, and finds
// records through the index. Line i is block i of the document, and the end
// of the text is its last block.
class RecordBoxLines final : public registry::LineList {
public:
    RecordBoxLines(QPlainTextEdit& box, RecordBoxIndex& index);

    [[nodiscard]] qsizetype count() const override;
    [[nodiscard]] QString line(qsizetype index) const override;
    void replace(qsizetype index, const QString& text) override;
    void append(const QString& text) override;
    void remove(qsizetype index) override;

    // Through the index's header keys.
    [[nodiscard]] qsizetype findLastStartingWith(QStringView header) const override;

private:
    // Runs an edit of the lines that starts in block `first`, and reports it.
    template <typename Edit> void edit(qsizetype first, Edit&& change);

    QTextDocument& document_;
    RecordBoxIndex& index_;
    // Declared before the lines, so the step ends only once the lines' edit
    // block has closed and the document has made its own report of the step.
    RecordBoxIndex::ProgramEdits edits_;
    TextBoxLines lines_;
};
