#pragma once

#include <QLineEdit>

// Modifier keys held during a key event.
enum class ShiftKey : unsigned char { Shift = 1, Alt = 2, Ctrl = 4 };
using TShiftState = unsigned char;

inline constexpr quint16 VK_RETURN = 13;

// Virtual-key code of a Qt key: Enter is 13, letters and digits their upper-case
// ASCII code, a few editing keys their usual codes, anything else 0.
[[nodiscard]] quint16 virtualKeyOf(int qtKey) noexcept;
[[nodiscard]] TShiftState shiftStateOf(Qt::KeyboardModifiers modifiers) noexcept;

// A line edit that reports every key release that is not an auto-repeat. The
// plain QLineEdit accepts Enter's release, so no parent ever sees it.
class EntryField final : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

Q_SIGNALS:
    void keyReleased(quint16 key, TShiftState shift);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
};
