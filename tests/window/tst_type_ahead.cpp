#include "harness/Files.hpp"
#include "harness/WindowDriver.hpp"
#include "window/recordbox/RecordBoxFill.hpp"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

using namespace Shown;

using harness::writeFile;

namespace {

// Record lines with toys as given, CR LF after each, until the file is at
// least length bytes: long enough to load in pieces.
QByteArray registerOf(qsizetype length, const QByteArray& toys) {
    QByteArray text;
    text.reserve(length + 64);
    for (int number = 1; text.size() < length; ++number) {
        text += "Preschool-" + QByteArray::number(number) + ": " + toys + " \r\n";
    }
    return text;
}

QString textOf(const QString& path) {
    return QString::fromUtf8(harness::contentsOf(path));
}

QProgressDialog* progressOf(const QWidget& window) {
    return window.findChild<QProgressDialog*>();
}

// Runs act once, from inside the window's next long step (its progress dialog
// made, and shown when shown is asked for), as its events are processed.
class DuringStep : public QObject {
public:
    DuringStep(QWidget& window, bool shown, std::function<void(QProgressDialog&)> act)
        : act_(std::move(act)) {
        connect(&timer_, &QTimer::timeout, this, [this, &window, shown] {
            QProgressDialog* const progress = progressOf(window);
            if (progress != nullptr && (!shown || progress->isVisible())) {
                timer_.stop();
                acted_ = true;
                act_(*progress);
            }
        });
        timer_.start(0);
    }
    [[nodiscard]] bool acted() const { return acted_; }

private:
    std::function<void(QProgressDialog&)> act_;
    QTimer timer_;
    bool acted_ = false;
};

// What reaches the window's QWindow past the step's guard, in turn: "k" and a
// key's text or name for a press, "/k" for its release, "m1" and "/m1" for the
// left button; "*" after an entry that came while a step ran.
class WindowInput : public QObject {
public:
    explicit WindowInput(QWidget& window)
        : window_(window) {
        window.windowHandle()->installEventFilter(this);
    }
    QStringList seen;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        QString entry;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto& key = *static_cast<const QKeyEvent*>(event);
            entry =
                (event->type() == QEvent::KeyRelease ? QStringLiteral("/k") : QStringLiteral("k")) +
                (key.text().isEmpty() || key.text().front() < u' '
                     ? QKeySequence(key.key()).toString()
                     : key.text());
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            entry = (event->type() == QEvent::MouseButtonRelease ? QStringLiteral("/m")
                                                                 : QStringLiteral("m")) +
                    QString::number(int(static_cast<const QMouseEvent*>(event)->button()));
            break;
        default:
            return false;
        }
        seen << entry + (progressOf(window_) != nullptr ? QStringLiteral("*") : QString());
        return false;
    }

private:
    QWidget& window_;
};

// The entries named in one string, between spaces.
QStringList entries(const char* names) {
    return QString::fromLatin1(names).split(u' ', Qt::SkipEmptyParts);
}

void typeAt(QWindow* window, const QString& text) {
    for (const QChar character : text) {
        QTest::keyClick(window, char(character.unicode()));
    }
}

} // namespace

