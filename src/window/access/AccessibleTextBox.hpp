#pragma once

#include "window/access/AccessibleTextControl.hpp"
#include "window/access/ShownBlocks.hpp"

#include <memory>

class QPlainTextEdit;
class QTextDocument;

namespace accessible_text {

// A document seen as paragraphs, one a block, each laid out on the lines it
// is shown on: every query looks at the block it needs alone.
class DocumentParagraphs final : public Paragraphs {
public:
    explicit DocumentParagraphs(const QTextDocument& document)
        : document_(document) {}

    [[nodiscard]] int length() const override;
    [[nodiscard]] Paragraph paragraphAt(int offset, bool withLines) const override;
    [[nodiscard]] QString text(Range range) const override;

private:
    const QTextDocument& document_;
};

} // namespace accessible_text

// What a screen reader reads and edits of a multi-line text box, as Qt's own
// plain text edit interface offers it, but with text queries that answer at
// every offset and look at one block at a time however long the text is (see
// AccessibleTextItems.hpp), its text as it is held (line breaks as "\n",
// nothing else changed), and what TextControl gives. Every query
// answers in time however long the text is: a stretch of text is given at
// most accessible_text::longestPiece characters at a time, and only the
// characters on screen have a place (the others an empty one), so that no
// query lays out a line that is not shown.
class AccessibleTextBox final : public accessible_text::TextControl {
public:
    explicit AccessibleTextBox(QPlainTextEdit* box);
    ~AccessibleTextBox() override;
    AccessibleTextBox(const AccessibleTextBox&) = delete;
    AccessibleTextBox& operator=(const AccessibleTextBox&) = delete;
    using QAccessibleWidget::text;

    [[nodiscard]] QAccessible::State state() const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    [[nodiscard]] int selectionCount() const override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    [[nodiscard]] int cursorPosition() const override;
    void setCursorPosition(int position) override;
    [[nodiscard]] QString text(int startOffset, int endOffset) const override;
    [[nodiscard]] int characterCount() const override;
    [[nodiscard]] QRect characterRect(int offset) const override;
    [[nodiscard]] int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

protected:
    [[nodiscard]] std::unique_ptr<accessible_text::Paragraphs> paragraphs() const override;
    [[nodiscard]] bool readOnly() const override;

private:
    [[nodiscard]] QPlainTextEdit& box() const;
    [[nodiscard]] QTextDocument& document() const;
    void placeCursor(int anchor, int position);

    std::unique_ptr<ShownBlocks> shown_;
};
