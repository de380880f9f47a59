#include "ToyQueries.hpp"

#include "Errors.hpp"
#include "FixedLists.hpp"
#include "TextPos.hpp"
#include "UnitSearch.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace registry {

namespace {

// A set of toys of the catalogue: bit toy - 1 stands for ToyNames[toy].
using ToySet = std::uint8_t;

constexpr std::size_t toyCount = ToyNames.size() - 1;
static_assert(toyCount <= 8, "a ToySet holds at most eight toys");

constexpr ToySet bitOf(std::size_t toy) {
    return static_cast<ToySet>(1U << (toy - 1));
}

constexpr ToySet allToys = static_cast<ToySet>((1U << toyCount) - 1);

// Tells which of a set of toys occur in a line. Each toy asked about is looked
// for on its own, and its name is compared in full only where its first
// character stands; a toy found this way is exactly one that TextPos finds in
// the line. Most lines are asked about one toy that is found near the end or
// not at all, so finding that character fast is what counts: unitsearch looks
// at many bytes at a time, where a walk over the characters costs several
// instructions for each.
class ToyScanner {
public:
    [[nodiscard]] static ToySet occurring(QStringView line, ToySet asked) {
        ToySet found = 0;
        for (ToySet rest = asked; rest != 0; rest &= rest - 1) {
            const auto toy = static_cast<std::size_t>(std::countr_zero(rest)) + 1;
            if (contains(line, ToyNames[toy])) {
                found |= bitOf(toy);
            }
        }
        return found;
    }

private:
    [[nodiscard]] static bool contains(QStringView line, QStringView name) {
        const char16_t* const text = line.utf16();
        const char16_t* const chars = name.utf16();
        // The positions where the whole name fits.
        const qsizetype starts = line.size() - name.size() + 1;
        for (qsizetype at = 0; at < starts; ++at) {
            at = unitsearch::find(text + at, text + starts, chars[0]) - text;
            if (at == starts) {
                return false;
            }
            if (sameChars(chars, text + at, name.size())) {
                return true;
            }
        }
        return false;
    }

    // Compares four characters at a time without a branch between them: whether a
    // candidate matches is hard to predict, and names are too short to pay for a
    // call to memcmp.
    [[nodiscard]] static bool sameChars(const char16_t* a, const char16_t* b, qsizetype count) {
        bool same = true;
        if (count < 4) {
            for (qsizetype i = 0; i < count; ++i) {
                same &= a[i] == b[i];
            }
            return same;
        }
        for (qsizetype i = 0; i < count - 4; i += 4) {
            same &= fourChars(a + i) == fourChars(b + i);
        }
        return same & (fourChars(a + count - 4) == fourChars(b + count - 4));
    }

    [[nodiscard]] static std::uint64_t fourChars(const char16_t* text) {
        std::uint64_t chars = 0;
        std::memcpy(&chars, text, sizeof chars);
        return chars;
    }
};

static_assert(std::none_of(ToyNames.begin() + 1, ToyNames.end(),
                           [](QStringView name) { return name.isEmpty(); }),
              "every toy but the blank one has a name to look for");

// How a question changes the working text for a toy of a line.
enum class Rule {
    Collect,    // add the toy when the line holds it and the text does not
    KeepCommon, // delete the toy from the text when the line lacks it
    KeepUnused, // delete the toy from the text when the line holds it
    None,       // leave the text empty
};

Rule ruleOf(qsizetype s) {
    switch (s) {
    case 1:
        return Rule::Collect;
    case 2:
        return Rule::KeepCommon;
    case 3:
        return Rule::KeepUnused;
    default:
        return Rule::None;
    }
}

// The toys TextPos finds in the working text.
ToySet toysIn(QStringView text) {
    ToySet toys = 0;
    for (std::size_t toy = 1; toy <= toyCount; ++toy) {
        if (TextPos(ToyNames[toy], text) > 0) {
            toys |= bitOf(toy);
        }
    }
    return toys;
}

// Every toy of the catalogue, each after a space.
QString catalogueText() {
    QString text;
    for (std::size_t toy = 1; toy <= toyCount; ++toy) {
        text += u' ';
        text += ToyNames[toy];
    }
    return text;
}

// Walks the records once, each line's toys in catalogue order, and changes the
// working text as the rule says. Which toys the text holds is kept in a set that
// is worked out again from the text after every change, so a line is only looked
// at for the toys whose presence in it can still change the text; once none can,
// the remaining lines are passed over.
QString workingText(Rule rule, const LineList& records) {
    if (rule == Rule::None) {
        return {};
    }
    QString text = rule == Rule::Collect ? QString() : catalogueText();
    ToySet inText = toysIn(text);

    records.forEachLine([&](QStringView line) {
        const ToySet asked =
            rule == Rule::Collect ? static_cast<ToySet>(allToys & ~inText) : inText;
        if (asked == 0) {
            return;
        }
        const ToySet found = ToyScanner::occurring(line, asked);
        // The first change in a line comes from a toy asked about: one found for
        // Collect and KeepUnused, one missing for KeepCommon. Most lines have none.
        if (found == (rule == Rule::KeepCommon ? asked : ToySet{0})) {
            return;
        }
        for (std::size_t toy = 1; toy <= toyCount; ++toy) {
            const ToySet bit = bitOf(toy);
            const QStringView name = ToyNames[toy];
            // The text changes only by whole names, so a toy that was not asked about
            // cannot come to matter within the line; it is looked up all the same.
            const auto inLine = [&] {
                return (asked & bit) != 0 ? (found & bit) != 0 : TextPos(name, line) > 0;
            };
            if (rule == Rule::Collect) {
                if ((inText & bit) == 0 && inLine()) {
                    text += u' ';
                    text += name;
                    inText = toysIn(text);
                }
            } else if ((inText & bit) != 0 && inLine() == (rule == Rule::KeepUnused)) {
                deleteChars(text, TextPos(name, text), name.size());
                inText = toysIn(text);
            }
        }
    });
    return text;
}

// Takes out one space of every run of spaces in turn, always at the first pair left.
void squeezeSpaces(QString& text) {
    constexpr QStringView pair = u"  ";
    for (qsizetype at = TextPos(pair, text); at > 0; at = TextPos(pair, text)) {
        deleteChars(text, at, 1);
    }
}

} // namespace

std::optional<QueryAnswer> askQuery(qsizetype s, const LineList& records) {
    if (s <= 0) {
        return std::nullopt;
    }
    if (s >= static_cast<qsizetype>(QueryFunctions.size())) {
        throw registry::listIndexError(s);
    }

    QueryAnswer result;
    result.question = QueryFunctions[static_cast<std::size_t>(s)].toString() + u' ';

    QString text = workingText(ruleOf(s), records);
    squeezeSpaces(text);
    if (text.size() < 2) {
        text = QStringLiteral("no any toys");
    }
    result.answer = text + u' ';
    return result;
}

} // namespace registry
