#pragma once

#include <QListWidget>
#include <QStringView>
#include <span>

// The choice list: one entry high, filled from a fixed list, and reporting each
// choice a user makes exactly once. The entry in view is always the highlighted
// (current) one: the arrow keys, Home, End, Page Up/Down, typing, the wheel and
// the scroll bar all move both together, and choose nothing. Enter or Space
// chooses the entry in view; so does a left-button press and release on it with
// no drag between. Other buttons, a drag, a release elsewhere, filling the list,
// focus arriving in it or Qt's current row moving on its own choose nothing.
class ChoiceListBox final : public QListWidget {
    Q_OBJECT

public:
    explicit ChoiceListBox(QWidget* parent = nullptr);

    // Empties the list (no entry selected), then adds every entry in order and
    // shows the first one, highlighted. The blank first entry is read to a
    // screen reader as blankEntryName, after what choosing it does.
    void fill(std::span<const QStringView> entries, const QString& blankEntryName);

    // The selected entry's index, -1 when none is selected, whatever the current row is.
    [[nodiscard]] qsizetype selectedIndex() const;

    // Throws registry::Error "List index out of bounds (i)" when there is no entry i.
    [[nodiscard]] QString entryText(qsizetype index) const;

    // The entries out of view lie wholly outside the list, frame included, so
    // that a screen reader is told only the entry in view is showing.
    [[nodiscard]] QRect visualRect(const QModelIndex& index) const override;

Q_SIGNALS:
    // A left click on an entry (also the selected one), or Enter or Space on the
    // entry in view.
    void chosenByUser();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void beginClick(const QMouseEvent& press);
    void chooseClicked(const QModelIndex& entry, Qt::KeyboardModifiers modifiers);
    void chooseHighlighted();
    // The wheel or the scroll bar moved the view: the entry now in view becomes current.
    void highlightEntryInView(int topRow);
    void keepFrameLinesWhole();

    bool filling_ = false;
    // A left press on an entry that may still become a click.
    bool clickPending_ = false;
    QPersistentModelIndex pressedEntry_;
    QPoint pressPosition_;
};
