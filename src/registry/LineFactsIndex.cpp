#include "registry/LineFactsIndex.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace registry {

namespace {

// Runs hold about this many lines; one is split past twice as many, and joined
// with a neighbour below a quarter.
constexpr qsizetype runLength = 1024;
constexpr qsizetype longestRun = 2 * runLength;
constexpr qsizetype shortestRun = runLength / 4;

constexpr QStringView headerStart = u"Preschool-";

auto stepOf(qsizetype index) {
    return static_cast<std::ptrdiff_t>(index);
}

} // namespace

// For each character a toy's name can begin with, the toys that begin with it.
constexpr std::array<ToySet, 128> toysBeginningWith = [] {
    std::array<ToySet, 128> table{};
    for (std::size_t toy = 1; toy <= catalogueSize; ++toy) {
        table[ToyNames[toy][0].unicode()] |= toyBit(toy);
    }
    return table;
}();
static_assert(std::all_of(ToyNames.begin() + 1, ToyNames.end(),
                          [](QStringView name) { return name[0].unicode() < 128; }),
              "every toy's name begins with an ASCII character");

ToySet toysIn(QStringView line) {
    // One pass over the line: where a character can begin a toy not yet
    // found, that toy's name is compared there. Every toy is looked for at
    // every place, as TextPos does, but the line is read once, not once a toy.
    constexpr ToySet everyToy = (1U << catalogueSize) - 1;
    const char16_t* const units = line.utf16();
    const qsizetype length = line.size();
    ToySet found = 0;
    for (qsizetype at = 0; at < length; ++at) {
        const char16_t unit = units[at];
        if (unit >= toysBeginningWith.size()) {
            continue;
        }
        ToySet candidates = toysBeginningWith[unit] & ~found;
        if (candidates == 0) {
            continue;
        }
        do {
            const auto toy = static_cast<std::size_t>(std::countr_zero(candidates)) + 1;
            candidates &= static_cast<ToySet>(candidates - 1);
            const QStringView name = ToyNames[toy];
            if (length - at >= name.size() &&
                std::equal(name.utf16() + 1, name.utf16() + name.size(), units + at + 1)) {
                found |= toyBit(toy);
            }
        } while (candidates != 0);
        if (found == everyToy) {
            break;
        }
    }
    return found;
}

HeaderKey headerKeyOf(QStringView text) {
    if (!text.startsWith(headerStart)) {
        return 0;
    }
    // FNV-1a over the number's code units, up to the colon.
    HeaderKey hash = 2166136261U;
    for (const QChar unit : text.sliced(headerStart.size())) {
        if (unit == u':') {
            // The lowest bit set keeps every header's key apart from 0.
            return hash | 1U;
        }
        hash = (hash ^ unit.unicode()) * 16777619U;
    }
    return 0;
}

LineFacts factsOf(QStringView line) {
    return {toysIn(line), headerKeyOf(line)};
}

LineFactsIndex::LineFactsIndex() {
    const LineFacts emptyLine;
    assign({&emptyLine, 1});
}

std::pair<std::size_t, qsizetype> LineFactsIndex::locate(qsizetype line) const {
    // The last run that starts at or before the line; at size(), the last run.
    const auto after = std::upper_bound(starts_.begin() + 1, starts_.end(), line);
    const auto run = static_cast<std::size_t>(after - starts_.begin() - 1);
    return {run, line - starts_[run]};
}

void LineFactsIndex::recountStarts() {
    starts_.resize(runs_.size());
    qsizetype start = 0;
    for (std::size_t run = 0; run < runs_.size(); ++run) {
        starts_[run] = start;
        start += static_cast<qsizetype>(runs_[run].toys.size());
    }
}

void LineFactsIndex::count(Run& run, qsizetype from, qsizetype to, qsizetype sign) {
    for (qsizetype line = from; line < to; ++line) {
        const ToySet toys = run.toys[static_cast<std::size_t>(line)];
        for (std::size_t toy = 1; toys != 0 && toy <= catalogueSize; ++toy) {
            if ((toys & toyBit(toy)) != 0) {
                run.linesWith[toy - 1] += sign;
                linesWith_[toy - 1] += sign;
            }
        }
    }
}

