#pragma once

#include "LineList.hpp"

#include <QString>
#include <vector>

namespace registry {

// A line list held in memory over a CR LF separated text.
class TextLines final : public LineList {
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
    void clear() override;

private:
    std::vector<QString> lines_;
    bool endsWithBreak_ = false;
};

} // namespace registry
