#pragma once

#include "window/access/AccessibleTextItems.hpp"

#include <QAccessibleEditableTextInterface>
#include <QAccessibleWidget>

namespace accessible_text {

// What the accessible entry field and text box share: the text and editable
// text interfaces of one control whose text is shown all alike (one attribute
// run over the whole text: Orca builds the text it speaks from the runs), at
// most one selection, and every edit made through replaceText(), which a
// control that is not shown refuses (it would change unseen).
class TextControl : public QAccessibleWidget,
                    public TextItemQueries,
                    public QAccessibleEditableTextInterface {
public:
    explicit TextControl(QWidget* control);

    void* interface_cast(QAccessible::InterfaceType type) override;
    [[nodiscard]] QAccessible::State state() const override;

    void addSelection(int startOffset, int endOffset) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;

protected:
    [[nodiscard]] virtual bool readOnly() const = 0;
    // Whether the control takes an edit now: it is not read-only, and shown.
    [[nodiscard]] bool editable() const;
};

} // namespace accessible_text
