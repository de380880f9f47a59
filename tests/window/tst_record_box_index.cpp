#include "harness/BoxEdits.hpp"
#include "harness/WindowDriver.hpp"
#include "registry/RecordEntry.hpp"
#include "window/controls/TextBox.hpp"
#include "window/recordbox/RecordBoxFill.hpp"
#include "window/recordbox/RecordBoxIndex.hpp"
#include "window/recordbox/RecordBoxLines.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>
#include <memory>
#include <random>
#include <vector>

using harness::Kind;

Q_DECLARE_METATYPE(std::vector<Kind>)

namespace {

const QString threePreschools = QStringLiteral(
    "Preschool-1: kukly lego \r\nPreschool-2: lego kubiky \r\nPreschool-3: velosiped\r\n");

// The record box as the window has it, its toy index on its document, in a
// shown window of its own.
struct TrackedBox {
    QWidget window;
    TextBox* box = new TextBox(&window);
    RecordBoxIndex* toys = new RecordBoxIndex(*box);

    explicit TrackedBox(const QString& text) {
        (new QVBoxLayout(&window))->addWidget(box);
        window.resize(300, 300);
        window.show();
        box->setPlainText(text);
        box->setFocus();
    }
};

std::vector<std::uint8_t> randomBytes(unsigned seed, std::size_t count) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& value : bytes) {
        value = static_cast<std::uint8_t>(byte(generator));
    }
    return bytes;
}

} // namespace

