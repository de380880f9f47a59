#pragma once

#include "registry/LineList.hpp"
#include "registry/ToyQueries.hpp"

namespace harness {

// The answer to question s (1 to 3) of registry::QueryFunctions as the
// question's own walk over the records gives it: each line from the first to
// the last and, in each, the toys in catalogue order, the working text
// changed as the question says; then every run of spaces shrunk to one.
// The reference that the window's answers, worked out from what its lines
// hold (registry::askQuery), are held against.
[[nodiscard]] registry::QueryAnswer walkedAnswer(qsizetype s, const registry::LineList& records);

} // namespace harness