void LineFactsIndex::insert(Run& run, qsizetype at, std::span<const LineFacts> lines) {
    const auto added = static_cast<qsizetype>(lines.size());
    run.toys.insert(run.toys.begin() + at, lines.size(), 0);
    run.headers.insert(run.headers.begin() + at, lines.size(), 0);
    for (qsizetype line = 0; line < added; ++line) {
        const LineFacts& facts = lines[static_cast<std::size_t>(line)];
        run.toys[static_cast<std::size_t>(at + line)] = facts.toys;
        run.headers[static_cast<std::size_t>(at + line)] = facts.header;
    }
    count(run, at, at + added, +1);
}

void LineFactsIndex::erase(Run& run, qsizetype from, qsizetype to) {
    count(run, from, to, -1);
    run.toys.erase(run.toys.begin() + from, run.toys.begin() + to);
    run.headers.erase(run.headers.begin() + from, run.headers.begin() + to);
}

void LineFactsIndex::replace(qsizetype first, qsizetype removed, std::span<const LineFacts> added) {
    if (first < 0 || removed < 0 || first > size_ || removed > size_ - first) {
        throw std::out_of_range("no such lines in the line index");
    }
    if (removed == size_) {
        assign(added);
        return;
    }
    const auto [run, offset] = locate(first);
    const auto addedCount = static_cast<qsizetype>(added.size());

    // A line changed in place, as typing changes it: no entry moves.
    if (removed == 1 && addedCount == 1) {
        Run& current = runs_[run];
        count(current, offset, offset + 1, -1);
        current.toys[static_cast<std::size_t>(offset)] = added.front().toys;
        current.headers[static_cast<std::size_t>(offset)] = added.front().header;
        count(current, offset, offset + 1, +1);
        return;
    }

    std::size_t last = run;
    qsizetype left = removed;
    for (qsizetype from = offset; left > 0; from = 0) {
        Run& current = runs_[last];
        const qsizetype take = std::min(left, qsizetype(current.toys.size()) - from);
        erase(current, from, from + take);
        left -= take;
        if (left > 0) {
            ++last;
        }
    }
    insert(runs_[run], offset, added);
    size_ += addedCount - removed;

    // The runs emptied past the first go, and the first is brought back to size.
    const auto touchedEnd = runs_.begin() + stepOf(qsizetype(last)) + 1;
    runs_.erase(std::remove_if(runs_.begin() + stepOf(qsizetype(run)) + 1, touchedEnd,
                               [](const Run& gone) { return gone.toys.empty(); }),
                touchedEnd);
    rebalance(run);
    recountStarts();
}

void LineFactsIndex::rebalance(std::size_t around) {
    const auto length = static_cast<qsizetype>(runs_[around].toys.size());
    if (length > longestRun) {
        // Cut into runs of runLength, the last taking what is left.
        std::vector<Run> pieces;
        const Run& whole = runs_[around];
        for (qsizetype start = 0; start < length; start += runLength) {
            const qsizetype end = std::min(start + runLength, length);
            Run& piece = pieces.emplace_back();
            piece.toys.assign(whole.toys.begin() + start, whole.toys.begin() + end);
            piece.headers.assign(whole.headers.begin() + start, whole.headers.begin() + end);
            for (const ToySet toys : piece.toys) {
                for (std::size_t toy = 1; toy <= catalogueSize; ++toy) {
                    piece.linesWith[toy - 1] += (toys & toyBit(toy)) != 0 ? 1 : 0;
                }
            }
        }
        const auto place = runs_.begin() + stepOf(qsizetype(around));
        *place = std::move(pieces.front());
        runs_.insert(place + 1, std::make_move_iterator(pieces.begin() + 1),
                     std::make_move_iterator(pieces.end()));
        return;
    }
    if (length >= shortestRun || runs_.size() == 1) {
        return;
    }
    // Too short: joined to its shorter neighbour, then split if that overgrows.
    std::size_t neighbour = around == 0 ? 1 : around - 1;
    if (around > 0 && around + 1 < runs_.size() &&
        runs_[around + 1].toys.size() < runs_[around - 1].toys.size()) {
        neighbour = around + 1;
    }
    const std::size_t left = std::min(around, neighbour);
    Run& front = runs_[left];
    const Run& back = runs_[left + 1];
    front.toys.insert(front.toys.end(), back.toys.begin(), back.toys.end());
    front.headers.insert(front.headers.end(), back.headers.begin(), back.headers.end());
    for (std::size_t toy = 0; toy < catalogueSize; ++toy) {
        front.linesWith[toy] += back.linesWith[toy];
    }
    runs_.erase(runs_.begin() + stepOf(qsizetype(left)) + 1);
    if (qsizetype(runs_[left].toys.size()) > longestRun) {
        rebalance(left);
    }
}

