#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QSet>

// The key code that Enter, main or keypad, is reported with; other keys are 0.
inline constexpr quint16 VK_RETURN = 13;

// A line edit that reports the release of every key that was pressed in it: a
// release whose press went elsewhere (the Enter that closed a message box, or
// clicked the button that brought the field back) is not a keystroke in the
// field. Auto-repeats are not reported. The plain QLineEdit accepts Enter's
// release, so no parent ever sees it.
//
// The field holds one line: of a text pasted, dropped or typed in that holds
// line breaks, only the part before the first break goes in. A text longer
// than the field can show without holding up the window is refused whole, and
// a paste or drop is measured before it goes in (the plain field would keep an
// undo record for every character of it, and take seconds to give it back).
// Ctrl+Y redoes, as Ctrl+Shift+Z does.
class EntryField final : public QLineEdit {
    Q_OBJECT

public:
    // The longest text the field takes, in UTF-16 units: laying out a line
    // costs the field about a millisecond per thousand of them, at every change.
    static constexpr int longestText = 1 << 16;

    explicit EntryField(QWidget* parent = nullptr);

Q_SIGNALS:
    // key is VK_RETURN for Enter and 0 for any other key; shift holds the modifiers.
    void keyReleased(quint16 key, Qt::KeyboardModifiers shift);
    // A text was refused for its length; the field is as it was.
    void textTooLong();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void pasteFrom(QClipboard::Mode mode);
    // Puts the first line of text in at the caret, unless the field would then
    // be too long; returns whether it went in.
    bool insertFirstLine(QString text);

    // Keys pressed while the field had the focus and not yet released.
    QSet<int> keysPressedHere_;
};
