#include "ToyQueries.hpp"

#include "Errors.hpp"
#include "FixedLists.hpp"
#include "TextPos.hpp"

#include <QStringMatcher>
#include <algorithm>
#include <array>

namespace registry {

namespace {

// Entry 0 of ToyNames is the blank entry of the choice list; the toys follow it.
constexpr std::size_t firstToy = 1;

static_assert(std::none_of(ToyNames.begin() + firstToy, ToyNames.end(),
                           [](QStringView name) { return name.isEmpty(); }),
              "every toy has a name to look for");

// What a question does to its text for a toy of a record line.
enum class Rule {
    Collect,    // append the toy when the text lacks it and the line holds it
    KeepCommon, // delete the toy from the text when the text holds it and the line does not
    KeepUnused, // delete the toy from the text when both hold it
};

// The rule of question s, 1 to 3: answer() takes no other.
constexpr std::array<Rule, 3> questionRules{Rule::Collect, Rule::KeepCommon, Rule::KeepUnused};
static_assert(questionRules.size() + 1 == QueryFunctions.size(), "a rule for every question");

Rule ruleOf(qsizetype s) {
    return questionRules.at(static_cast<std::size_t>(s - 1));
}

// Every toy of the catalogue, each after a space.
QString catalogueText() {
    QString text;
    for (std::size_t toy = firstToy; toy < ToyNames.size(); ++toy) {
        text += u' ';
        text += ToyNames[toy];
    }
    return text;
}

// Whether TextPos finds each toy in a text, by its index in ToyNames.
using ToysFound = std::array<bool, ToyNames.size()>;

ToysFound toysFoundIn(QStringView text) {
    ToysFound found{};
    for (std::size_t toy = firstToy; toy < ToyNames.size(); ++toy) {
        found[toy] = TextPos(ToyNames[toy], text) > 0;
    }
    return found;
}

// Takes the record lines from the first to the last and, in each line, the
// toys in catalogue order, and changes the text as the rule says.
//
// Two things only save time. Which toys the text holds is worked out again
// when the text changes, not for every toy of every line. And each toy is
// looked for in the lines with one QStringMatcher, which skips ahead by up to
// the name's length where a plain search steps one character at a time.
QString workingText(Rule rule, const LineList& records) {
    QString text = rule == Rule::Collect ? QString() : catalogueText();
    ToysFound inText = toysFoundIn(text);

    std::array<QStringMatcher, ToyNames.size()> matchers;
    for (std::size_t toy = firstToy; toy < ToyNames.size(); ++toy) {
        matchers[toy].setPattern(ToyNames[toy].toString());
    }

    records.forEachLine([&](QStringView line) {
        for (std::size_t toy = firstToy; toy < ToyNames.size(); ++toy) {
            const QStringView name = ToyNames[toy];
            const auto inLine = [&] {
                return matchers[toy].indexIn(line) >= 0;
            };
            switch (rule) {
            case Rule::Collect:
                if (!inText[toy] && inLine()) {
                    text += u' ';
                    text += name;
                    inText = toysFoundIn(text);
                }
                break;
            case Rule::KeepCommon:
                if (inText[toy] && !inLine()) {
                    deleteChars(text, TextPos(name, text), name.size());
                    inText = toysFoundIn(text);
                }
                break;
            case Rule::KeepUnused:
                if (inText[toy] && inLine()) {
                    deleteChars(text, TextPos(name, text), name.size());
                    inText = toysFoundIn(text);
                }
                break;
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

// The working text of the rule when the lines hold the toys as presence says.
// A toy is appended where it is first met and deleted wherever one line calls
// for it; the text comes out the same whatever the line that does.
QString workingText(Rule rule, const ToyPresence& presence) {
    QString text;
    switch (rule) {
    case Rule::Collect: {
        std::array<std::size_t, ToyNames.size() - firstToy> met{};
        std::size_t metCount = 0;
        for (std::size_t toy = firstToy; toy < ToyNames.size(); ++toy) {
            if (presence.linesWith[toy] > 0) {
                met[metCount++] = toy;
            }
        }
        // Catalogue order is kept among toys first met on the same line.
        std::stable_sort(met.begin(), met.begin() + metCount, [&](std::size_t a, std::size_t b) {
            return presence.firstLineWith[a] < presence.firstLineWith[b];
        });
        for (std::size_t at = 0; at < metCount; ++at) {
            text += u' ';
            text += ToyNames[met[at]];
        }
        break;
    }
    case Rule::KeepCommon:
    case Rule::KeepUnused:
        text = catalogueText();
        for (std::size_t toy = firstToy; toy < ToyNames.size(); ++toy) {
            const bool deleted = rule == Rule::KeepCommon ? presence.linesWith[toy] < presence.lines
                                                          : presence.linesWith[toy] > 0;
            if (deleted) {
                const QStringView name = ToyNames[toy];
                deleteChars(text, TextPos(name, text), name.size());
            }
        }
        break;
    }
    return text;
}

// The question's two lines, from its working text.
template <typename Records> std::optional<QueryAnswer> answer(qsizetype s, const Records& records) {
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

} // namespace

std::optional<QueryAnswer> askQuery(qsizetype s, const LineList& records) {
    return answer(s, records);
}

std::optional<QueryAnswer> askQuery(qsizetype s, const ToyPresence& presence) {
    return answer(s, presence);
}

} // namespace registry
