#pragma once

#include <QString>

namespace bench {

// The processes whose peak memory bench/memory-probe.sh measures.
// "program": a shown window loads the file in File mode, then asks the three
// questions in Show mode. "floor": a bare shown text box set up like the record
// box takes the file's text with setPlainText. Otherwise a comma-separated
// list of the user's steps in a shown window: "load" loads the file, and a
// second "load" the other file in its place (the file again when none is
// given); "add" is Add, a new number, Enter, a toy and back to the menu.
// Returns the process's exit code.
int runMemoryProbe(const QString& mode, const QString& fileName, const QString& otherFileName);

} // namespace bench
