#pragma once

#include "harness/WindowDriver.hpp"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QWidget>
#include <memory>
#include <vector>

class QPlainTextEdit;

namespace bench {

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
[[nodiscard]] QByteArray readFileBytes(const QString& path);

// Shows a top-level widget and runs the event loop until it has painted once.
void showAndPaint(QWidget& window);

// A bare text box set up like the window's record box: same size, line wrap and
// word wrap mode and scroll bar policy, shown as a window of its own.
std::unique_ptr<QPlainTextEdit> makeBareBox();

// A bare widget with the window's eight controls in the window's places, the
// same ones hidden as when the window starts; not yet shown.
std::unique_ptr<QWidget> makeBareWindow();

} // namespace bench
