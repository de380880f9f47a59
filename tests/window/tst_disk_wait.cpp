#include "FuseMount.hpp"
#include "harness/Files.hpp"
#include "harness/WhenProgressShows.hpp"
#include "harness/WindowDriver.hpp"
#include "window/DiskWait.hpp"
#include "window/recordbox/RecordBoxFill.hpp"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace Shown;
using namespace std::chrono_literals;

using harness::contentsOf;
using harness::WhenProgressShows;
using harness::writeFile;

// Skips the test where no FUSE mount can be made here, and fails it where
// one could be but was not.
#define REQUIRE_MOUNT(mount)                                                                       \
    do {                                                                                           \
        if ((mount).unavailable()) {                                                               \
            QSKIP(qPrintable((mount).failure()));                                                  \
        }                                                                                          \
        QVERIFY2((mount).failure().isEmpty(), qPrintable((mount).failure()));                      \
    } while (false)

namespace {

// Past this, a window still waiting on the mount is let go, and the test fails.
constexpr auto mountDeadline = 60s;

// Past this, a load of a few bytes from a mount that answers is held by
// something else.
constexpr auto heldLoad = 20s;

const QByteArray oldBytes = QByteArrayLiteral("Preschool-9: kukly\r\n");
const QString newRegister = QStringLiteral("Preschool-1: lego \r\n");

// The file the save cases save over.
const QString savedName = QStringLiteral("r.txt");

// Readies a save over the old bytes on the mount: a record in the window and
// the file's name entered, the save to start when the test picks it.
bool readySave(const FuseMount& mount, WindowDriver& driver) {
    if (!writeFile(mount.beneath(savedName), oldBytes)) {
        return false;
    }
    driver.addRecord(QStringLiteral("1"), {Row::lego, Row::blank});
    driver.enterFileName(mount.mounted(savedName));
    return true;
}

QString labelOf(const QProgressDialog& progress) {
    const auto* const label = progress.findChild<QLabel*>();
    return label != nullptr ? label->text() : QString();
}

// Counts the events of one type a widget gets.
class EventCount : public QObject {
public:
    EventCount(QWidget& widget, QEvent::Type type)
        : type_(type) {
        widget.installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        count += event->type() == type_ ? 1 : 0;
        return false;
    }

private:
    QEvent::Type type_;
};

// Counts the paint events the window gets.
class PaintCount : public EventCount {
public:
    explicit PaintCount(QWidget& window)
        : EventCount(window, QEvent::Paint) {}
};

// Stops the step whose progress shows, as the row's user does.
void stopTheStep(const QString& how, WindowDriver& driver, QProgressDialog& progress) {
    if (how == QStringLiteral("button")) {
        auto* const cancel = progress.findChild<QPushButton*>();
        QVERIFY(cancel != nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
    } else if (how == QStringLiteral("escape")) {
        QTest::keyClick(&progress, Qt::Key_Escape);
    } else if (how == QStringLiteral("window")) {
        QTest::keyClick(driver.ListBox1(), Qt::Key_Escape);
    } else {
        progress.close();
    }
}

void addStopRows() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << QStringLiteral("button");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("dialog closed") << QStringLiteral("close");
    QTest::newRow("Escape in the window") << QStringLiteral("window");
}

} // namespace

