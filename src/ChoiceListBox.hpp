#pragma once

#include <QListWidget>
#include <QStringView>
#include <span>

// The choice list: one entry high, filled from a fixed list, and reporting each
// choice a user makes exactly once. A mouse click chooses the entry clicked;
// the keyboard moves the highlight (arrows, Home, End, Page Up/Down, typing)
// and Enter or Space chooses the highlighted entry. Filling the list, focus
// arriving in it or Qt's current row moving on its own choose nothing.
class ChoiceListBox final : public QListWidget {
    Q_OBJECT

public:
    explicit ChoiceListBox(QWidget* parent = nullptr);

    // Empties the list (no entry selected), then adds every entry in order and
    // shows the first one. The blank first entry is read to a screen reader as
    // blankEntryName, after what choosing it does.
    void fill(std::span<const QStringView> entries, const QString& blankEntryName);

    // The selected entry's index, -1 when none is selected, whatever the current row is.
    [[nodiscard]] qsizetype selectedIndex() const;

    // Throws registry::Error "List index out of bounds (i)" when there is no entry i.
    [[nodiscard]] QString entryText(qsizetype index) const;

Q_SIGNALS:
    // A mouse click on an entry (also the selected one), a selection changed by the mouse,
    // or Enter or Space on the highlighted entry.
    void chosenByUser();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void beginMouseGesture(const QPoint& position);
    void chooseHighlighted();

    bool mouseGestureActive_ = false;
    int pressedRow_ = -1;
    qsizetype selectionBeforeGesture_ = -1;
};
