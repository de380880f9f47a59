#include "window/desktop/MessageBoxText.hpp"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

constexpr QChar zeroWidthSpace(0x200B);

// The run with a zero-width space between its characters (grapheme clusters,
// so that no pair of surrogates or combining mark is split).
QString breakableAnywhere(const QString& run) {
    QString broken;
    broken.reserve(run.size() * 2);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, run);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        if (start > 0) {
            broken += zeroWidthSpace;
        }
        broken += QStringView(run).sliced(start, end - start);
        start = end;
    }
    return broken;
}

} // namespace

QString withBreakableRuns(const QString& text, const QFontMetrics& metrics, int width, int lines) {
    // Breaking anywhere leaves up to a character's width of each line empty.
    const int longestRun = std::max(1, lines - 1) * width;
    QString result;
    qsizetype runStart = 0;
    const auto endRun = [&](qsizetype runEnd) {
        const QString run = text.sliced(runStart, runEnd - runStart);
        if (metrics.horizontalAdvance(run) <= width) {
            result += run;
        } else {
            result += breakableAnywhere(metrics.elidedText(run, Qt::ElideMiddle, longestRun));
        }
    };
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at].isSpace()) {
            endRun(at);
            result += text[at];
            runStart = at + 1;
        }
    }
    endRun(text.size());
    return result;
}
