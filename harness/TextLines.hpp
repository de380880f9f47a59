#pragma once

#include "registry/LineList.hpp"

#include <QString>
#include <vector>

namespace harness {

// A line list held in memory over a CR LF separated text: the register's
// logic without a record box, for tests and fuzzers.
class TextLines final : public registry::LineList {
public:
    TextLines() = default;
    explicit TextLines(QStringView text);

    // The lines joined by CR LF, with a final CR LF when the text ends in a break.
    [[nodiscard]] QString text() const;

    [[nodiscard]] qsizetype count() const override;
    [[nodiscard]] QString line(qsizetype index) const override;
    void replace(qsizetype index, const QString& text) override;
    void append(const QString& text) override;
    void remove(qsizetype index) override;

private:
    std::vector<QString> lines_;
    bool endsWithBreak_ = false;
};

} // namespace harness
