#pragma once

#include <QLineEdit>
#include <QSet>

// Modifier keys held during a key event.
enum class ShiftKey : unsigned char { Shift = 1, Alt = 2, Ctrl = 4 };
using TShiftState = unsigned char;

inline constexpr quint16 VK_RETURN = 13;

// Virtual-key code of a Qt key: Enter is 13, letters and digits their upper-case
// ASCII code, a few editing keys their usual codes, anything else 0.
[[nodiscard]] quint16 virtualKeyOf(int qtKey) noexcept;
[[nodiscard]] TShiftState shiftStateOf(Qt::KeyboardModifiers modifiers) noexcept;

// A line edit that reports the release of every key that was pressed in it: a
// release whose press went elsewhere (the Enter that closed a message box, or
// clicked the button that brought the field back) is not a keystroke in the
// field. Auto-repeats are not reported. The plain QLineEdit accepts Enter's
// release, so no parent ever sees it.
class EntryField final : public QLineEdit {
    Q_OBJECT

public:
    explicit EntryField(QWidget* parent = nullptr);

Q_SIGNALS:
    void keyReleased(quint16 key, TShiftState shift);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Keys pressed while the field had the focus and not yet released.
    QSet<int> keysPressedHere_;
};
