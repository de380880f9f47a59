#pragma once

#include "registry/FixedLists.hpp"

#include <QString>
#include <array>
#include <optional>

namespace registry {

// The two lines a question appends to the result box, each ending in a space.
struct QueryAnswer {
    QString question;
    QString answer;
};

// All that the answers depend on: how many lines the register has and, for
// each toy (by its index in ToyNames; entry 0 unused), how many of them hold it
// and the first that does (-1 when none).
struct ToyPresence {
    qsizetype lines = 0;
    std::array<qsizetype, ToyNames.size()> linesWith{};
    std::array<qsizetype, ToyNames.size()> firstLineWith{};
};

// Answers question s of QueryFunctions over the records as the question's walk
// over the lines would (each line from the first to the last and, in each, the
// toys in catalogue order), worked out from what the lines hold: in the first
// answer the toys come in the order of the first line that holds each, and in
// catalogue order within one line. Nothing for s <= 0 (the blank entry, or no
// entry selected); throws registry::Error "List index out of bounds (s)" past
// the last question.
[[nodiscard]] std::optional<QueryAnswer> askQuery(qsizetype s, const ToyPresence& presence);

} // namespace registry