// The record box's toy index against the plain walk over the box's lines:
// after every edit, of every kind, the three answers worked out from the index
// are the walk's, character for character.
class RecordBoxIndexTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each kind of change on its own (undo and redo after the changes they
    // take back), so that a kind the index misses fails its own row.
    void eachKindOfChangeKeepsTheAnswers_data() {
        QTest::addColumn<std::vector<Kind>>("kinds");
        QTest::newRow("insert") << std::vector{Kind::Insert};
        QTest::newRow("delete") << std::vector{Kind::Insert, Kind::Delete};
        QTest::newRow("typing") << std::vector{Kind::Type};
        QTest::newRow("typing over a selection") << std::vector{Kind::TypeOver};
        QTest::newRow("paste") << std::vector{Kind::Paste};
        QTest::newRow("paste of many lines") << std::vector{Kind::PasteMany};
        QTest::newRow("program steps") << std::vector{Kind::ProgramStep};
        QTest::newRow("undo of typing") << std::vector{Kind::Type, Kind::Type, Kind::Undo};
        QTest::newRow("undo of program steps")
            << std::vector{Kind::ProgramStep, Kind::ProgramStep, Kind::Undo};
        QTest::newRow("redo") << std::vector{Kind::ProgramStep, Kind::Type, Kind::Undo, Kind::Undo,
                                             Kind::Redo};
        QTest::newRow("load") << std::vector{Kind::Load};
        QTest::newRow("emptied") << std::vector{Kind::ClearAll, Kind::Insert};
    }

    void eachKindOfChangeKeepsTheAnswers() {
        QFETCH(std::vector<Kind>, kinds);
        TrackedBox tracked(threePreschools);
        const std::vector<std::uint8_t> bytes = randomBytes(7, 4096);
        harness::ByteSource source(bytes);
        for (int round = 0; round < 40; ++round) {
            for (const Kind kind : kinds) {
                const QString edit =
                    harness::applyEdit(kind, *tracked.box, *tracked.toys, tracked.window, source);
                const QString differs = harness::keptDiffers(*tracked.box, *tracked.toys);
                QVERIFY2(differs.isEmpty(), qPrintable(edit + QStringLiteral(": ") + differs));
            }
        }
    }

    // Long random runs of every kind of change mixed.
    void randomChangesKeepTheAnswers_data() {
        QTest::addColumn<unsigned>("seed");
        for (unsigned seed = 1; seed <= 8; ++seed) {
            QTest::addRow("seed %u", seed) << seed;
        }
    }

    void randomChangesKeepTheAnswers() {
        QFETCH(unsigned, seed);
        TrackedBox tracked(threePreschools);
        const std::vector<std::uint8_t> bytes = randomBytes(seed, 8192);
        harness::ByteSource source(bytes);
        for (int step = 0; !source.empty(); ++step) {
            const QString edit =
                harness::applyEdit(*tracked.box, *tracked.toys, tracked.window, source);
            // Now and then the event loop runs, as it does between a user's keys.
            if (step % 7 == 0) {
                QCoreApplication::processEvents();
            }
            const QString differs = harness::keptDiffers(*tracked.box, *tracked.toys);
            QVERIFY2(differs.isEmpty(),
                     qPrintable(QStringLiteral("step %1, %2: %3").arg(step).arg(edit, differs)));
        }
    }

    // Undo and redo of a step that changed the register at both ends: the
    // document reports all that lies between as changed.
    void undoOfARecordMovedFromTheTopKeepsTheAnswers() {
        QString text = QStringLiteral("Preschool-1: kukly \r\n");
        for (int number = 2; number <= 400; ++number) {
            text += QStringLiteral("Preschool-%1: lego piramidy \r\n").arg(number);
        }
        TrackedBox tracked(text);
        const auto fullList = [&tracked] {
            return registry::askQuery(1, tracked.toys->presence())->answer;
        };
        {
            RecordBoxLines records(*tracked.box, *tracked.toys);
            registry::startRecord(records);
        }
        {
            RecordBoxLines records(*tracked.box, *tracked.toys);
            registry::openRecord(records, u"1");
        }
        QCOMPARE(fullList(), QStringLiteral(" lego piramidy kukly "));
        tracked.box->undo();
        QCOMPARE(fullList(), QStringLiteral(" kukly lego piramidy "));
        QCOMPARE(harness::keptDiffers(*tracked.box, *tracked.toys), QString());
        tracked.box->undo();
        QCOMPARE(harness::keptDiffers(*tracked.box, *tracked.toys), QString());
        tracked.box->redo();
        tracked.box->redo();
        QCOMPARE(fullList(), QStringLiteral(" lego piramidy kukly "));
        QCOMPARE(harness::keptDiffers(*tracked.box, *tracked.toys), QString());
    }

    // A loaded text is read for the index from the text itself, unless the
    // document broke it into lines otherwise.
    void readFromTheLoadedText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("record file")
            << QString(threePreschools).replace(QStringLiteral("\r\n"), QStringLiteral("\u2029")) +
                   QStringLiteral("Preschool-4: lego");
        QTest::newRow("empty") << QString();
        // Each a break of the document's, so that "lego" is then in every line.
        QTest::newRow("lone CR") << QStringLiteral("lego\rlego\u2029lego\u2029");
        QTest::newRow("lone LF") << QStringLiteral("lego\nlego\u2029");
        QTest::newRow("CR LF") << QStringLiteral("lego\r\nlego\u2029");
        QTest::newRow("frame characters") << QStringLiteral("lego\uFDD0lego\uFDD1lego\u2029");
    }

    void readFromTheLoadedText() {
        QFETCH(QString, text);
        TrackedBox tracked(threePreschools);
        harness::fillAsALoad(*tracked.box, text, tracked.window);
        tracked.toys->readFrom(text);
        QCOMPARE(harness::keptDiffers(*tracked.box, *tracked.toys), QString());
    }

    // A text the box does not hold, of as many lines, is not taken for its.
    void aTextTheBoxDoesNotHoldIsReadFromTheBox() {
        TrackedBox tracked(threePreschools);
        tracked.toys->readFrom(QStringLiteral("lego\u2029lego\u2029lego\u2029"));
        QCOMPARE(harness::keptDiffers(*tracked.box, *tracked.toys), QString());
    }

    // A register large enough that a load puts it into the box in pieces.
    void loadInPiecesKeepsTheAnswers() {
        QString large;
        for (int number = 1; number <= 140000; ++number) {
            large += QStringLiteral("Preschool-%1: lego piramidy \u2029").arg(number);
        }
        large += QStringLiteral("Preschool-last: velosiped kukly \u2029");
        TrackedBox tracked(threePreschools);
        harness::fillAsALoad(*tracked.box, large, tracked.window);
        QCOMPARE(harness::keptDiffers(*tracked.box, *tracked.toys), QString());
        tracked.box->undo();
        harness::fillAsALoad(*tracked.box, large, tracked.window);
        tracked.toys->readFrom(large);
        QCOMPARE(harness::keptDiffers(*tracked.box, *tracked.toys), QString());
        QCOMPARE(registry::askQuery(1, tracked.toys->presence())->answer,
                 QStringLiteral(" lego piramidy kukly velosiped "));
    }

    // The window itself answers from the index: what was typed into the
    // register, taken back and loaded shows in the answers.
    void windowAnswersWhatTheRegisterHoldsNow() {
        WindowDriver driver;
        driver.setRecords(threePreschools);
        driver.addRecord(QStringLiteral("4"), {});
        QTest::keyClicks(driver.Memo1(), QStringLiteral(" mashinky"));
        driver.pick(Row::blank);
        driver.click(driver.Button3());
        driver.pick(Row::fullList);
        QCOMPARE(driver.results().split(QStringLiteral("\r\n")).at(1),
                 QStringLiteral(" kukly lego kubiky velosiped mashinky "));

        driver.pick(Row::blank);
        driver.addRecord(QStringLiteral("4"), {});
        // Takes back every step since the register was set: the record opened
        // again, the typing, the toys and the records added.
        while (driver.Memo1()->document()->isUndoAvailable()) {
            QTest::keyClick(driver.Memo1(), Qt::Key_Z, Qt::ControlModifier);
        }
        QCOMPARE(driver.records(), threePreschools);
        driver.pick(Row::blank);
        driver.click(driver.Button3());
        driver.pick(Row::fullList);
        QCOMPARE(driver.results().split(QStringLiteral("\r\n")).at(3),
                 QStringLiteral(" kukly lego kubiky velosiped "));

        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("register.txt"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("Preschool-9: konstructor\r\n");
        out.close();
        driver.pick(Row::blank);
        driver.runFileOperation(file, Row::load);
        driver.click(driver.Button3());
        driver.pick(Row::presentInAll);
        QCOMPARE(driver.results().split(QStringLiteral("\r\n")).at(5),
                 QStringLiteral(" konstructor  "));
        QCOMPARE(driver.messages(), QString());
    }
};

QTEST_MAIN(RecordBoxIndexTest)
#include "tst_record_box_index.moc"
