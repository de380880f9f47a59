#include "registry/ToyQueries.hpp"

#include "registry/Errors.hpp"
#include "registry/FixedLists.hpp"
#include "registry/TextPos.hpp"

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

// The rule of question s, 1 to 3: askQuery() takes no other.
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

} // namespace

std::optional<QueryAnswer> askQuery(qsizetype s, const ToyPresence& presence) {
    if (s <= 0) {
        return std::nullopt;
    }
    if (s >= static_cast<qsizetype>(QueryFunctions.size())) {
        throw registry::listIndexError(s);
    }

    QueryAnswer result;
    result.question = QueryFunctions[static_cast<std::size_t>(s)].toString() + u' ';

    QString text = workingText(ruleOf(s), presence);
    squeezeSpaces(text);
    if (text.size() < 2) {
        text = QStringLiteral("no any toys");
    }
    result.answer = text + u' ';
    return result;
}

} // namespace registry
