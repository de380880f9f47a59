#include "harness/BoxNotation.hpp"
#include "harness/InMemoryLines.hpp"
#include "harness/WalkedAnswers.hpp"
#include "registry/RecordEntry.hpp"
#include "registry/ToyQueries.hpp"
#include "window/recordbox/RecordBoxIndex.hpp"
#include "window/recordbox/RecordBoxLines.hpp"

#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

using namespace registry;
using harness::InMemoryLines;

namespace {

// A register of `lines` records: every line holds "lego" or "kukly" by turns,
// and only the last one "velosiped", so a question that skips the last line
// answers differently.
QString registerText(int lines, bool finalBreak) {
    QString text;
    for (int number = 1; number <= lines; ++number) {
        text += QStringLiteral("Preschool-%1:").arg(number);
        text += number % 2 == 0 ? QStringLiteral(" lego") : QStringLiteral(" kukly");
        if (number == lines) {
            text += QStringLiteral(" velosiped");
        }
        text += QLatin1Char(' ');
        if (number < lines || finalBreak) {
            text += QStringLiteral("\r\n");
        }
    }
    return text;
}

// What each line list says of the same register, and what the window's steps make of it.
struct Reading {
    qsizetype count = 0;
    QStringList lines;
    qsizetype found = -1;
    QStringList answers;

    bool operator==(const Reading&) const = default;
};

Reading read(const LineList& records, const QString& header) {
    Reading reading;
    reading.count = records.count();
    for (qsizetype index = 0; index < records.count(); ++index) {
        reading.lines << records.line(index);
    }
    reading.found = records.findLastStartingWith(header);
    return reading;
}

// As the window reads its record box: the answers from the box's line index.
Reading read(QPlainTextEdit& box, RecordBoxIndex& index, const QString& header) {
    Reading reading = read(RecordBoxLines(box, index), header);
    for (qsizetype question = 1; question <= 3; ++question) {
        const std::optional<QueryAnswer> reply = askQuery(question, index.presence());
        reading.answers << reply->question << reply->answer;
    }
    return reading;
}

// The reference: the answers from the questions' own walk over the lines.
Reading read(const InMemoryLines& records, const QString& header) {
    Reading reading = read(static_cast<const LineList&>(records), header);
    for (qsizetype question = 1; question <= 3; ++question) {
        const QueryAnswer reply = harness::walkedAnswer(question, records);
        reading.answers << reply.question << reply.answer;
    }
    return reading;
}

// Add mode on a register: a new open record, the number reopened, a toy added.
void reopen(LineList& records, const QString& number) {
    startRecord(records);
    openRecord(records, number);
    appendToy(records, u"mashinky");
}

} // namespace

Q_DECLARE_METATYPE(Reading)

// The record box's line list (RecordBoxLines over TextBoxLines, with the box's line
// index), the one the program runs, against the plain in-memory one
// (InMemoryLines) and the questions' walk over it: on short and long registers,
// with and without a final line break, and reopening a record at the top, in
// the middle and at the end, both must read and change the register alike.
class BoxLinesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAndEditsLikeTheTextLines_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("finalBreak");
        QTest::addColumn<QString>("number");
        for (const int lines : {0, 1, 63, 64, 65, 200}) {
            for (const bool finalBreak : {true, false}) {
                QStringList numbers{QStringLiteral("new")};
                if (lines > 0) {
                    numbers << QStringLiteral("1") << QString::number((lines + 1) / 2)
                            << QString::number(lines);
                }
                for (const QString& number : numbers) {
                    QTest::addRow("%d lines, %s, reopen %s", lines,
                                  finalBreak ? "final break" : "no final break", qPrintable(number))
                        << lines << finalBreak << number;
                }
            }
        }
    }

    void readsAndEditsLikeTheTextLines() {
        QFETCH(int, lines);
        QFETCH(bool, finalBreak);
        QFETCH(QString, number);
        const QString text = registerText(lines, finalBreak);
        QPlainTextEdit box;
        box.setPlainText(text);
        auto* const index = new RecordBoxIndex(box);
        InMemoryLines expected(text);
        const QString header = recordHeader(number);
        QCOMPARE(read(box, *index, header), read(expected, header));
        {
            RecordBoxLines records(box, *index);
            reopen(records, number);
        }
        reopen(expected, number);
        QCOMPARE(harness::linesJoinedByCrLf(*box.document()), expected.text());
        QCOMPARE(read(box, *index, header), read(expected, header));
    }
};

QTEST_MAIN(BoxLinesTest)
#include "tst_box_lines.moc"
