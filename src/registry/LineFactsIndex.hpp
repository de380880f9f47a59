#pragma once

#include "registry/FixedLists.hpp"
#include "registry/ToyQueries.hpp"

#include <QStringView>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace registry {

// A set of catalogue toys: bit t - 1 stands for entry t of ToyNames.
using ToySet = std::uint8_t;

inline constexpr std::size_t catalogueSize = ToyNames.size() - 1;
static_assert(catalogueSize <= 8, "a toy set holds every toy of the catalogue");

[[nodiscard]] constexpr ToySet toyBit(std::size_t toy) {
    return static_cast<ToySet>(1U << (toy - 1));
}

// The toys whose names the questions find in a line: those for which
// TextPos(toy, line) is not 0.
[[nodiscard]] ToySet toysIn(QStringView line);

// A short key for the record header a text begins with: a hash of the text
// between "Preschool-" and the first colon after it. A line that begins with
// recordHeader(number) has the key of that header, whatever else it holds, so
// only lines with the header's key can begin with it. 0 for a text that
// begins with no header; no header's key is 0.
using HeaderKey = std::uint32_t;
[[nodiscard]] HeaderKey headerKeyOf(QStringView text);

// What the program looks up in one line.
struct LineFacts {
    ToySet toys = 0;
    HeaderKey header = 0;
};
[[nodiscard]] LineFacts factsOf(QStringView line);

// What each line of a register holds, kept in step with the lines as they
// come, go and change, with what the questions ask of them: for each toy, how
// many lines hold it and which is the first. Those answers cost the same at
// any number of lines, and a change costs what the lines it touches cost,
// whatever their place.
//
// The lines are kept in runs of about a thousand, each with its own count of
// lines per toy, so that a change moves at most one run's worth of entries and
// the first line that holds a toy is found past whole runs that hold none.
class LineFactsIndex {
public:
    // One empty line, as an empty text box holds.
    LineFactsIndex();

    [[nodiscard]] qsizetype size() const { return size_; }

    // Lines first .. first + removed - 1 give way to one line for each of added.
    void replace(qsizetype first, qsizetype removed, std::span<const LineFacts> added);
    // All lines at once.
    void assign(std::span<const LineFacts> lines);

    // The questions' view of the first `lines` lines, which must hold every
    // line with a toy: what lies beyond them (the empty block after a final
    // line break) is not a line of the register.
    [[nodiscard]] ToyPresence presence(qsizetype lines) const;

    // The last line before line `before` whose header has this key; -1 when none.
    [[nodiscard]] qsizetype lastWithHeader(HeaderKey key, qsizetype before) const;

private:
    struct Run {
        std::vector<ToySet> toys;
        std::vector<HeaderKey> headers;
        std::array<qsizetype, catalogueSize> linesWith{};
    };

    // The run that holds line `line` (or, at size(), the end of the last one)
    // and the line's place in it.
    [[nodiscard]] std::pair<std::size_t, qsizetype> locate(qsizetype line) const;
    void count(Run& run, qsizetype from, qsizetype to, qsizetype sign);
    void insert(Run& run, qsizetype at, std::span<const LineFacts> lines);
    void erase(Run& run, qsizetype from, qsizetype to);
    // Splits an overgrown run, or joins a short one to a neighbour.
    void rebalance(std::size_t around);
    void recountStarts();

    std::vector<Run> runs_;
    // The first line of each run, for finding a line's run by bisection.
    std::vector<qsizetype> starts_;
    std::array<qsizetype, catalogueSize> linesWith_{};
    qsizetype size_ = 0;
};

} // namespace registry
