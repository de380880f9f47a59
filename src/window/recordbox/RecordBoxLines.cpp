#include "window/recordbox/RecordBoxLines.hpp"

#include <QPlainTextEdit>
#include <QTextDocument>

RecordBoxLines::RecordBoxLines(QPlainTextEdit& box, RecordBoxIndex& index)
    : document_(*box.document())
    , index_(index)
    , edits_(index)
    , lines_(box) {}

qsizetype RecordBoxLines::count() const {
    return lines_.count();
}

QString RecordBoxLines::line(qsizetype index) const {
    return lines_.line(index);
}

template <typename Edit> void RecordBoxLines::edit(qsizetype first, Edit&& change) {
    const int blocksBefore = document_.blockCount();
    change();
    index_.edited(static_cast<int>(first), blocksBefore);
}

void RecordBoxLines::replace(qsizetype index, const QString& text) {
    const int blocksBefore = document_.blockCount();
    lines_.replace(index, text);
    // With no line break in the text, the line now holds the text as given.
    if (document_.blockCount() == blocksBefore) {
        index_.replaced(static_cast<int>(index), text);
    } else {
        index_.edited(static_cast<int>(index), blocksBefore);
    }
}

void RecordBoxLines::append(const QString& text) {
    // The new line goes after the last block, or into it when it is the empty
    // block after a final break.
    edit(document_.blockCount() - 1, [&] { lines_.append(text); });
}

void RecordBoxLines::remove(qsizetype index) {
    edit(index, [&] { lines_.remove(index); });
}

qsizetype RecordBoxLines::findLastStartingWith(QStringView header) const {
    return index_.lastStartingWith(header);
}
