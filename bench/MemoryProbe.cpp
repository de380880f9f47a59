/*
 * Carries out one scenario per call, chosen by a mode string, so that its memory use can be looked
 * at on its own. The program and step scenarios drive a WindowDriver, while the floor puts the
 * same file's text into a bare box for comparison. Each prints the record box's line count once
 * its work is through, and the result is 0 on success, 1 when a run goes wrong and 2 for an
 * unknown step.
 */
#include "MemoryProbe.hpp"

#include "BenchSupport.hpp"
#include "window/recordbox/TextBoxLines.hpp"

#include <QStringList>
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
    out << "record lines: " << TextBoxLines(*session.Memo1()).count() << '\n';
    const TextBoxLines results(*session.Memo2());
    for (qsizetype line = 0; line < results.count(); ++line) {
        out << results.line(line) << '\n';
    }
    if (!session.messages().isEmpty()) {
        out << session.messages();
        return 1;
    }
    // Each of the three questions appends two lines, so a full run leaves 3 x 2 = 6.
    return results.count() == 6 ? 0 : 1;
}

// The user's steps in a window, one after the other (see MemoryProbe.hpp).
int probeSteps(const QStringList& steps, const QString& fileName, const QString& otherFileName) {
    WindowDriver session;
    int loads = 0;
    for (const QString& step : steps) {
        if (step == QStringLiteral("load")) {
            // Loads alternate between the files: "load,add,load" takes fileName, then
            // otherFileName. Without a second file, fileName is loaded each time.
            session.enterFileName(loads++ % 2 == 0 || otherFileName.isEmpty() ? fileName
                                                                              : otherFileName);
            session.pick(Row::load);
        } else if (step == QStringLiteral("add")) {
            session.click(session.Button1());
            session.type(QStringLiteral("999999999"));
            session.enter();
            session.pick(Row::lego);
            session.pick(Row::blank);
        } else {
            // A step is checked only when reached, so those before it have already run.
            QTextStream(stderr) << "unknown step " << step << '\n';
            return 2;
        }
        settle();
        if (!session.messages().isEmpty()) {
            QTextStream(stdout) << session.messages();
            return 1;
        }
    }
    QTextStream(stdout) << "record lines: " << TextBoxLines(*session.Memo1()).count() << '\n';
    return 0;
}

int probeFloor(const QString& fileName) {
    const auto box = makeBareBox();
    const QString text = QString::fromUtf8(readFileBytes(fileName));
    box->setPlainText(text);
    settle();
    QTextStream(stdout) << "record lines: " << TextBoxLines(*box).count() << '\n';
    return 0;
}

} // namespace

int runMemoryProbe(const QString& mode, const QString& fileName, const QString& otherFileName) {
    if (mode == QStringLiteral("program")) {
        return probeProgram(fileName);
    }
    if (mode == QStringLiteral("floor")) {
        return probeFloor(fileName);
    }
    // Any other mode is a comma-separated step list; an empty one splits into a single empty step
    // and returns 2.
    return probeSteps(mode.split(QLatin1Char(',')), fileName, otherFileName);
}

} // namespace bench
