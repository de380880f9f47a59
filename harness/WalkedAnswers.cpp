/*
 * Answers a question by editing a working text, record by record and toy by toy, and tidying its
 * spaces at the end.
 */
#include "harness/WalkedAnswers.hpp"

#include "registry/FixedLists.hpp"
#include "registry/TextPos.hpp"

#include <QRegularExpression>
#include <span>

namespace harness {

registry::QueryAnswer walkedAnswer(qsizetype s, const registry::LineList& records) {
    using registry::TextPos;
    // Entry 0 is the blank entry of the choice list.
    const auto toys = std::span(registry::ToyNames).subspan(1);
    QString working;
    // Question 1 starts empty and gathers toys. Question 2 starts full and strikes each toy some
    // line lacks, question 3 each toy some line holds, so without records both keep the full list.
    if (s != 1) {
        for (const QStringView toy : toys) {
            working += u' ';
            working += toy;
        }
    }
    for (qsizetype index = 0; index < records.count(); ++index) {
        const QString line = records.line(index);
        for (const QStringView toy : toys) {
            const bool inWorking = TextPos(toy, working) > 0;
            const bool inLine = TextPos(toy, line) > 0;
            if (s == 1 && !inWorking && inLine) {
                working += u' ';
                working += toy;
            } else if (s != 1 && inWorking && inLine == (s == 3)) {
                // Only the name goes, not its space, so neighbouring spaces are left for the
                // shrinking below.
                registry::deleteChars(working, TextPos(toy, working), toy.size());
            }
        }
    }
    working.replace(QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral(" "));
    // When every toy is struck, the spaces left shrink to one, so a length under 2 means no toy.
    if (working.size() < 2) {
        working = QStringLiteral("no any toys");
    }
    return {registry::QueryFunctions[static_cast<std::size_t>(s)].toString() + u' ',
            working + u' '};
}

} // namespace harness
