/*
 * Focus arriving in the list starts a zero-length timer, whose report writes the prompt into the
 * highlighted entry's model data and then sends a focus event for that entry. The entry's index is
 * kept, so that the prompt can be taken off again.
 */
#include "window/access/ChoiceListFocusCue.hpp"

#include <QAbstractItemView>
#include <QAccessible>
#include <QEvent>
#include <QLabel>

ChoiceListFocusCue::ChoiceListFocusCue(QAbstractItemView& list, const QLabel& prompt)
    : QObject(&list)
    , list_(list)
    , prompt_(prompt) {
    list.installEventFilter(this);
    afterFocus_.setSingleShot(true);
    afterFocus_.setInterval(0);
    connect(&afterFocus_, &QTimer::timeout, this, &ChoiceListFocusCue::reportHighlightedEntry);
}

bool ChoiceListFocusCue::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &list_) {
        if (event->type() == QEvent::FocusIn) {
            // Once the list has handled the focus: it makes an entry current only then.
            afterFocus_.start();
        } else if (event->type() == QEvent::FocusOut) {
            forgetPrompt();
        }
    }
    return QObject::eventFilter(watched, event);
}

void ChoiceListFocusCue::reportHighlightedEntry() {
    const QModelIndex highlighted = list_.currentIndex();
    // The timer fires from the event loop, by when the focus may have left again or the list may
    // be empty.
    if (!list_.hasFocus() || !highlighted.isValid()) {
        return;
    }
    forgetPrompt();
    // Set before the event goes out, so that the description is already there when the screen
    // reader asks.
    list_.model()->setData(highlighted, prompt_.text(), Qt::AccessibleDescriptionRole);
    described_ = highlighted;
    // Moving on from the entry leaves the prompt behind.
    connect(list_.selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ChoiceListFocusCue::forgetPrompt, Qt::UniqueConnection);
    QAccessibleEvent focus(&list_, QAccessible::Focus);
    focus.setChild(highlighted.row());
    QAccessible::updateAccessibility(&focus);
}

void ChoiceListFocusCue::forgetPrompt() {
    // The persistent index turns invalid when its entry is removed, and nothing is left to clear.
    if (described_.isValid()) {
        list_.model()->setData(described_, QVariant(), Qt::AccessibleDescriptionRole);
    }
    described_ = QPersistentModelIndex();
}
