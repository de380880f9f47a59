#pragma once

#include "Dialogs.hpp"
#include "Unit1.hpp"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QWidget>
#include <memory>
#include <vector>

class QPlainTextEdit;

namespace bench {

// Rows of the choice list, in the order of the fixed lists.
namespace Row {
inline constexpr int blank = 0;
inline constexpr int save = 1;
inline constexpr int load = 2;
inline constexpr int fullList = 1;
inline constexpr int presentInAll = 2;
inline constexpr int presentInNone = 3;
inline constexpr int firstToy = 1;
inline constexpr int lastToy = 7;
} // namespace Row

// A register of `lines` record lines 'Preschool-<i>: <toys> ', i from 1, every
// line ending in "\n". The toys come from a generator with a fixed seed, so a
// seed always gives the same register. "piramidy" is in every line and
// "velosiped" in none, so every question has to look at every line to its end.
[[nodiscard]] QByteArray registerBytes(qsizetype lines, unsigned seed);

// The same register as a record file: every line ending in CR LF.
[[nodiscard]] QByteArray recordFileBytes(qsizetype lines, unsigned seed);

// The same register as text for setPlainText.
[[nodiscard]] QString registerText(qsizetype lines, unsigned seed);

// The folder the benchmark's files go in (see bench/README.md): --bench-dir,
// else TOYS_BENCH_DIR, else /dev/shm when it is usable, else the system's
// temporary folder. A fresh subfolder is made on first use and removed at exit.
void setBaseFolder(const QString& folder);
[[nodiscard]] QString fileFolder();
[[nodiscard]] QString filePath(const QString& name);
void removeFileFolder();

// The record file of `lines` lines and this seed, written on first use.
[[nodiscard]] QString recordFile(qsizetype lines, unsigned seed);

void writeWholeFile(const QString& path, const QByteArray& bytes);
[[nodiscard]] QByteArray readWholeFile(const QString& path);

// Shows a top-level widget and runs the event loop until it has painted once.
void showAndPaint(QWidget& window);

// A real, shown TForm1 with recording dialogs, driven through its widgets the
// way a user drives it.
class WindowSession {
public:
    WindowSession();
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    TForm1& form() { return *form_; }
    RecordingDialogs& dialogs() { return dialogs_; }

    // What a user does, through the widgets' own event handling.
    void click(QWidget* button);
    void type(const QString& text);
    void enter();
    void pick(int row);

    // The two halves of a pick: the entry selected as a click selects it, with
    // nothing raised yet, then the choice list's signal that a user's click
    // raises, which runs the window's handler. A timed pick times the second
    // half: the window's own work without Qt's mouse handling in the list.
    void select(int row);
    void raiseChoice();
    // The entry field's signal that releasing Enter raises.
    void raiseEnter();

    // File, the name typed, Enter: the operation list is then shown.
    void enterFileName(const QString& name);
    void setRecords(const QString& text);

    // Empty when no box was shown; else every message shown, one a line.
    [[nodiscard]] QString messages() const;

private:
    RecordingDialogs dialogs_;
    std::unique_ptr<TForm1> form_;
};

// A bare text box set up like the window's record box: same size, line wrap and
// word wrap mode and scroll bar policy, shown as a window of its own.
std::unique_ptr<QPlainTextEdit> makeBareBox();

// A bare widget with the window's eight controls in the window's places, the
// same ones hidden as when the window starts; not yet shown.
std::unique_ptr<QWidget> makeBareWindow();

// Lets every posted event run, deferred deletions included.
void settle();

} // namespace bench
