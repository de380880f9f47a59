#pragma once

#include "ChoiceListBox.hpp"
#include "Dialogs.hpp"
#include "Unit1.hpp"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <memory>

// A real, shown TForm1 driven the way a user drives it.
class WindowDriver {
public:
    WindowDriver();
    ~WindowDriver();
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    TForm1& form() { return *form_; }
    RecordingDialogs& dialogs() { return dialogs_; }

    void click(QPushButton* button);
    void type(const QString& text);
    // Presses and releases Enter (main or keypad) in Edit1.
    void enter(Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool keypad = false);
    // Clicks entry `row` of the choice list with the mouse, scrolling it into view first.
    void pick(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void pressKeyInList(Qt::Key key);

    // The record box as CR LF text, and the result box likewise.
    [[nodiscard]] QString records() const;
    [[nodiscard]] QString results() const;
    void setRecords(const QString& crlfText);

    [[nodiscard]] QString prompt() const { return form_->Label1->text(); }
    // Names of the visible controls besides Label1, in the form's order.
    [[nodiscard]] QStringList shownControls() const;
    [[nodiscard]] QStringList choices() const;

    // The add-mode walk: Add, the number, Enter, then each toy row picked.
    void addRecord(const QString& number, std::initializer_list<int> toyRows);

private:
    RecordingDialogs dialogs_;
    std::unique_ptr<TForm1> form_;
};

// Rows of the choice list by the fixed lists' order.
namespace Row {
inline constexpr int blank = 0;
inline constexpr int kubiky = 1;
inline constexpr int konstructor = 2;
inline constexpr int kukly = 3;
inline constexpr int mashinky = 4;
inline constexpr int lego = 5;
inline constexpr int piramidy = 6;
inline constexpr int velosiped = 7;
inline constexpr int save = 1;
inline constexpr int load = 2;
inline constexpr int fullList = 1;
inline constexpr int presentInAll = 2;
inline constexpr int presentInNone = 3;
} // namespace Row