void LineFactsIndex::assign(std::span<const LineFacts> lines) {
    runs_.clear();
    linesWith_ = {};
    const auto total = static_cast<qsizetype>(lines.size());
    runs_.reserve(static_cast<std::size_t>(total / runLength + 1));
    for (qsizetype start = 0; start < total || runs_.empty(); start += runLength) {
        const auto piece =
            lines.subspan(static_cast<std::size_t>(start),
                          static_cast<std::size_t>(std::min(runLength, total - start)));
        Run& run = runs_.emplace_back();
        run.toys.reserve(piece.size());
        run.headers.reserve(piece.size());
        for (const LineFacts& facts : piece) {
            run.toys.push_back(facts.toys);
            run.headers.push_back(facts.header);
        }
        count(run, 0, static_cast<qsizetype>(piece.size()), +1);
    }
    size_ = total;
    recountStarts();
}

ToyPresence LineFactsIndex::presence(qsizetype lines) const {
    ToyPresence presence;
    presence.lines = lines;
    presence.firstLineWith.fill(-1);
    ToySet unseen = 0;
    for (std::size_t toy = 1; toy <= catalogueSize; ++toy) {
        presence.linesWith[toy] = linesWith_[toy - 1];
        if (linesWith_[toy - 1] > 0) {
            unseen |= toyBit(toy);
        }
    }
    // Past whole runs that hold none of the toys not yet met.
    qsizetype start = 0;
    for (std::size_t run = 0; run < runs_.size() && unseen != 0; ++run) {
        const Run& current = runs_[run];
        ToySet here = 0;
        for (std::size_t toy = 1; toy <= catalogueSize; ++toy) {
            if (current.linesWith[toy - 1] > 0) {
                here |= toyBit(toy);
            }
        }
        for (std::size_t line = 0; (here & unseen) != 0 && line < current.toys.size(); ++line) {
            const ToySet met = current.toys[line] & unseen;
            for (std::size_t toy = 1; met != 0 && toy <= catalogueSize; ++toy) {
                if ((met & toyBit(toy)) != 0) {
                    presence.firstLineWith[toy] = start + qsizetype(line);
                }
            }
            unseen &= static_cast<ToySet>(~met);
        }
        start += static_cast<qsizetype>(current.toys.size());
    }
    return presence;
}

qsizetype LineFactsIndex::lastWithHeader(HeaderKey key, qsizetype before) const {
    before = std::clamp<qsizetype>(before, 0, size_);
    qsizetype start = size_;
    for (std::size_t run = runs_.size(); run-- > 0;) {
        const std::vector<HeaderKey>& headers = runs_[run].headers;
        start -= static_cast<qsizetype>(headers.size());
        if (start >= before) {
            continue;
        }
        const qsizetype end = std::min(before - start, qsizetype(headers.size()));
        const auto found = std::find(std::make_reverse_iterator(headers.begin() + stepOf(end)),
                                     headers.rend(), key);
        if (found != headers.rend()) {
            return start + (found.base() - headers.begin()) - 1;
        }
    }
    return -1;
}

} // namespace registry