// Keys typed while a step runs act once it has ended, in turn, as if the step
// had been instant; Escape stops the step instead; a mouse press dropped
// during a step goes with its release.
class TypeAheadTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;
    QString kuklyFile_;
    QString legoFile_;
    QString shortFile_;

    static QWindow* windowOf(WindowDriver& driver) { return driver.form().windowHandle(); }

    // From the menu: File, the name, Enter, and a click on "load from file".
    static void startLoading(WindowDriver& driver, const QString& name) {
        driver.runFileOperation(name, Row::load);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        kuklyFile_ = folder_.filePath(QStringLiteral("kukly.txt"));
        legoFile_ = folder_.filePath(QStringLiteral("lego.txt"));
        shortFile_ = folder_.filePath(QStringLiteral("short.txt"));
        // Several times what goes in at once: loaded in pieces, with events between.
        QVERIFY(writeFile(kuklyFile_, registerOf(3 * recordBoxFillInOnePiece, "kukly")));
        QVERIFY(writeFile(legoFile_, registerOf(3 * recordBoxFillInOnePiece, "lego")));
        QVERIFY(writeFile(shortFile_, "Preschool-9: velosiped \r\n"));
    }

    // Keys typed during a load, before its progress shows, open a record and
    // pick a toy once the load has ended: the menu's Add, the number, Enter,
    // Down and Enter.
    void keysTypedDuringALoadActAfterIt() {
        WindowDriver driver;
        QWindow* const window = windowOf(driver);
        WindowInput input(driver.form());
        DuringStep typing(driver.form(), false, [&](QProgressDialog&) {
            QTest::keyClick(window, Qt::Key_Return);
            typeAt(window, QStringLiteral("x42"));
            QTest::keyClick(window, Qt::Key_Return);
            QTest::keyClick(window, Qt::Key_Down);
            QTest::keyClick(window, Qt::Key_Return);
            // Nothing has acted yet.
            QCOMPARE(driver.prompt(), QStringLiteral("Select operation"));
        });
        startLoading(driver, kuklyFile_);
        QVERIFY(typing.acted());
        const QString loaded = textOf(kuklyFile_);
        QTRY_COMPARE(driver.prompt(), QStringLiteral("Select toys"));
        QTRY_COMPARE(driver.records(), loaded + QStringLiteral("Preschool-x42: kubiky\r\n"));
        QCOMPARE(driver.shownControls(), entries("ListBox1 Memo1"));
        // The keys reached the window after the step, each press and release in turn.
        const QStringList typed = entries("kReturn /kReturn kx /kx k4 /k4 k2 /k2 "
                                          "kReturn /kReturn kDown /kDown kReturn /kReturn");
        QCOMPARE(input.seen.mid(input.seen.size() - typed.size()), typed);
    }

    // Escape on the progress, then at once: select the field's text, delete
    // it, another name, Enter, Down, Down, Enter. The keys that reach the
    // dialog as it goes, and the window while the register is put back, all
    // act, in turn, on the file name that comes back; Escape itself only stops.
    void keysTypedDuringACancelActOnTheFileName() {
        WindowDriver driver;
        driver.addRecord(QStringLiteral("3"), {Row::kubiky, Row::blank});
        const QString before = driver.records();
        QWindow* const window = windowOf(driver);
        WindowInput input(driver.form());
        DuringStep typing(driver.form(), true, [&](QProgressDialog& progress) {
            QWindow* const dialog = progress.windowHandle();
            QTest::keyClick(dialog, Qt::Key_Escape);
            // The dialog stays until the window has the keyboard back.
            QVERIFY(progress.isVisible());
            QTest::keyClick(dialog, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(dialog, Qt::Key_Backspace);
            typeAt(window, shortFile_);
            QTest::keyClick(window, Qt::Key_Return);
            QTest::keyClick(window, Qt::Key_Down);
            QTest::keyClick(window, Qt::Key_Down);
            QTest::keyClick(window, Qt::Key_Return);
        });
        startLoading(driver, kuklyFile_);
        QVERIFY(typing.acted());
        QTRY_COMPARE(driver.shownControls(), menu);
        QCOMPARE(driver.records(), textOf(shortFile_));
        QVERIFY(driver.dialogs().shown.empty());
        for (const QString& entry : input.seen) {
            QVERIFY2(!entry.contains(QStringLiteral("Esc")), qPrintable(input.seen.join(u' ')));
        }
    }

    // The progress of a load stopped by Escape or by its Cancel button goes
    // only once the window has the keyboard back: taken away with the
    // keyboard, it would leave the keys typed on with no window at all.
    void theProgressGoesOnceTheWindowHasTheKeyboard_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("Cancel button") << false;
    }

    void theProgressGoesOnceTheWindowHasTheKeyboard() {
        QFETCH(bool, escape);
        WindowDriver driver;
        // Where the keyboard went first from the dialog, and whether the dialog showed then.
        const QWindow* keyboard = nullptr;
        bool dialogShown = false;
        DuringStep stopping(driver.form(), true, [&](QProgressDialog& progress) {
            QTRY_COMPARE(QGuiApplication::focusWindow(), progress.windowHandle());
            connect(qApp, &QGuiApplication::focusWindowChanged, &progress,
                    [&keyboard, &dialogShown, &progress](const QWindow* now) {
                        if (keyboard == nullptr) {
                            keyboard = now;
                            dialogShown = progress.isVisible();
                        }
                    });
            if (escape) {
                QTest::keyClick(progress.windowHandle(), Qt::Key_Escape);
            } else {
                auto* const cancel = progress.findChild<QPushButton*>();
                QVERIFY(cancel != nullptr);
                QTest::mouseClick(cancel, Qt::LeftButton);
            }
        });
        startLoading(driver, kuklyFile_);
        QVERIFY(stopping.acted());
        QTRY_COMPARE(driver.prompt(), QStringLiteral("Enter file name"));
        QCOMPARE(keyboard, windowOf(driver));
        QVERIFY(dialogShown);
        QCOMPARE(driver.records(), QString());
    }

    // An Escape typed after the keys that start another load stops that load,
    // as it would had the first load been instant; the keys before it act.
    void anEscapeKeptStopsTheLoadThatTheKeysBeforeItStart() {
        WindowDriver driver;
        QWindow* const window = windowOf(driver);
        DuringStep typing(driver.form(), false, [&](QProgressDialog&) {
            // The menu's File (Add has the focus), the other name, Enter,
            // End, Enter, then Escape.
            QTest::keyClick(window, Qt::Key_Tab);
            QTest::keyClick(window, Qt::Key_Return);
            typeAt(window, legoFile_);
            QTest::keyClick(window, Qt::Key_Return);
            QTest::keyClick(window, Qt::Key_End);
            QTest::keyClick(window, Qt::Key_Return);
            QTest::keyClick(window, Qt::Key_Escape);
        });
        WindowInput input(driver.form());
        startLoading(driver, kuklyFile_);
        QVERIFY(typing.acted());
        // Once the Enter that started the second load has been released.
        QTRY_COMPARE(input.seen.filter(QStringLiteral("/kReturn")).size(), 3);
        QCOMPARE(driver.prompt(), QStringLiteral("Enter file name"));
        QVERIFY(progressOf(driver.form()) == nullptr);
        QCOMPARE(driver.Edit1()->text(), legoFile_);
        QCOMPARE(driver.records(), textOf(kuklyFile_));
        QVERIFY(driver.dialogs().shown.empty());
    }

    // A shortcut typed during a step acts once, after it, and not during it.
    void aShortcutTypedDuringAStepActsOnceAfterIt() {
        WindowDriver driver;
        QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::Key_K), &driver.form());
        shortcut.setContext(Qt::ApplicationShortcut);
        int activated = 0;
        connect(&shortcut, &QShortcut::activated, this, [&activated] { ++activated; });
        QWindow* const window = windowOf(driver);
        QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(activated, 1);
        DuringStep typing(driver.form(), false, [&](QProgressDialog&) {
            QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
            QCOMPARE(activated, 1);
        });
        startLoading(driver, kuklyFile_);
        QVERIFY(typing.acted());
        QTRY_COMPARE(activated, 2);
        QTRY_COMPARE(driver.shownControls(), menu);
        QCOMPARE(activated, 2);
    }

    // Text an input method commits during a step goes in between the keys
    // typed before and after it.
    void inputMethodTextKeepsItsTurn() {
        WindowDriver driver;
        QWindow* const window = windowOf(driver);
        DuringStep typing(driver.form(), false, [&](QProgressDialog&) {
            QTest::keyClick(window, Qt::Key_Return);
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("x5"));
            QCoreApplication::sendEvent(driver.ListBox1(), &commit);
            QTest::keyClick(window, Qt::Key_Return);
        });
        startLoading(driver, kuklyFile_);
        QVERIFY(typing.acted());
        QTRY_COMPARE(driver.prompt(), QStringLiteral("Select toys"));
        QCOMPARE(driver.records(), textOf(kuklyFile_) + QStringLiteral("Preschool-x5:\r\n"));
    }

    // A press during a step is dropped with its release, whether the release
    // comes during the step or after it; a release whose press came before
    // the step reaches the window after it.
    void mouseButtonsGoInPairs_data() {
        QTest::addColumn<bool>("pressFirst");
        QTest::addColumn<bool>("releaseAfter");
        QTest::newRow("press and release during the step") << false << false;
        QTest::newRow("press during, release after") << false << true;
        QTest::newRow("press before, release during") << true << false;
    }

    void mouseButtonsGoInPairs() {
        QFETCH(bool, pressFirst);
        QFETCH(bool, releaseAfter);
        WindowDriver driver;
        QWindow* const window = windowOf(driver);
        const QPoint onPrompt = driver.Label1()->geometry().center();
        driver.enterFileName(kuklyFile_);
        WindowInput input(driver.form());
        if (pressFirst) {
            QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, onPrompt);
        }
        DuringStep clicking(driver.form(), false, [&](QProgressDialog&) {
            if (!pressFirst) {
                QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, onPrompt);
            }
            if (!releaseAfter) {
                QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, onPrompt);
            }
        });
        driver.pick(Row::load);
        QVERIFY(clicking.acted());
        QTRY_COMPARE(driver.shownControls(), menu);
        if (releaseAfter) {
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, onPrompt);
        }
        // A key after it all, so that whatever was given back has come.
        QTest::keyClick(window, Qt::Key_Tab);
        QTRY_VERIFY(input.seen.contains(QStringLiteral("/kTab")));
        QStringList mouse = input.seen.filter(QStringLiteral("m"));
        QCOMPARE(mouse, pressFirst ? entries("m1 /m1") : QStringList());
    }
};

QTEST_MAIN(TypeAheadTest)
#include "tst_type_ahead.moc"
