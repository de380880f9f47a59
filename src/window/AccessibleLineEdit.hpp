#pragma once

#include "AccessibleTextItems.hpp"

#include <QAccessibleEditableTextInterface>
#include <QAccessibleWidget>

class QLineEdit;

// What a screen reader reads and edits of a one-line entry field, as Qt's own
// line edit interface offers it, but with text queries that answer at every
// offset (see AccessibleTextItems.hpp), one attribute run over the whole text
// (Orca builds the text it speaks from the runs), and no edit of a field that
// is not shown.
class AccessibleLineEdit final : public QAccessibleWidget,
                                 public accessible_text::TextItemQueries,
                                 public QAccessibleEditableTextInterface {
public:
    explicit AccessibleLineEdit(QLineEdit* field);

    void* interface_cast(QAccessible::InterfaceType type) override;
    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString& text) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    [[nodiscard]] int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    [[nodiscard]] int cursorPosition() const override;
    void setCursorPosition(int position) override;
    [[nodiscard]] QString text(int startOffset, int endOffset) const override;
    [[nodiscard]] int characterCount() const override;
    [[nodiscard]] QRect characterRect(int offset) const override;
    [[nodiscard]] int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

protected:
    [[nodiscard]] std::unique_ptr<accessible_text::Paragraphs> paragraphs() const override;

private:
    [[nodiscard]] QLineEdit& field() const;
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] bool editable() const;
};
