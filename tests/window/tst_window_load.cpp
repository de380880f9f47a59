#include "harness/BoxEdits.hpp"
#include "harness/Files.hpp"
#include "harness/WhenProgressShows.hpp"
#include "harness/WindowDriver.hpp"
#include "registry/files/RecordLimits.hpp"
#include "window/StepGuard.hpp"
#include "window/recordbox/RecordBoxFill.hpp"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <functional>

using namespace Shown;

using harness::contentsOf;
using harness::WhenProgressShows;
using harness::writeFile;

namespace {

// Record lines, each ended by lineEnd, until the text is at least length units
// long: with U+2029 as the box's document holds them, with CR LF as a file.
QString recordLines(qsizetype length, QStringView lineEnd = u"\u2029") {
    QString text;
    text.reserve(length + 64);
    for (int number = 1; text.size() < length; ++number) {
        text += QStringLiteral("Preschool-") + QString::number(number) +
                QStringLiteral(": kukly lego ");
        text += lineEnd;
    }
    return text;
}

// A register long enough to load in pieces for a good while, so that its
// progress shows and the test acts on it before the load ends: sized from how
// fast a fill runs here to take at least four times the delay, whatever the
// machine, and never shorter than four one-piece texts.
QByteArray longRegister() {
    const QString sample = recordLines(2 * recordBoxFillInOnePiece);
    QWidget window;
    QPlainTextEdit box(&window);
    QElapsedTimer clock;
    clock.start();
    harness::fillAsALoad(box, sample, window);
    const double unitsPerMillisecond = double(sample.size()) / double(clock.elapsed() + 1);
    const auto wanted =
        qsizetype(unitsPerMillisecond * 4.0 * double(recordBoxFillProgressDelay.count()));
    const qsizetype length =
        std::clamp(wanted, 4 * recordBoxFillInOnePiece, qsizetype(registry::RecordBoxCapacity / 2));
    return recordLines(length, u"\r\n").toUtf8();
}

} // namespace

