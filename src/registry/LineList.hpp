#pragma once

#include <QString>
#include <QStringView>

namespace registry {

// A text taken as lines separated by line breaks, where a break at the very end
// ends the last line instead of starting an empty one. The window gives the
// record box's lines through it (RecordBoxLines), so the register's steps here
// need no window.
class LineList {
public:
    LineList() = default;
    LineList(const LineList&) = delete;
    LineList& operator=(const LineList&) = delete;
    virtual ~LineList() = default;

    [[nodiscard]] virtual qsizetype count() const = 0;
    // Throws registry::Error "List index out of bounds (i)" outside 0..count()-1.
    [[nodiscard]] virtual QString line(qsizetype index) const = 0;
    virtual void replace(qsizetype index, const QString& text) = 0;
    // Adds a line at the end; afterwards the text ends with a line break.
    virtual void append(const QString& text) = 0;
    virtual void remove(qsizetype index) = 0;

    // Index of the last line that begins with header (a recordHeader()); -1
    // when none does.
    [[nodiscard]] virtual qsizetype findLastStartingWith(QStringView header) const = 0;
};

} // namespace registry
