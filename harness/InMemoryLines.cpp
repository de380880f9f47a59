/*
 * Splits a CR LF text into lines, lets them be read and changed by index, and joins them again.
 * endsWithBreak_ carries the one thing the lines cannot tell, whether the last of them was ended
 * by a break, so that an unchanged text comes back as it was.
 */
#include "harness/InMemoryLines.hpp"

#include "registry/Errors.hpp"

namespace harness {

namespace {
constexpr QStringView lineBreak = u"\r\n";
}

InMemoryLines::InMemoryLines(QStringView text) {
    if (text.isEmpty()) {
        return;
    }
    qsizetype start = 0;
    for (qsizetype end = text.indexOf(lineBreak); end >= 0; end = text.indexOf(lineBreak, start)) {
        lines_.emplace_back(text.mid(start, end - start).toString());
        start = end + lineBreak.size();
    }
    // "a\r\n" leaves start at the end: one line, with a final break. "a\r\nb" leaves "b" over as a
    // second line without one. A lone CR or LF stays inside its line.
    endsWithBreak_ = start == text.size();
    if (!endsWithBreak_) {
        lines_.emplace_back(text.mid(start).toString());
    }
}

QString InMemoryLines::text() const {
    QString joined;
    for (std::size_t index = 0; index < lines_.size(); ++index) {
        if (index > 0) {
            joined += lineBreak;
        }
        joined += lines_[index];
    }
    // Once the only line is removed the flag is true with no lines left, and the text must still
    // be empty.
    if (endsWithBreak_ && !lines_.empty()) {
        joined += lineBreak;
    }
    return joined;
}

qsizetype InMemoryLines::count() const {
    return static_cast<qsizetype>(lines_.size());
}

QString InMemoryLines::line(qsizetype index) const {
    checkIndex(index);
    return lines_[static_cast<std::size_t>(index)];
}

void InMemoryLines::replace(qsizetype index, const QString& text) {
    checkIndex(index);
    lines_[static_cast<std::size_t>(index)] = text;
}

void InMemoryLines::append(const QString& text) {
    lines_.push_back(text);
    endsWithBreak_ = true;
}

void InMemoryLines::remove(qsizetype index) {
    checkIndex(index);
    lines_.erase(lines_.begin() + index);
    // Removing a last line that had no break leaves the break of the line before it.
    endsWithBreak_ = true;
}

// Walking from the end makes the latest of several matching lines win.
qsizetype InMemoryLines::findLastStartingWith(QStringView header) const {
    for (qsizetype index = count() - 1; index >= 0; --index) {
        if (lines_[static_cast<std::size_t>(index)].startsWith(header)) {
            return index;
        }
    }
    return -1;
}

void InMemoryLines::checkIndex(qsizetype index) const {
    if (index < 0 || index >= count()) {
        throw registry::listIndexError(index);
    }
}

} // namespace harness
