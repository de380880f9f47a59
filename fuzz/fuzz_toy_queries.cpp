// The three questions over any record lines, checked against a plain
// reference: for each toy of the catalogue, whether some line, every line or
// no line holds its name.

#include "FuzzCheck.hpp"
#include "harness/InMemoryLines.hpp"
#include "harness/WalkedAnswers.hpp"
#include "registry/ByteText.hpp"
#include "registry/FixedLists.hpp"
#include "registry/LineFactsIndex.hpp"
#include "registry/ToyQueries.hpp"

#include <QList>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace registry;
using harness::InMemoryLines;

namespace {

constexpr qsizetype toyCount = static_cast<qsizetype>(ToyNames.size()) - 1;
constexpr QStringView noToys = u"no any toys ";

// The record lines as the register reads them: split at CR LF, where a break
// at the very end ends the last line instead of starting an empty one.
QList<QStringView> recordLines(QStringView text) {
    QList<QStringView> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = text.indexOf(u"\r\n", start);
        if (end < 0) {
            lines.append(text.sliced(start));
            break;
        }
        lines.append(text.sliced(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The catalogue index (1..toyCount) of a name, or 0 when it is none.
qsizetype toyIndex(QStringView name) {
    for (qsizetype toy = 1; toy <= toyCount; ++toy) {
        if (ToyNames[static_cast<std::size_t>(toy)] == name) {
            return toy;
        }
    }
    return 0;
}

bool holds(QStringView line, qsizetype toy) {
    return line.contains(ToyNames[static_cast<std::size_t>(toy)]);
}

// The toys an answer should name: for question 1 in the order they are first
// met (line by line, catalogue order within a line); for 2 and 3 in catalogue
// order.
QList<qsizetype> expectedToys(qsizetype s, const QList<QStringView>& lines) {
    QList<qsizetype> toys;
    if (s == 1) {
        for (const QStringView line : lines) {
            for (qsizetype toy = 1; toy <= toyCount; ++toy) {
                if (holds(line, toy) && !toys.contains(toy)) {
                    toys.append(toy);
                }
            }
        }
        return toys;
    }
    for (qsizetype toy = 1; toy <= toyCount; ++toy) {
        bool inEvery = true;
        bool inAny = false;
        for (const QStringView line : lines) {
            const bool found = holds(line, toy);
            inEvery = inEvery && found;
            inAny = inAny || found;
        }
        if (s == 2 ? inEvery : !inAny) {
            toys.append(toy);
        }
    }
    return toys;
}

void printToys(const char* label, const QList<qsizetype>& toys) {
    QString names;
    for (const qsizetype toy : toys) {
        names += u' ';
        names += ToyNames[static_cast<std::size_t>(toy)];
    }
    fuzzcheck::print(label, names);
}

// Reads an answer: " name name ... " (a space before each name and one at the
// end), with one more space at the end for questions 2 and 3 whose text lost
// its last catalogue toy; or "no any toys ". Fails on anything else.
QList<qsizetype> answerToys(qsizetype s, QStringView answer) {
    // Shows the answer before a check of its form fails.
#define ANSWER_CHECK(condition)                                                                    \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "question %lld\n", static_cast<long long>(s));                    \
            fuzzcheck::print("answer", answer);                                                    \
            fuzzcheck::fail(#condition);                                                           \
        }                                                                                          \
    } while (false)

    ANSWER_CHECK(answer.endsWith(u' '));
    if (answer == noToys) {
        return {};
    }
    ANSWER_CHECK(answer.size() >= 3 && answer.startsWith(u' ') && answer[1] != u' ');

    QStringView names = answer.sliced(1, answer.size() - 2);
    const bool extraSpace = names.endsWith(u' ');
    if (extraSpace) {
        ANSWER_CHECK(s == 2 || s == 3);
        names.chop(1);
    }
    QList<qsizetype> toys;
    for (const QStringView name : names.split(u' ')) {
        const qsizetype toy = toyIndex(name);
        ANSWER_CHECK(toy != 0);
        ANSWER_CHECK(!toys.contains(toy));
        ANSWER_CHECK(s == 1 || toys.isEmpty() || toys.back() < toy);
        toys.append(toy);
    }
    // Questions 2 and 3 delete names from the whole catalogue: deleting the last
    // one leaves the space that stood before it.
    const bool lastToyDeleted = toys.back() != toyCount;
    ANSWER_CHECK(extraSpace == (s != 1 && lastToyDeleted));
    return toys;
#undef ANSWER_CHECK
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = decodeText(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const InMemoryLines records(text);
    const QList<QStringView> lines = recordLines(text);
    FUZZ_CHECK(records.count() == lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK_EQ(records.line(i), lines[i].toString());
    }

    // The answers as the window works them out: from what each line holds.
    std::vector<LineFacts> facts;
    for (const QStringView line : lines) {
        facts.push_back(factsOf(line));
    }
    LineFactsIndex index;
    index.assign(facts);
    const ToyPresence presence = index.presence(records.count());

    for (qsizetype s = 1; s <= 3; ++s) {
        const auto result = askQuery(s, presence);
        FUZZ_CHECK(result.has_value());
        FUZZ_CHECK_EQ(result->answer, harness::walkedAnswer(s, records).answer);
        FUZZ_CHECK_EQ(result->question,
                      QueryFunctions[static_cast<std::size_t>(s)].toString() + u' ');

        const QList<qsizetype> expected = expectedToys(s, lines);
        const QList<qsizetype> answered = answerToys(s, result->answer);
        if (answered != expected) {
            std::fprintf(stderr, "question %lld\n", static_cast<long long>(s));
            fuzzcheck::print("answer", result->answer);
            printToys("expected toys", expected);
            fuzzcheck::fail("the answer names the toys the records call for");
        }
    }
    return 0;
}
