#include "ChoiceListBox.hpp"

#include "registry/Errors.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

// Makes every entry exactly as high as the view, so one entry shows at a time.
class OneEntryHighDelegate final : public QStyledItemDelegate {
public:
    explicit OneEntryHighDelegate(QAbstractItemView& view)
        : QStyledItemDelegate(&view)
        , view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(view_.viewport()->height());
        return size;
    }

private:
    QAbstractItemView& view_;
};

} // namespace

ChoiceListBox::ChoiceListBox(QWidget* parent)
    : QListWidget(parent) {
    setItemDelegate(new OneEntryHighDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
}

void ChoiceListBox::fill(std::span<const QStringView> entries, const QString& blankEntryName) {
    clear();
    for (const QStringView entry : entries) {
        addItem(entry.toString());
    }
    if (QListWidgetItem* const blank = item(0)) {
        blank->setData(Qt::AccessibleTextRole, blankEntryName);
    }
    // The list keeps its scroll position through clear(); the entry in view
    // would then not be the highlighted one.
    scrollToTop();
}

qsizetype ChoiceListBox::selectedIndex() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString ChoiceListBox::entryText(qsizetype index) const {
    if (index < 0 || index >= count()) {
        throw registry::listIndexError(index);
    }
    return item(static_cast<int>(index))->text();
}

void ChoiceListBox::beginMouseGesture(const QPoint& position) {
    mouseGestureActive_ = true;
    pressedRow_ = indexAt(position).row();
    selectionBeforeGesture_ = selectedIndex();
}

void ChoiceListBox::mousePressEvent(QMouseEvent* event) {
    beginMouseGesture(event->position().toPoint());
    QListWidget::mousePressEvent(event);
}

void ChoiceListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a click of its own.
    beginMouseGesture(event->position().toPoint());
    QListWidget::mouseDoubleClickEvent(event);
}

void ChoiceListBox::mouseReleaseEvent(QMouseEvent* event) {
    // The list finishes the gesture first: Ctrl+click deselects only on release.
    QListWidget::mouseReleaseEvent(event);
    if (!mouseGestureActive_) {
        return;
    }
    mouseGestureActive_ = false;
    const int releasedRow = indexAt(event->position().toPoint()).row();
    const bool clickedEntry =
        event->button() == Qt::LeftButton && pressedRow_ >= 0 && pressedRow_ == releasedRow;
    if (clickedEntry || selectedIndex() != selectionBeforeGesture_) {
        Q_EMIT chosenByUser();
    }
}

void ChoiceListBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Holding the key down chooses once.
        if (!event->isAutoRepeat()) {
            chooseHighlighted();
        }
        event->accept();
        return;
    default:
        // Moving through the list is looking, not choosing.
        QListWidget::keyPressEvent(event);
        return;
    }
}

void ChoiceListBox::chooseHighlighted() {
    const QModelIndex highlighted = currentIndex();
    if (!highlighted.isValid()) {
        return;
    }
    selectionModel()->select(highlighted, QItemSelectionModel::ClearAndSelect);
    Q_EMIT chosenByUser();
}

void ChoiceListBox::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    doItemsLayout();
}
