/*
 * Runs one of two probes, picked by a mode string, and prints the box's line count so that a run
 * shows how much of the file reached the box. Each probe's result is passed on as the exit code,
 * and an unknown mode gives 2 before any window is made.
 */
#include "MemoryProbe.hpp"

#include "BenchSupport.hpp"
#include "window/BoxLines.hpp"

#include <QTextStream>

namespace bench {

namespace {

int probeProgram(const QString& fileName) {
    WindowDriver session;
    session.enterFileName(fileName);
    session.pick(Row::load);
    settle();
    session.click(session.Button3());
    for (const int row : {Row::fullList, Row::presentInAll, Row::presentInNone}) {
        session.pick(row);
        settle();
    }
    QTextStream out(stdout);
    out << "record lines: " << BoxLines(*session.Memo1()).count() << '\n';
    const BoxLines results(*session.Memo2());
    for (qsizetype line = 0; line < results.count(); ++line) {
        out << results.line(line) << '\n';
    }
    // Messages give exit code 1 even when all the result lines are there.
    if (!session.messages().isEmpty()) {
        out << session.messages();
        return 1;
    }
    // Three questions with two result lines each make 6; another count fails the run.
    return results.count() == 6 ? 0 : 1;
}

int probeFloor(const QString& fileName) {
    const auto box = makeBareBox();
    const QString text = QString::fromUtf8(readWholeFile(fileName));
    box->setPlainText(text);
    settle();
    QTextStream(stdout) << "record lines: " << BoxLines(*box).count() << '\n';
    return 0;
}

} // namespace

int runMemoryProbe(const QString& mode, const QString& fileName) {
    if (mode == QStringLiteral("program")) {
        return probeProgram(fileName);
    }
    if (mode == QStringLiteral("floor")) {
        return probeFloor(fileName);
    }
    QTextStream(stderr) << "--memory-probe takes program or floor\n";
    return 2;
}

} // namespace bench
