#pragma once

#include "registry/LineList.hpp"

#include <QString>
#include <vector>

namespace harness {

// A line list held in memory over a CR LF separated text: the register's
// steps without a record box, for tests and fuzzers, and the reference that
// the record box's lines are held against. Records are found by the plain
// walk from the last line to the first.
class InMemoryLines final : public registry::LineList {
public:
    InMemoryLines() = default;
    explicit InMemoryLines(QStringView text);

    // The lines joined by CR LF, with a final CR LF when the text ends in a break.
    [[nodiscard]] QString text() const;

    [[nodiscard]] qsizetype count() const override;
    [[nodiscard]] QString line(qsizetype index) const override;
    void replace(qsizetype index, const QString& text) override;
    void append(const QString& text) override;
    void remove(qsizetype index) override;
    [[nodiscard]] qsizetype findLastStartingWith(QStringView header) const override;

private:
    void checkIndex(qsizetype index) const;

    std::vector<QString> lines_;
    bool endsWithBreak_ = false;
};

} // namespace harness
