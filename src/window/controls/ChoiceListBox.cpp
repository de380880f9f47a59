#include "window/controls/ChoiceListBox.hpp"

#include "registry/Errors.hpp"
#include "window/controls/ScreenFit.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <utility>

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
    // The strip that keepFrameLinesWhole() leaves inside the frame is the entries' colour.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    verticalScrollBar()->parentWidget()->installEventFilter(this);
    // Scrolled per entry, the scroll bar's value is the row at the top of the view.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ChoiceListBox::highlightEntryInView);
}

void ChoiceListBox::fill(std::span<const QStringView> entries, const QString& blankEntryName) {
    const QScopedValueRollback filling(filling_, true);
    clickPending_ = false;
    clear();
    for (const QStringView entry : entries) {
        addItem(entry.toString());
    }
    if (QListWidgetItem* const blank = item(0)) {
        blank->setData(Qt::AccessibleTextRole, blankEntryName);
        // Highlighted but not selected, as focus arriving in the list would
        // leave it: the same keys then always do the same thing.
        selectionModel()->setCurrentIndex(indexFromItem(blank), QItemSelectionModel::NoUpdate);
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

QRect ChoiceListBox::visualRect(const QModelIndex& index) const {
    QRect rect = QListWidget::visualRect(index);
    // The view sits inside the list's frame, so an entry just above or below it
    // would still overlap the frame; it is pushed off by the frame's width.
    const QRect view = viewport()->geometry();
    if (rect.bottom() < 0) {
        rect.translate(0, -view.top());
    } else if (rect.top() >= view.height()) {
        rect.translate(0, height() - view.bottom() - 1);
    }
    return rect;
}

void ChoiceListBox::highlightEntryInView(int topRow) {
    if (filling_) {
        return;
    }
    const QModelIndex inView = model()->index(topRow, 0);
    if (inView.isValid() && inView != currentIndex()) {
        // As an arrow key moves the highlight.
        setCurrentIndex(inView);
    }
}

void ChoiceListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (hasFocus()) {
        QListWidget::currentChanged(current, previous);
        return;
    }
    // Qt 6.4 workaround (no report: with Orca 43, QListView::currentChanged
    // tells the screen reader that the new current entry has the focus
    // whether or not the list has it): filled while hidden, the list would
    // take the screen reader away from the control that has the focus.
    // Without the focus the change is only the view's; the cue tells the
    // entry once the list gets the focus.
    QAbstractItemView::currentChanged( // NOLINT(bugprone-parent-virtual-call)
        current, previous);
}

void ChoiceListBox::beginClick(const QMouseEvent& press) {
    clickPending_ = press.button() == Qt::LeftButton && press.buttons() == Qt::LeftButton;
    pressedEntry_ = indexAt(press.position().toPoint());
    pressPosition_ = press.position().toPoint();
}

void ChoiceListBox::mousePressEvent(QMouseEvent* event) {
    // The list's own press handling would select the entry at once, with any
    // button, and start a drag selection; a choice waits for the release.
    beginClick(*event);
    event->accept();
}

void ChoiceListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a click of its own.
    beginClick(*event);
    event->accept();
}

void ChoiceListBox::mouseMoveEvent(QMouseEvent* event) {
    // A drag is not a click, and the list must not scroll under it.
    if (clickPending_ && (event->position().toPoint() - pressPosition_).manhattanLength() >=
                             QApplication::startDragDistance()) {
        clickPending_ = false;
    }
    event->accept();
}

void ChoiceListBox::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool wasPending = std::exchange(clickPending_, false);
    if (!wasPending || event->button() != Qt::LeftButton || !pressedEntry_.isValid()) {
        return;
    }
    const QModelIndex released = indexAt(event->position().toPoint());
    if (released == pressedEntry_) {
        chooseClicked(released, event->modifiers());
    }
}

void ChoiceListBox::chooseClicked(const QModelIndex& entry, Qt::KeyboardModifiers modifiers) {
    // Ctrl+click toggles the entry, as a list's click does: on the selected
    // entry it leaves nothing selected, which the window hears as a choice too.
    const bool deselect =
        modifiers.testFlag(Qt::ControlModifier) && selectionModel()->isSelected(entry);
    selectionModel()->setCurrentIndex(entry, deselect ? QItemSelectionModel::Deselect
                                                      : QItemSelectionModel::ClearAndSelect);
    Q_EMIT chosenByUser();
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
    // What is on screen is what is chosen.
    scrollTo(highlighted);
    selectionModel()->select(highlighted, QItemSelectionModel::ClearAndSelect);
    Q_EMIT chosenByUser();
}

void ChoiceListBox::showEvent(QShowEvent* event) {
    keepFrameLinesWhole();
    QListWidget::showEvent(event);
}

void ChoiceListBox::keepFrameLinesWhole() {
    // The entry and the scroll bar are kept off the frame by a strip of the
    // entries' colour.
    const int strip = frameStrip(devicePixelRatioF());
    setViewportMargins(strip, strip, strip, strip);
    QWidget* const scrollBarBox = verticalScrollBar()->parentWidget();
    scrollBarBox->setGeometry(scrollBarBox->geometry());
}

bool ChoiceListBox::eventFilter(QObject* watched, QEvent* event) {
    // The list lays its scroll bar out afresh whenever it likes, right against
    // the frame; it is moved off the frame every time.
    QWidget* const scrollBarBox = verticalScrollBar()->parentWidget();
    if (watched == scrollBarBox &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const int strip = frameStrip(devicePixelRatioF());
        const QRect inFrame = contentsRect().adjusted(strip, strip, -strip, -strip);
        const QRect wanted = scrollBarBox->geometry().intersected(inFrame);
        if (strip != 0 && wanted != scrollBarBox->geometry()) {
            scrollBarBox->setGeometry(wanted);
        }
    }
    return QListWidget::eventFilter(watched, event);
}

void ChoiceListBox::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    doItemsLayout();
}
