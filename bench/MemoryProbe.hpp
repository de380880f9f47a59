#pragma once

#include <QString>

namespace bench {

// The two processes whose peak memory is compared (see bench/memory-probe.sh).
// "program": a shown window loads the file in File mode, then asks the three
// questions in Show mode. "floor": a bare shown text box set up like the record
// box takes the file's text with setPlainText. Returns the process's exit code.
int runMemoryProbe(const QString& mode, const QString& fileName);

} // namespace bench
