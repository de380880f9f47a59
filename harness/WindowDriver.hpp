#pragma once

#include "harness/RecordingDialogs.hpp"
#include "registry/FixedLists.hpp"
#include "window/Unit1.hpp"
#include "window/controls/ChoiceListBox.hpp"
#include "window/controls/EntryField.hpp"
#include "window/desktop/Dialogs.hpp"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <memory>
#include <span>

// A real, shown TForm1 with recording dialogs, driven the way a user drives it:
// for the window tests, the benchmarks and the screenshot maker. The controls
// are found by their objectName, as a user finds them by sight.
class WindowDriver {
public:
    WindowDriver();
    ~WindowDriver();
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    TForm1& form() { return *form_; }
    harness::RecordingDialogs& dialogs() { return dialogs_; }

    [[nodiscard]] QLabel* Label1() const;
    [[nodiscard]] QPushButton* Button1() const;
    [[nodiscard]] QPushButton* Button2() const;
    [[nodiscard]] QPushButton* Button3() const;
    [[nodiscard]] EntryField* Edit1() const;
    [[nodiscard]] ChoiceListBox* ListBox1() const;
    [[nodiscard]] QPlainTextEdit* Memo1() const;
    [[nodiscard]] QPlainTextEdit* Memo2() const;

    void click(QPushButton* button);
    void type(const QString& text);
    // Presses and releases Enter (main or keypad) in Edit1.
    void enter(Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool keypad = false);
    // Clicks entry `row` of the choice list with the mouse, scrolling it into view first.
    void pick(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void pressKeyInList(Qt::Key key);

    // The two halves of a pick, for timing the window's own work: the entry
    // selected as a click selects it, with nothing raised yet, then the choice
    // list's signal that a user's click raises, which runs the window's handler.
    void select(int row);
    void raiseChoice();
    // The entry field's signal that releasing Enter raises.
    void raiseEnter();

    // The record box's lines joined by CR LF, and the result box's likewise;
    // setRecords gives the box such a text as a paste would.
    [[nodiscard]] QString records() const;
    [[nodiscard]] QString results() const;
    void setRecords(const QString& crlfText);

    [[nodiscard]] QString prompt() const { return Label1()->text(); }
    // Names of the visible controls besides Label1, in the form's order.
    [[nodiscard]] QStringList shownControls() const;
    [[nodiscard]] QStringList choices() const;
    // Empty when no box was shown; else every box shown, one a line.
    [[nodiscard]] QString messages() const;

    // The add-mode walk: Add, the number, Enter, then each toy row picked.
    void addRecord(const QString& number, std::initializer_list<int> toyRows);
    // File, the name typed, Enter: the operation list is then shown.
    void enterFileName(const QString& name);
    // The same, then the operation's row picked.
    void runFileOperation(const QString& name, int row);

private:
    template <typename Control> Control* control(const char* name) const;

    harness::RecordingDialogs dialogs_;
    std::unique_ptr<TForm1> form_;
};

// A window as the program builds it, after the accessibility its entry installs.
[[nodiscard]] std::unique_ptr<TForm1> newWindow(Dialogs& dialogs);

// Lets every posted event run, deferred deletions included.
void settle();

// Rows of the choice list, where the fixed lists have them.
namespace Row {
[[nodiscard]] constexpr int of(std::span<const QStringView> list, QStringView entry) {
    for (std::size_t row = 0; row < list.size(); ++row) {
        if (list[row].size() == entry.size()) {
            bool same = true;
            for (qsizetype at = 0; at < entry.size(); ++at) {
                same = same && list[row][at] == entry[at];
            }
            if (same) {
                return int(row);
            }
        }
    }
    return -1;
}

inline constexpr int blank = 0;
inline constexpr int kubiky = of(registry::ToyNames, u"kubiky");
inline constexpr int konstructor = of(registry::ToyNames, u"konstructor");
inline constexpr int kukly = of(registry::ToyNames, u"kukly");
inline constexpr int mashinky = of(registry::ToyNames, u"mashinky");
inline constexpr int lego = of(registry::ToyNames, u"lego");
inline constexpr int piramidy = of(registry::ToyNames, u"piramidy");
inline constexpr int velosiped = of(registry::ToyNames, u"velosiped");
inline constexpr int firstToy = 1;
inline constexpr int lastToy = int(registry::ToyNames.size()) - 1;
inline constexpr int save = of(registry::FileOperations, u"save to file");
inline constexpr int load = of(registry::FileOperations, u"load from file");
inline constexpr int fullList = of(registry::QueryFunctions, u"Full toys list in all preschool");
inline constexpr int presentInAll = of(registry::QueryFunctions, u"Present in all preschool");
inline constexpr int presentInNone = of(registry::QueryFunctions, u"No present in all preschool");
} // namespace Row

// What the window shows in each of its states, as WindowDriver::shownControls() lists it.
namespace Shown {
inline const QStringList menu{QStringLiteral("Button1"), QStringLiteral("Button2"),
                              QStringLiteral("Button3")};
inline const QStringList numberEntry{QStringLiteral("Edit1")};
inline const QStringList nameEntry{QStringLiteral("Edit1")};
inline const QStringList toySelection{QStringLiteral("ListBox1"), QStringLiteral("Memo1")};
inline const QStringList operationSelection{QStringLiteral("ListBox1")};
inline const QStringList functionSelection{QStringLiteral("ListBox1"), QStringLiteral("Memo2")};
} // namespace Shown
