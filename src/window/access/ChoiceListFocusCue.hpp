#pragma once

#include <QModelIndex>
#include <QObject>
#include <QTimer>

class QAbstractItemView;
class QLabel;

// Tells a screen reader, when the choice list gets the focus, which entry it
// highlights and what the prompt asks. Qt 6.4 workaround (no report: with
// Orca 43, Qt reported the focus on the list alone, in which Orca then found
// no entry, and gave the list no "labelled by" relation): the prompt goes
// with the highlighted entry, as its description, until the highlight moves
// or the focus leaves.
class ChoiceListFocusCue final : public QObject {
    Q_OBJECT

public:
    // Lives as the list's child; the prompt must outlive it.
    ChoiceListFocusCue(QAbstractItemView& list, const QLabel& prompt);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reportHighlightedEntry();
    void forgetPrompt();

    QAbstractItemView& list_;
    const QLabel& prompt_;
    QPersistentModelIndex described_;
    // Runs the report once the list has handled the focus.
    QTimer afterFocus_;
};
