#pragma once

#include "window/access/AccessibleTextControl.hpp"

class QLineEdit;

// What a screen reader reads and edits of a one-line entry field, as Qt's own
// line edit interface offers it, but with text queries that answer at every
// offset (see AccessibleTextItems.hpp) and what TextControl gives.
class AccessibleLineEdit final : public accessible_text::TextControl {
public:
    explicit AccessibleLineEdit(QLineEdit* field);

    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString& text) override;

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
    [[nodiscard]] QLineEdit& field() const;
    [[nodiscard]] QString shownText() const;
};