// Loading a register long enough to go into the box in pieces: its progress,
// its Cancel, what undo does after it, and the window held off meanwhile.
class WindowLoadTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;
    QString longFile_;
    // Just long enough to go in in pieces.
    QString piecesFile_;

    // A register typed in Add mode, its last step still to be undone.
    static void addOneRecord(WindowDriver& driver) {
        driver.addRecord(QStringLiteral("1"), {Row::lego, Row::blank});
    }

    // Stops the load whose progress shows, as the row's user does.
    static void stopTheLoad(const QString& how, WindowDriver& driver, QProgressDialog& progress) {
        if (how == QStringLiteral("button")) {
            auto* const cancel = progress.findChild<QPushButton*>();
            QVERIFY(cancel != nullptr);
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else if (how == QStringLiteral("escape")) {
            QTest::keyClick(&progress, Qt::Key_Escape);
        } else if (how == QStringLiteral("window")) {
            // Where the keyboard may still be while the dialog shows.
            QTest::keyClick(driver.ListBox1(), Qt::Key_Escape);
        } else {
            progress.close();
        }
    }

    void startLoad(WindowDriver& driver) const { driver.runFileOperation(longFile_, Row::load); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        longFile_ = folder_.filePath(QStringLiteral("long.txt"));
        QVERIFY(writeFile(longFile_, longRegister()));
        piecesFile_ = folder_.filePath(QStringLiteral("pieces.txt"));
        QVERIFY(
            writeFile(piecesFile_,
                      recordLines(recordBoxFillInOnePiece + recordBoxFillPiece, u"\r\n").toUtf8()));
    }

    // Cancel, Escape or closing the progress dialog stops the load and leaves
    // the register as it was, its undo history included; the user is back at
    // the file name, as after a failed load, with nothing to read.
    void cancelLeavesTheRegisterAsItWas_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << QStringLiteral("button");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("dialog closed") << QStringLiteral("close");
        QTest::newRow("Escape in the window") << QStringLiteral("window");
    }

    void cancelLeavesTheRegisterAsItWas() {
        QFETCH(QString, how);
        WindowDriver driver;
        addOneRecord(driver);
        const QString before = driver.records();
        const QTextDocument* const document = driver.Memo1()->document();
        WhenProgressShows stop(driver.form(), [&how, &driver](QProgressDialog& progress) {
            stopTheLoad(how, driver, progress);
        });
        // The caret somewhere a jump to the start or the end would show.
        QTextCursor caret = driver.Memo1()->textCursor();
        caret.setPosition(5);
        caret.setPosition(9, QTextCursor::KeepAnchor);
        driver.Memo1()->setTextCursor(caret);
        startLoad(driver);
        QVERIFY(stop.acted());
        QCOMPARE(driver.records(), before);
        QCOMPARE(driver.Memo1()->document(), document);
        QCOMPARE(driver.Memo1()->textCursor().anchor(), 5);
        QCOMPARE(driver.Memo1()->textCursor().position(), 9);
        QCOMPARE(driver.prompt(), QStringLiteral("Enter file name"));
        QCOMPARE(driver.shownControls(), nameEntry);
        QVERIFY(driver.dialogs().shown.empty());
        QTRY_VERIFY(driver.form().findChild<QProgressDialog*>() == nullptr);
        QTest::keySequence(driver.Memo1(), QKeySequence::Undo);
        QCOMPARE(driver.records(), QStringLiteral("Preschool-1: lego\r\n"));
    }

    // A load stopped, however it was, leaves nothing behind: the next load in
    // pieces in the same window runs to its end.
    void loadAfterAStoppedLoadRunsToItsEnd_data() { cancelLeavesTheRegisterAsItWas_data(); }

    void loadAfterAStoppedLoadRunsToItsEnd() {
        QFETCH(QString, how);
        WindowDriver driver;
        addOneRecord(driver);
        {
            WhenProgressShows stop(driver.form(), [&how, &driver](QProgressDialog& progress) {
                stopTheLoad(how, driver, progress);
            });
            startLoad(driver);
            QVERIFY(stop.acted());
        }
        QCOMPARE(driver.shownControls(), nameEntry);
        QTRY_VERIFY(driver.form().findChild<QProgressDialog*>() == nullptr);
        driver.Edit1()->selectAll();
        driver.type(piecesFile_);
        driver.enter();
        driver.pick(Row::load);
        QCOMPARE(driver.records(), QString::fromUtf8(contentsOf(piecesFile_)));
        QCOMPARE(driver.shownControls(), menu);
        QVERIFY(driver.dialogs().shown.empty());
    }

    // A large register is kept aside as its text while the load fills, not as
    // its document: Cancel gives its text back, with the caret where it was.
    void cancelOverALargeRegisterGivesItsTextBack() {
        WindowDriver driver;
        QString large;
        for (int number = 1; number <= 300'000; ++number) {
            large += QStringLiteral("Preschool-%1: kukly lego\n").arg(number);
        }
        driver.setRecords(large);
        QTextCursor caret = driver.Memo1()->textCursor();
        caret.setPosition(1000);
        caret.setPosition(1010, QTextCursor::KeepAnchor);
        driver.Memo1()->setTextCursor(caret);
        const QString before = driver.records();
        WhenProgressShows stop(driver.form(), [](QProgressDialog& progress) {
            QTest::keyClick(&progress, Qt::Key_Escape);
        });
        startLoad(driver);
        QVERIFY(stop.acted());
        QCOMPARE(driver.records(), before);
        QCOMPARE(driver.Memo1()->textCursor().anchor(), 1000);
        QCOMPARE(driver.Memo1()->textCursor().position(), 1010);
        QCOMPARE(driver.prompt(), QStringLiteral("Enter file name"));
        QVERIFY(driver.dialogs().shown.empty());
    }

    // No key, click or other handler acts while the load runs; the window's
    // close waits until the load has stopped, then ends the program's window.
    void windowIsHeldOffWhileTheLoadRuns() {
        WindowDriver driver;
        addOneRecord(driver);
        const QString before = driver.records();
        const QByteArray stored = contentsOf(longFile_);
        WhenProgressShows meddle(driver.form(), [&driver](QProgressDialog&) {
            // A save chosen in the list and a mode button, as if clicked.
            driver.select(Row::save);
            driver.raiseChoice();
            Q_EMIT driver.Button1()->clicked();
            QTest::keyClick(driver.ListBox1(), Qt::Key_Up);
            QTest::keyClick(driver.ListBox1(), Qt::Key_Return);
            QVERIFY(driver.form().close() == false);
            QVERIFY(driver.form().isVisible());
        });
        startLoad(driver);
        QVERIFY(meddle.acted());
        QCOMPARE(contentsOf(longFile_), stored);
        QCOMPARE(driver.records(), before);
        QVERIFY(driver.dialogs().shown.empty());
        QTRY_VERIFY(!driver.form().isVisible());
    }

    // After a long load, the next step is undone and redone on its own, and
    // the load itself is never undone.
    void undoAfterALongLoadTakesBackOnlyTheNextStep() {
        WindowDriver driver;
        addOneRecord(driver);
        startLoad(driver);
        const QString loaded = QString::fromUtf8(contentsOf(longFile_));
        QCOMPARE(driver.records(), loaded);
        QCOMPARE(driver.shownControls(), menu);
        driver.addRecord(QStringLiteral("x7"), {});
        const QString opened = loaded + QStringLiteral("Preschool-x7:\r\n");
        QCOMPARE(driver.records(), opened);
        QPlainTextEdit& box = *driver.Memo1();
        box.setFocus(Qt::MouseFocusReason);
        QTest::keySequence(&box, QKeySequence::Undo);
        QCOMPARE(driver.records(), loaded + QStringLiteral("\r\n"));
        QTest::keySequence(&box, QKeySequence::Undo);
        QCOMPARE(driver.records(), loaded);
        QTest::keySequence(&box, QKeySequence::Undo);
        QCOMPARE(driver.records(), loaded);
        QVERIFY(!box.document()->isUndoAvailable());
        QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(driver.records(), loaded + QStringLiteral("\r\n"));
        QTest::keyClick(&box, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(driver.records(), opened);
    }

    // The progress shows only once a fill has run for its delay, and never
    // for a text that goes in at once.
    void progressShowsOnlyAfterItsDelay_data() {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<bool>("shows");
        QTest::newRow("long") << 8 * recordBoxFillInOnePiece << true;
        QTest::newRow("short") << recordBoxFillInOnePiece << false;
    }

    void progressShowsOnlyAfterItsDelay() {
        QFETCH(qsizetype, length);
        QFETCH(bool, shows);
        const QString text = recordLines(length).left(length);
        QWidget window;
        QPlainTextEdit box(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QElapsedTimer clock;
        qint64 shownAfter = -1;
        QTimer watch;
        connect(&watch, &QTimer::timeout, &window, [&] {
            const auto* const progress = window.findChild<QProgressDialog*>();
            if (shownAfter < 0 && progress != nullptr && progress->isVisible()) {
                shownAfter = clock.elapsed();
            }
        });
        watch.start(1);
        // The fill is held back after its first piece for the whole delay, so
        // that however fast the machine, the next piece finds the delay over
        // and pieces left to go: the progress shows then.
        int pieces = 0;
        bool shownAtSecondPiece = false;
        const auto holdAfterFirstPiece = [&] {
            if (++pieces == 1) {
                QTest::qWait(int(recordBoxFillProgressDelay.count()));
            } else if (pieces == 2) {
                const auto* const progress = window.findChild<QProgressDialog*>();
                shownAtSecondPiece = progress != nullptr && progress->isVisible();
            }
            return false;
        };
        clock.start();
        harness::fillAsALoad(box, text, window, holdAfterFirstPiece);
        watch.stop();
        QCOMPARE(box.document()->toRawText(), text);
        QCOMPARE(pieces > 2, shows);
        QCOMPARE(shownAtSecondPiece, shows);
        if (shows) {
            QVERIFY(shownAfter >= recordBoxFillProgressDelay.count());
        } else {
            QCOMPARE(shownAfter, qint64(-1));
        }
        QVERIFY(window.findChild<QProgressDialog*>() == nullptr);
    }

    // Where a piece of the fill ends at a line separator, or between the
    // halves of a surrogate pair, the box still holds the same text: one line
    // break, one character.
    void pieceBoundaryKeepsBreaksAndCharacters_data() {
        QTest::addColumn<QString>("atBoundary");
        QTest::addColumn<int>("beforeBoundary");
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<QString>("nextLine");
        const QString record = QStringLiteral("Preschool-1: kukly lego ");
        QTest::newRow("separator | ") << QStringLiteral("\u2029") << 1 << QString() << record;
        QTest::newRow("surrogate pair | ")
            << QStringLiteral("\U0001F9F8\u2029") << 1 << QStringLiteral("\U0001F9F8") << record;
        QTest::newRow("separator | separator")
            << QStringLiteral("\u2029\u2029") << 1 << QString() << QString();
    }

    void pieceBoundaryKeepsBreaksAndCharacters() {
        QFETCH(QString, atBoundary);
        QFETCH(int, beforeBoundary);
        QFETCH(QString, lineEnd);
        QFETCH(QString, nextLine);
        // The first piece ends beforeBoundary units into atBoundary; the lines
        // before it are short, as records are.
        QString text = recordLines(recordBoxFillPiece - 64);
        const qsizetype lineStart = text.size();
        const QString line = QStringLiteral("Preschool-0:") +
                             QString(recordBoxFillPiece - beforeBoundary - lineStart - 12, u' ');
        text += line + atBoundary + recordLines(recordBoxFillInOnePiece);
        QCOMPARE(text.mid(recordBoxFillPiece - beforeBoundary, atBoundary.size()), atBoundary);
        const int lines = int(text.count(QChar::ParagraphSeparator));
        QWidget window;
        QPlainTextEdit box(&window);
        harness::fillAsALoad(box, text, window);
        QCOMPARE(box.document()->blockCount(), lines + 1);
        const QTextBlock atPiece = box.document()->findBlockByNumber(
            int(text.first(lineStart).count(QChar::ParagraphSeparator)));
        QCOMPARE(atPiece.text(), line + lineEnd);
        QCOMPARE(atPiece.next().text(), nextLine);
        QCOMPARE(box.document()->toRawText(), text);
    }
};

QTEST_MAIN(WindowLoadTest)
#include "tst_window_load.moc"
