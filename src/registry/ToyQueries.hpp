#pragma once

#include "LineList.hpp"

#include <QString>
#include <optional>

namespace registry {

// The two lines a question appends to the result box, each ending in a space.
struct QueryAnswer {
    QString question;
    QString answer;
};

// Answers question s of QueryFunctions over the records in one pass; nothing
// for s <= 0 (the blank entry, or no entry selected).
[[nodiscard]] std::optional<QueryAnswer> askQuery(qsizetype s, const LineList& records);

} // namespace registry