// Loads and saves on a file system that stalls or syncs slowly: the window
// stays painted and answers, shows the progress, and stops or finishes as asked.
class DiskWaitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A load from a stalled mount: the window goes on handling its events and
    // shows the progress; Cancel, Escape or closing the dialog gives the
    // register back as it was, and the user is back at the file name.
    void stalledLoadStopsAtOnce_data() { addStopRows(); }

    void stalledLoadStopsAtOnce() {
        QFETCH(QString, how);
        FuseMount mount(FuseMount::Syncs::Pass, mountDeadline);
        REQUIRE_MOUNT(mount);
        QVERIFY(writeFile(mount.beneath(QStringLiteral("r.txt")), oldBytes));
        WindowDriver driver;
        driver.addRecord(QStringLiteral("1"), {Row::lego, Row::blank});
        const QString before = driver.records();
        driver.enterFileName(mount.mounted(QStringLiteral("r.txt")));
        PaintCount paints(driver.form());
        QString label;
        WhenProgressShows stop(driver.form(), [&](QProgressDialog& progress) {
            label = labelOf(progress);
            // The window is painted while the load waits.
            const int painted = paints.count;
            driver.form().update();
            QTRY_VERIFY(paints.count > painted);
            stopTheStep(how, driver, progress);
        });
        mount.stall();
        driver.pick(Row::load);
        QVERIFY(stop.acted());
        QCOMPARE(label, QStringLiteral("Loading the register..."));
        QCOMPARE(driver.records(), before);
        QCOMPARE(driver.prompt(), QStringLiteral("Enter file name"));
        QCOMPARE(driver.shownControls(), nameEntry);
        QVERIFY(driver.dialogs().shown.empty());
        QTRY_VERIFY(driver.form().findChild<QProgressDialog*>() == nullptr);
        QTest::keySequence(driver.Memo1(), QKeySequence::Undo);
        QCOMPARE(driver.records(), QStringLiteral("Preschool-1: lego\r\n"));
    }

    // A load left behind on a stalled mount keeps the thread it ran on; the
    // loads after it, from elsewhere, run while it waits, and after it ends.
    void loadsRunWhileAStoppedOneWaits() {
        FuseMount mount(FuseMount::Syncs::Pass, mountDeadline);
        REQUIRE_MOUNT(mount);
        QVERIFY(writeFile(mount.beneath(QStringLiteral("r.txt")), oldBytes));
        const QString elsewhere = mount.beneath(QStringLiteral("elsewhere.txt"));
        QVERIFY(writeFile(elsewhere, newRegister.toUtf8()));
        WindowDriver driver;
        driver.enterFileName(mount.mounted(QStringLiteral("r.txt")));
        WhenProgressShows stop(driver.form(), [&](QProgressDialog& progress) {
            stopTheStep(QStringLiteral("button"), driver, progress);
        });
        mount.stall();
        driver.pick(Row::load);
        QVERIFY(stop.acted());
        QVERIFY(diskWorkLeftBehind());
        for (const bool stalled : {true, false}) {
            driver.enterFileName(elsewhere);
            // A load that waits for the stalled one is given up on, and fails.
            QElapsedTimer waited;
            waited.start();
            const WhenProgressShows held(
                driver.form(), [&](QProgressDialog& progress) { progress.cancel(); },
                [&](const QProgressDialog&) {
                    return std::chrono::milliseconds(waited.elapsed()) > heldLoad;
                });
            driver.pick(Row::load);
            QVERIFY(!held.acted());
            QCOMPARE(driver.records(), newRegister);
            QVERIFY(driver.dialogs().shown.empty());
            driver.setRecords({});
            if (stalled) {
                mount.resume();
                QTRY_VERIFY(!diskWorkLeftBehind());
            }
        }
    }

    // A long load that waits for its read, then fills the box in pieces,
    // shows one dialog from the read through the fill, and it stays shown.
    void aLongLoadShowsOneDialogThroughout() {
        FuseMount mount(FuseMount::Syncs::Pass, mountDeadline);
        REQUIRE_MOUNT(mount);
        QByteArray bytes;
        for (int number = 1; bytes.size() < recordBoxFillInOnePiece + 64 * recordBoxFillPiece;
             ++number) {
            bytes += "Preschool-" + QByteArray::number(number) + ": kukly lego \r\n";
        }
        QVERIFY(writeFile(mount.beneath(QStringLiteral("long.txt")), bytes));
        WindowDriver driver;
        driver.enterFileName(mount.mounted(QStringLiteral("long.txt")));
        QProgressDialog* whileReading = nullptr;
        std::unique_ptr<EventCount> hides;
        int mostDialogs = 0;
        bool fillSeen = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            const auto dialogs = driver.form().findChildren<QProgressDialog*>();
            mostDialogs = std::max(mostDialogs, int(dialogs.size()));
            if (dialogs.size() != 1) {
                return;
            }
            QProgressDialog* const progress = dialogs.front();
            if (whileReading == nullptr && progress->isVisible()) {
                // Shown while the read waits: the read may go on.
                whileReading = progress;
                hides = std::make_unique<EventCount>(*progress, QEvent::Hide);
                mount.resume();
            } else if (whileReading != nullptr) {
                fillSeen = fillSeen || (progress->maximum() > 0 && progress->isVisible());
            }
        });
        watch.start(1);
        mount.stall();
        driver.pick(Row::load);
        watch.stop();
        QVERIFY(whileReading != nullptr);
        QVERIFY(fillSeen);
        QCOMPARE(mostDialogs, 1);
        // Gone once, at the end of the fill.
        QCOMPARE(hides->count, 1);
        QCOMPARE(driver.records(), QString::fromUtf8(bytes));
        QVERIFY(driver.dialogs().shown.empty());
    }

    // Keys typed while a load waits on a stalled mount act after it, in order.
    void keysTypedDuringAStalledLoadActAfterIt() {
        FuseMount mount(FuseMount::Syncs::Pass, mountDeadline);
        REQUIRE_MOUNT(mount);
        WindowDriver driver;
        const QString name = mount.mounted(QStringLiteral("r.txt"));
        driver.enterFileName(name);
        WhenProgressShows stop(driver.form(), [&](QProgressDialog& progress) {
            QWindow* const window = driver.form().windowHandle();
            QTest::keyClick(window, Qt::Key_X);
            QTest::keyClick(window, Qt::Key_2);
            QTest::mouseClick(progress.findChild<QPushButton*>(), Qt::LeftButton);
        });
        mount.stall();
        driver.pick(Row::load);
        QVERIFY(stop.acted());
        QCOMPARE(driver.prompt(), QStringLiteral("Enter file name"));
        QTRY_COMPARE(driver.Edit1()->text(), name + QStringLiteral("x2"));
        QVERIFY(driver.dialogs().shown.empty());
    }

    // A save stopped before its rename, while the mount stalls or its sync is
    // held: the old file stays as it was, and no file of the save's is left
    // once the mount goes on.
    void saveStoppedBeforeItsRenameLeavesTheOldFile_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("heldSync");
        for (const bool held : {true, false}) {
            const char* const where = held ? "sync held, " : "mount stalled, ";
            QTest::addRow("%sCancel button", where) << QStringLiteral("button") << held;
            QTest::addRow("%sEscape", where) << QStringLiteral("escape") << held;
            QTest::addRow("%sdialog closed", where) << QStringLiteral("close") << held;
        }
    }

    void saveStoppedBeforeItsRenameLeavesTheOldFile() {
        QFETCH(QString, how);
        QFETCH(bool, heldSync);
        FuseMount mount(heldSync ? FuseMount::Syncs::Held : FuseMount::Syncs::Pass, mountDeadline);
        REQUIRE_MOUNT(mount);
        const QString& name = savedName;
        WindowDriver driver;
        QVERIFY(readySave(mount, driver));
        bool newFileSeen = false;
        WhenProgressShows stop(driver.form(), [&](QProgressDialog& progress) {
            if (heldSync) {
                // The new file is written beside the old one and its sync held.
                QTRY_VERIFY(mount.syncHeld());
                newFileSeen = mount.entriesBeneath().size() == 2;
            }
            stopTheStep(how, driver, progress);
        });
        // The save tidies up before it ends: the dialog says so meanwhile, with no Cancel.
        bool cancelGone = false;
        WhenProgressShows stopping(
            driver.form(),
            [&](QProgressDialog& progress) {
                cancelGone = progress.findChild<QPushButton*>() == nullptr;
                mount.resume();
                mount.releaseSyncs();
            },
            [](const QProgressDialog& progress) {
                return labelOf(progress) == QStringLiteral("Stopping the save...");
            });
        if (!heldSync) {
            mount.stall();
        }
        driver.pick(Row::save);
        QVERIFY(stop.acted());
        QVERIFY(stopping.acted());
        QVERIFY(cancelGone);
        QCOMPARE(newFileSeen, heldSync);
        // FUSE keeps a file removed while open as .fuse_hidden… until the daemon
        // has taken its release, which a close does not wait for.
        QTRY_COMPARE(mount.entriesBeneath(), QStringList{name});
        QCOMPARE(contentsOf(mount.beneath(name)), oldBytes);
        QCOMPARE(driver.records(), newRegister);
        QCOMPARE(driver.prompt(), QStringLiteral("Enter file name"));
        QVERIFY(driver.dialogs().shown.empty());
    }

    // A save in place (the file has a second name, which a new file would
    // not keep) stopped at each of its syncs through the mount: at the copy's
    // of the old bytes the save stops, the copy goes and the old file stays;
    // at the sync of the bytes rewritten the stop comes too late, and the save
    // ends with the new bytes under both names. No copy stays beside either way.
    void inPlaceSaveStoppedAtEachSync_data() {
        QTest::addColumn<int>("syncsBefore");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("the copy's sync") << 0 << QStringLiteral("Stopping the save...") << oldBytes;
        QTest::newRow("the rewrite's sync")
            << 1 << QStringLiteral("Finishing the save...") << newRegister.toUtf8();
    }

    void inPlaceSaveStoppedAtEachSync() {
        QFETCH(int, syncsBefore);
        QFETCH(QString, label);
        QFETCH(QByteArray, after);
        FuseMount mount(FuseMount::Syncs::Held, mountDeadline, syncsBefore);
        REQUIRE_MOUNT(mount);
        const QString& name = savedName;
        const QString second = QStringLiteral("second.txt");
        WindowDriver driver;
        QVERIFY(readySave(mount, driver));
        QCOMPARE(::link(QFile::encodeName(mount.beneath(name)).constData(),
                        QFile::encodeName(mount.beneath(second)).constData()),
                 0);
        const QStringList before = mount.entriesBeneath();
        qsizetype entriesWhileHeld = 0;
        WhenProgressShows stop(driver.form(), [&](QProgressDialog& progress) {
            QTRY_VERIFY(mount.syncHeld());
            entriesWhileHeld = mount.entriesBeneath().size();
            stopTheStep(QStringLiteral("button"), driver, progress);
        });
        WhenProgressShows told(
            driver.form(), [&](QProgressDialog&) { mount.releaseSyncs(); },
            [&](const QProgressDialog& progress) { return labelOf(progress) == label; });
        driver.pick(Row::save);
        QVERIFY(stop.acted());
        QVERIFY(told.acted());
        QCOMPARE(entriesWhileHeld, before.size() + 1);
        QTRY_COMPARE(mount.entriesBeneath(), before);
        QCOMPARE(contentsOf(mount.beneath(name)), after);
        QCOMPARE(contentsOf(mount.beneath(second)), after);
        QVERIFY(driver.dialogs().shown.empty());
    }

    // A save whose sync is slow: the window is painted and keeps the keys
    // typed meanwhile, the dialog shows, and the save ends with the new bytes;
    // the keys then act.
    void slowSyncSaveFinishes() {
        FuseMount mount(FuseMount::Syncs::Held, mountDeadline);
        REQUIRE_MOUNT(mount);
        const QString& name = savedName;
        WindowDriver driver;
        QVERIFY(readySave(mount, driver));
        PaintCount paints(driver.form());
        QString label;
        WhenProgressShows during(driver.form(), [&](QProgressDialog& progress) {
            label = labelOf(progress);
            QTRY_VERIFY(mount.syncHeld());
            const int painted = paints.count;
            driver.form().update();
            QTRY_VERIFY(paints.count > painted);
            // Enter on the Add button once the menu is back.
            QTest::keyClick(driver.form().windowHandle(), Qt::Key_Return);
            mount.releaseSyncs();
        });
        driver.pick(Row::save);
        QVERIFY(during.acted());
        QCOMPARE(label, QStringLiteral("Saving the register..."));
        QCOMPARE(contentsOf(mount.beneath(name)), newRegister.toUtf8());
        // FUSE keeps a file removed while open as .fuse_hidden… until the daemon
        // has taken its release, which a close does not wait for.
        QTRY_COMPARE(mount.entriesBeneath(), QStringList{name});
        QVERIFY(driver.dialogs().shown.empty());
        QTRY_COMPARE(driver.prompt(), QStringLiteral("Enter preschool numbers"));
    }

    // Closing the window during a save lets the save finish, new bytes and
    // all, the dialog saying so meanwhile, and then the window closes.
    void closingDuringASaveLetsItFinish() {
        FuseMount mount(FuseMount::Syncs::Held, mountDeadline);
        REQUIRE_MOUNT(mount);
        const QString& name = savedName;
        WindowDriver driver;
        QVERIFY(readySave(mount, driver));
        bool stillOpen = false;
        WhenProgressShows during(driver.form(), [&](QProgressDialog&) {
            QTRY_VERIFY(mount.syncHeld());
            stillOpen = !driver.form().close() && driver.form().isVisible();
        });
        WhenProgressShows finishing(
            driver.form(), [&](QProgressDialog&) { mount.releaseSyncs(); },
            [](const QProgressDialog& progress) {
                return labelOf(progress) == QStringLiteral("Finishing the save...");
            });
        driver.pick(Row::save);
        QVERIFY(during.acted());
        QVERIFY(stillOpen);
        QVERIFY(finishing.acted());
        QCOMPARE(contentsOf(mount.beneath(name)), newRegister.toUtf8());
        // FUSE keeps a file removed while open as .fuse_hidden… until the daemon
        // has taken its release, which a close does not wait for.
        QTRY_COMPARE(mount.entriesBeneath(), QStringList{name});
        QVERIFY(driver.dialogs().shown.empty());
        QTRY_VERIFY(!driver.form().isVisible());
    }

    // Closing the window during a load from a stalled mount stops the load
    // at once, and the window closes.
    void closingDuringAStalledLoadStopsIt() {
        FuseMount mount(FuseMount::Syncs::Pass, mountDeadline);
        REQUIRE_MOUNT(mount);
        QVERIFY(writeFile(mount.beneath(QStringLiteral("r.txt")), oldBytes));
        WindowDriver driver;
        driver.enterFileName(mount.mounted(QStringLiteral("r.txt")));
        bool stillOpen = false;
        WhenProgressShows during(driver.form(),
                                 [&](QProgressDialog&) { stillOpen = !driver.form().close(); });
        mount.stall();
        driver.pick(Row::load);
        QVERIFY(during.acted());
        QVERIFY(stillOpen);
        QCOMPARE(driver.records(), QString());
        QVERIFY(driver.dialogs().shown.empty());
        QTRY_VERIFY(!driver.form().isVisible());
    }
};

QTEST_MAIN(DiskWaitTest)
#include "tst_disk_wait.moc"
