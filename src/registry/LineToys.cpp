#include "LineToys.hpp"

#include <QStringMatcher>
#include <algorithm>
#include <stdexcept>

namespace registry {

namespace {

// Runs hold about this many lines; one is split past twice as many, and joined
// with a neighbour below a quarter.
constexpr qsizetype runLength = 1024;
constexpr qsizetype longestRun = 2 * runLength;
constexpr qsizetype shortestRun = runLength / 4;

} // namespace

ToySet toysIn(QStringView line) {
    // Each toy is looked for with one matcher, which skips ahead by up to the
    // name's length where a plain search steps one character at a time.
    static const std::array<QStringMatcher, catalogueSize> matchers = [] {
        std::array<QStringMatcher, catalogueSize> made;
        for (std::size_t toy = 1; toy <= catalogueSize; ++toy) {
            made[toy - 1].setPattern(ToyNames[toy].toString());
        }
        return made;
    }();
    ToySet found = 0;
    for (std::size_t toy = 1; toy <= catalogueSize; ++toy) {
        if (matchers[toy - 1].indexIn(line) >= 0) {
            found |= toyBit(toy);
        }
    }
    return found;
}

LineToys::LineToys() {
    const ToySet emptyLine = 0;
    assign({&emptyLine, 1});
}

std::pair<std::size_t, qsizetype> LineToys::locate(qsizetype line) const {
    qsizetype start = 0;
    for (std::size_t run = 0; run < runs_.size(); ++run) {
        const auto length = static_cast<qsizetype>(runs_[run].toys.size());
        if (line < start + length) {
            return {run, line - start};
        }
        start += length;
    }
    if (runs_.empty()) {
        return {0, 0};
    }
    return {runs_.size() - 1, static_cast<qsizetype>(runs_.back().toys.size())};
}

ToySet LineToys::at(qsizetype line) const {
    if (line < 0 || line >= size_) {
        throw std::out_of_range("no such line in the toy index");
    }
    const auto [run, offset] = locate(line);
    return runs_[run].toys[static_cast<std::size_t>(offset)];
}

void LineToys::count(Run& run, std::span<const ToySet> toys, qsizetype sign) {
    for (const ToySet line : toys) {
        for (std::size_t toy = 1; toy <= catalogueSize; ++toy) {
            if ((line & toyBit(toy)) != 0) {
                run.linesWith[toy - 1] += sign;
                linesWith_[toy - 1] += sign;
            }
        }
    }
}

void LineToys::replace(qsizetype first, qsizetype removed, std::span<const ToySet> added) {
    if (first < 0 || removed < 0 || first > size_ || removed > size_ - first) {
        throw std::out_of_range("no such lines in the toy index");
    }
    if (runs_.empty()) {
        runs_.emplace_back();
    }
    const auto [run, offset] = locate(first);
    const auto addedCount = static_cast<qsizetype>(added.size());

    // A line changed in place, as typing changes it: no entry moves.
    if (removed == 1 && addedCount == 1 && offset < qsizetype(runs_[run].toys.size())) {
        ToySet& line = runs_[run].toys[static_cast<std::size_t>(offset)];
        count(runs_[run], {&line, 1}, -1);
        line = added.front();
        count(runs_[run], added, +1);
        return;
    }

    std::size_t last = run;
    qsizetype left = removed;
    for (qsizetype from = offset; left > 0; from = 0) {
        Run& current = runs_[last];
        const qsizetype take = std::min(left, qsizetype(current.toys.size()) - from);
        const auto begin = current.toys.begin() + from;
        count(current, {begin, begin + take}, -1);
        current.toys.erase(begin, begin + take);
        left -= take;
        if (left > 0) {
            ++last;
        }
    }
    Run& target = runs_[run];
    target.toys.insert(target.toys.begin() + offset, added.begin(), added.end());
    count(target, added, +1);
    size_ += addedCount - removed;

    // The runs emptied past the first go, and the first is brought back to size.
    const auto touchedEnd = runs_.begin() + static_cast<std::ptrdiff_t>(last) + 1;
    runs_.erase(std::remove_if(runs_.begin() + static_cast<std::ptrdiff_t>(run) + 1, touchedEnd,
                               [](const Run& gone) { return gone.toys.empty(); }),
                touchedEnd);
    rebalance(run);
}

void LineToys::rebalance(std::size_t around) {
    Run& run = runs_[around];
    const auto length = static_cast<qsizetype>(run.toys.size());
    if (length > longestRun) {
        // Cut into runs of runLength, the last taking what is left.
        std::vector<Run> pieces;
        for (qsizetype start = 0; start < length; start += runLength) {
            Run piece;
            const auto begin = run.toys.begin() + start;
            piece.toys.assign(begin, begin + std::min(runLength, length - start));
            for (const ToySet line : piece.toys) {
                for (std::size_t toy = 1; toy <= catalogueSize; ++toy) {
                    piece.linesWith[toy - 1] += (line & toyBit(toy)) != 0 ? 1 : 0;
                }
            }
            pieces.push_back(std::move(piece));
        }
        const auto at = runs_.begin() + static_cast<std::ptrdiff_t>(around);
        *at = std::move(pieces.front());
        runs_.insert(at + 1, std::make_move_iterator(pieces.begin() + 1),
                     std::make_move_iterator(pieces.end()));
        return;
    }
    if (length >= shortestRun || runs_.size() == 1) {
        return;
    }
    // Too short: joined to the shorter neighbour, split again if that overgrows.
    std::size_t into = around;
    if (around == 0) {
        into = 1;
    } else if (around + 1 < runs_.size() &&
               runs_[around + 1].toys.size() < runs_[around - 1].toys.size()) {
        into = around + 1;
    } else {
        into = around - 1;
    }
    const std::size_t left = std::min(around, into);
    Run& front = runs_[left];
    Run& back = runs_[left + 1];
    front.toys.insert(front.toys.end(), back.toys.begin(), back.toys.end());
    for (std::size_t toy = 0; toy < catalogueSize; ++toy) {
        front.linesWith[toy] += back.linesWith[toy];
    }
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(left) + 1);
    if (qsizetype(runs_[left].toys.size()) > longestRun) {
        rebalance(left);
    }
}

void LineToys::assign(std::span<const ToySet> lines) {
    runs_.clear();
    linesWith_ = {};
    size_ = 0;
    const auto total = static_cast<qsizetype>(lines.size());
    for (qsizetype start = 0; start < total || runs_.empty(); start += runLength) {
        Run& run = runs_.emplace_back();
        const auto piece = lines.subspan(static_cast<std::size_t>(start),
                                         static_cast<std::size_t>(std::min(runLength, total - start)));
        run.toys.assign(piece.begin(), piece.end());
        count(run, piece, +1);
    }
    size_ = total;
}

ToyPresence LineToys::presence(qsizetype lines) const {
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

} // namespace registry
