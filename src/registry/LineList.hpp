#pragma once

#include <QString>
#include <QStringView>
#include <functional>

namespace registry {

// A text taken as lines separated by line breaks, where a break at the very end
// ends the last line instead of starting an empty one. The record box and the
// in-memory TextLines both provide it, so the register's logic runs on either.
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

    // Index of the last line that matches, walking from the last line towards
    // the first and stopping at the first match; -1 when none does.
    [[nodiscard]] virtual qsizetype findLast(const std::function<bool(QStringView)>& matches) const;

    // As findLast, for the last line that begins with prefix.
    [[nodiscard]] virtual qsizetype findLastStartingWith(QStringView prefix) const;

    // Visits every line from the first to the last in one pass.
    virtual void forEachLine(const std::function<void(QStringView)>& visit) const;

protected:
    void checkIndex(qsizetype index) const;
};

} // namespace registry
