// The benchmark cases. Each window case times one user action through the
// shown window's own handler: the control's signal that the click or key
// raises, through the window's error guard and handler, up to the return from
// it. The steps before it (mode button, typing, the entry's selection) go
// through the real widgets, untimed. The events the action posted (mostly the
// repaint) run afterwards outside the timed part; their time per iteration is
// shown as the counter events_ms, so work put off until then is still seen.
// Each floor case times the least that Qt itself needs for the same result.
// Setting up is never timed.

#include "BenchSupport.hpp"
#include "harness/BoxNotation.hpp"
#include "harness/WalkedAnswers.hpp"
#include "registry/FixedLists.hpp"
#include "registry/RecordEntry.hpp"
#include "registry/ToyQueries.hpp"
#include "window/controls/ChoiceListBox.hpp"
#include "window/recordbox/TextBoxLines.hpp"

#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace registry;

namespace bench {
namespace {

// The register that the window or box holds when a case starts, and the one
// the first load reads; loads alternate between the two.
constexpr unsigned heldSeed = 1;
constexpr unsigned otherSeed = 2;

// A box that takes two lines per question, emptied untimed once it holds
// answersKept answers: a question and its floor append to boxes that hold the
// same number of earlier answers.
class AnswerBox {
public:
    static constexpr benchmark::IterationCount answersKept = 1024;

    explicit AnswerBox(QPlainTextEdit& box)
        : box_(box) {}

    // Before an answer, with the timer paused.
    void makeRoom() {
        if (sinceCleared_ == answersKept) {
            box_.clear();
            settle();
            sinceCleared_ = 0;
        }
    }
    void answered() { ++sinceCleared_; }
    [[nodiscard]] benchmark::IterationCount answersHeld() const { return sinceCleared_; }

private:
    QPlainTextEdit& box_;
    benchmark::IterationCount sinceCleared_ = 0;
};

// The events the actions posted, run between iterations while the timer is
// paused, their time kept apart and shown as the counter events_ms.
class PostedEvents {
public:
    void run() {
        const auto start = std::chrono::steady_clock::now();
        settle();
        spentMs_ +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }

    void report(benchmark::State& state) const {
        state.counters["events_ms"] =
            benchmark::Counter(spentMs_, benchmark::Counter::kAvgIterations);
    }

private:
    double spentMs_ = 0;
};

// Minor page faults per iteration, shown as the counter faults: a buffer too
// large for the allocator to keep (over 32 MiB, the text of a 1,000,000-line
// register) comes fresh from the kernel every time, zeroed page by page.
class PageFaults {
public:
    PageFaults()
        : start_(now()) {}

    void report(benchmark::State& state) const {
        state.counters["faults"] = benchmark::Counter(static_cast<double>(now() - start_),
                                                      benchmark::Counter::kAvgIterations);
    }

private:
    static long now() {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_minflt;
    }

    long start_;
};

bool failIfMessages(benchmark::State& state, const WindowDriver& session) {
    const QString messages = session.messages();
    if (messages.isEmpty()) {
        return false;
    }
    state.SkipWithError(("the window showed " + messages.toStdString()).c_str());
    return true;
}

qsizetype lineCount(QPlainTextEdit& box) {
    return TextBoxLines(box).count();
}

void load(benchmark::State& state) {
    const qsizetype lines = state.range(0);
    const QString files[2] = {recordFile(lines, heldSeed), recordFile(lines, otherSeed)};
    WindowDriver session;
    session.setRecords(registerText(lines, otherSeed));
    std::size_t next = 0;
    PostedEvents events;
    const PageFaults faults;
    for (auto _ : state) {
        state.PauseTiming();
        events.run();
        session.enterFileName(files[next]);
        next ^= 1;
        session.select(Row::load);
        settle(); // the name and the choice painted, as a user sees them before Enter
        state.ResumeTiming();
        session.raiseChoice();
    }
    faults.report(state);
    events.run();
    events.report(state);
    if (!failIfMessages(state, session) && lineCount(*session.Memo1()) != lines) {
        state.SkipWithError("the record box does not hold the loaded register");
    }
}

void loadFloor(benchmark::State& state) {
    const qsizetype lines = state.range(0);
    const QString files[2] = {recordFile(lines, heldSeed), recordFile(lines, otherSeed)};
    const auto box = makeBareBox();
    box->setPlainText(registerText(lines, otherSeed));
    std::size_t next = 0;
    const PageFaults faults;
    for (auto _ : state) {
        const QString text = QString::fromUtf8(readFileBytes(files[next]));
        box->setPlainText(text);
        next ^= 1;
    }
    faults.report(state);
}

void save(benchmark::State& state) {
    const qsizetype lines = state.range(0);
    const QString target = filePath(QStringLiteral("saved-%1.txt").arg(lines));
    WindowDriver session;
    session.setRecords(registerText(lines, heldSeed));
    PostedEvents events;
    const PageFaults faults;
    for (auto _ : state) {
        state.PauseTiming();
        events.run();
        session.enterFileName(target);
        session.select(Row::save);
        settle(); // the name and the choice painted, as a user sees them before Enter
        state.ResumeTiming();
        session.raiseChoice();
    }
    faults.report(state);
    events.run();
    events.report(state);
    if (!failIfMessages(state, session) &&
        QFile(target).size() != recordFileBytes(lines, heldSeed).size()) {
        state.SkipWithError("the saved file is not the register");
    }
}

// The box's text written by Qt's own means: its text, encoded, one write.
// Its paragraph separators stay three bytes each where the file has CR LF:
// making those with QByteArray::replace costs more than the whole save at
// 100,000 lines (see README.md), which no floor may.
void saveFloor(benchmark::State& state) {
    const qsizetype lines = state.range(0);
    const QString target = filePath(QStringLiteral("floor-saved-%1.txt").arg(lines));
    const auto box = makeBareBox();
    box->setPlainText(registerText(lines, heldSeed));
    const PageFaults faults;
    for (auto _ : state) {
        const QByteArray bytes = box->document()->toRawText().toUtf8();
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
            file.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write the file");
            break;
        }
        file.close();
    }
    faults.report(state);
}

// Both locks a save takes of a file: flock() and an open file description's
// record lock, for the readers and writers that use either.
bool lockBothWays(int fd) {
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}

// Whether the folder can be listed to its end: a save looks for the copy an
// interrupted rewrite in place left beside the file.
bool listFolder(const QByteArray& folder) {
    DIR* const listing = ::opendir(folder.constData());
    if (listing == nullptr) {
        return false;
    }
    while (::readdir(listing) != nullptr) {
    }
    return ::closedir(listing) == 0;
}

// The same bytes as a save writes, already encoded, written as safely: a
// temporary file beside the target, synced, renamed over it, then the folder
// synced; with the calls the save's promises need that QSaveFile does not
// make: the old file opened and locked both ways, the folder listed, the new
// file locked before its first byte, the extended attributes of both listed,
// and the name looked at again just before the rename (see README.md).
// Encoding, following links and the checks of what the calls return are left
// to the program.
void safeSaveFloor(benchmark::State& state) {
    const qsizetype lines = state.range(0);
    const QString target = filePath(QStringLiteral("floor-safe-saved-%1.txt").arg(lines));
    const QByteArray targetName = QFile::encodeName(target);
    const QByteArray bytes = recordFileBytes(lines, heldSeed);
    const QByteArray folder = QFile::encodeName(fileFolder());
    writeWholeFile(target, bytes);
    const PageFaults faults;
    for (auto _ : state) {
        const int old = ::open(targetName.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        QSaveFile file(target);
        struct stat named {};
        if (old < 0 || !lockBothWays(old) || !listFolder(folder) ||
            !file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
            !lockBothWays(int(file.handle())) || ::flistxattr(old, nullptr, 0) < 0 ||
            ::flistxattr(int(file.handle()), nullptr, 0) < 0 || file.write(bytes) != bytes.size() ||
            ::lstat(targetName.constData(), &named) != 0 || !file.commit()) {
            state.SkipWithError("cannot write the file");
            break;
        }
        ::close(old);
        const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0 || ::fsync(folderFd) != 0) {
            state.SkipWithError("cannot sync the folder");
        }
        if (folderFd >= 0) {
            ::close(folderFd);
        }
    }
    faults.report(state);
}

// A load of a file that a user would not call a register, through the
// window, timed with what it posts (so the box's layout is in it): files
// alternate between two, so that the box changes each time.
void loadUnusual(benchmark::State& state, const QByteArray (&bytes)[2]) {
    const QString files[2] = {filePath(QStringLiteral("unusual-a.txt")),
                              filePath(QStringLiteral("unusual-b.txt"))};
    writeWholeFile(files[0], bytes[0]);
    writeWholeFile(files[1], bytes[1]);
    WindowDriver session;
    std::size_t next = 0;
    const PageFaults faults;
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        session.enterFileName(files[next]);
        next ^= 1;
        session.select(Row::load);
        settle(); // the name and the choice painted, as a user sees them before Enter
        state.ResumeTiming();
        session.raiseChoice();
        settle();
    }
    faults.report(state);
    state.SetBytesProcessed(state.iterations() * bytes[0].size());
    if (!failIfMessages(state, session) &&
        session.Memo1()->document()->characterCount() < bytes[0].size() / 2) {
        state.SkipWithError("the record box does not hold the loaded file");
    }
}

// One line of N bytes without a space: the box wraps it at any character.
void loadLongLine(benchmark::State& state) {
    const qsizetype length = state.range(0);
    const QByteArray bytes[2] = {QByteArray(length, 'a') + "\r\n",
                                 QByteArray(length, 'b') + "\r\n"};
    loadUnusual(state, bytes);
}

// N line breaks and nothing else: N empty lines, the most lines per byte.
void loadBreaks(benchmark::State& state) {
    const qsizetype breaks = state.range(0);
    // The two files differ in their last line, or the box would not change.
    const QByteArray bytes[2] = {QByteArray(breaks, '\r'), QByteArray(breaks - 1, '\n') + 'b'};
    loadUnusual(state, bytes);
}

// The same files read and set into a bare box like the record box, which
// holds the other one, and the events that posted (its layout): the least
// Qt's document needs for as many blocks.
void loadBreaksFloor(benchmark::State& state) {
    const qsizetype breaks = state.range(0);
    const QString files[2] = {filePath(QStringLiteral("breaks-a.txt")),
                              filePath(QStringLiteral("breaks-b.txt"))};
    writeWholeFile(files[0], QByteArray(breaks, '\r'));
    writeWholeFile(files[1], QByteArray(breaks - 1, '\n') + 'b');
    const auto box = makeBareBox();
    box->setPlainText(QString::fromUtf8(readFileBytes(files[1])));
    settle();
    std::size_t next = 0;
    const PageFaults faults;
    for (auto _ : state) {
        box->setPlainText(QString::fromUtf8(readFileBytes(files[next])));
        settle();
        next ^= 1;
    }
    faults.report(state);
    state.SetBytesProcessed(state.iterations() * breaks);
}

void query(benchmark::State& state, int row) {
    const qsizetype lines = state.range(0);
    WindowDriver session;
    session.setRecords(registerText(lines, heldSeed));
    session.click(session.Button3());
    QPlainTextEdit& results = *session.Memo2();
    AnswerBox answers(results);
    PostedEvents events;
    const PageFaults faults;
    for (auto _ : state) {
        state.PauseTiming();
        events.run();
        answers.makeRoom();
        session.select(row);
        state.ResumeTiming();
        session.raiseChoice();
        answers.answered();
    }
    faults.report(state);
    events.run();
    events.report(state);
    if (!failIfMessages(state, session) && lineCount(results) != 2 * answers.answersHeld()) {
        state.SkipWithError("a question did not append its two lines");
    }
}

// The benchmark's register with "velosiped" added to its last line only: the
// first answer's last toy is then first met on the last line.
QString registerWithLastToyOnLastLine(qsizetype lines) {
    QString text = registerText(lines, heldSeed);
    text.insert(text.size() - 1, QStringLiteral("velosiped "));
    return text;
}

void queryLastToy(benchmark::State& state) {
    const qsizetype lines = state.range(0);
    WindowDriver session;
    session.setRecords(registerWithLastToyOnLastLine(lines));
    session.click(session.Button3());
    QPlainTextEdit& results = *session.Memo2();
    AnswerBox answers(results);
    PostedEvents events;
    const PageFaults faults;
    for (auto _ : state) {
        state.PauseTiming();
        events.run();
        answers.makeRoom();
        session.select(Row::fullList);
        state.ResumeTiming();
        session.raiseChoice();
        answers.answered();
    }
    faults.report(state);
    events.run();
    events.report(state);
    if (failIfMessages(state, session)) {
        return;
    }
    const QTextBlock answer = results.document()->lastBlock().previous();
    if (!answer.text().endsWith(QStringLiteral(" velosiped "))) {
        state.SkipWithError("the first answer does not end with the last line's toy");
    }
}

// Adds "velosiped " to the end of the register's middle line, or takes it away
// again: one edit of the record box, as typing makes it.
void toggleMiddleToy(QPlainTextEdit& box) {
    const QString toy = QStringLiteral("velosiped ");
    const QTextBlock middle = box.document()->findBlockByNumber(box.document()->blockCount() / 2);
    QTextCursor cursor(middle);
    cursor.movePosition(QTextCursor::EndOfBlock);
    if (middle.text().endsWith(toy)) {
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, int(toy.size()));
        cursor.removeSelectedText();
    } else {
        cursor.insertText(toy);
    }
}

// Each question, the three in turn, right after an edit in the middle of the
// register that changes its answer.
void queryAfterEdit(benchmark::State& state) {
    const qsizetype lines = state.range(0);
    WindowDriver session;
    session.setRecords(registerText(lines, heldSeed));
    session.click(session.Button3());
    QPlainTextEdit& results = *session.Memo2();
    AnswerBox answers(results);
    PostedEvents events;
    const PageFaults faults;
    int row = Row::fullList;
    for (auto _ : state) {
        state.PauseTiming();
        events.run();
        answers.makeRoom();
        toggleMiddleToy(*session.Memo1());
        row = row == Row::presentInNone ? Row::fullList : row + 1;
        session.select(row);
        state.ResumeTiming();
        session.raiseChoice();
        answers.answered();
    }
    faults.report(state);
    events.run();
    events.report(state);
    if (failIfMessages(state, session)) {
        return;
    }
    const QTextBlock answer = results.document()->lastBlock().previous();
    const QueryAnswer expected =
        harness::walkedAnswer(row, harness::copiedLines(*session.Memo1()->document()));
    if (answer.text() != expected.answer) {
        state.SkipWithError("the answer after the edit is not the register's");
    }
}

void queryFull(benchmark::State& state) {
    query(state, Row::fullList);
}
void queryAll(benchmark::State& state) {
    query(state, Row::presentInAll);
}
void queryNone(benchmark::State& state) {
    query(state, Row::presentInNone);
}

// A question's two lines appended through a QTextCursor to a shown bare box
// that holds as many earlier answers as the result box does in query/N.
void appendFloor(benchmark::State& state) {
    const auto box = makeBareBox();
    const QString question = QStringLiteral("Full toys list in all preschool ");
    const QString answer = QStringLiteral(" kukly lego kubiky konstructor mashinky piramidy ");
    AnswerBox answers(*box);
    PostedEvents events;
    const PageFaults faults;
    for (auto _ : state) {
        state.PauseTiming();
        events.run();
        answers.makeRoom();
        state.ResumeTiming();
        QTextCursor cursor(box->document());
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        cursor.insertText(question);
        cursor.insertBlock();
        cursor.insertText(answer);
        cursor.insertBlock();
        cursor.endEditBlock();
        answers.answered();
    }
    faults.report(state);
    events.run();
    events.report(state);
}

void readFloor(benchmark::State& state) {
    const auto box = makeBareBox();
    box->setPlainText(registerText(state.range(0), heldSeed));
    const PageFaults faults;
    for (auto _ : state) {
        benchmark::DoNotOptimize(box->document()->toRawText());
    }
    faults.report(state);
}

// The number of the record on the first line, 'Preschool-<number>: ...'.
QString firstNumber(QPlainTextEdit& box) {
    const QString line = box.document()->firstBlock().text();
    const qsizetype start = line.indexOf(QLatin1Char('-')) + 1;
    return line.mid(start, line.indexOf(QLatin1Char(':')) - start);
}

void reopenFirst(benchmark::State& state) {
    const qsizetype lines = state.range(0);
    WindowDriver session;
    session.setRecords(registerText(lines, heldSeed));
    QString number;
    PostedEvents events;
    const PageFaults faults;
    for (auto _ : state) {
        state.PauseTiming();
        events.run();
        if (session.ListBox1()->isVisible()) {
            session.pick(Row::blank); // back to the menu
        }
        session.click(session.Button1());
        number = firstNumber(*session.Memo1());
        session.type(number);
        state.ResumeTiming();
        session.raiseEnter();
    }
    faults.report(state);
    events.run();
    events.report(state);
    if (failIfMessages(state, session)) {
        return;
    }
    TextBoxLines records(*session.Memo1());
    if (records.count() != lines || !records.line(lines - 1).startsWith(recordHeader(number))) {
        state.SkipWithError("the first record was not moved to the end");
    }
}

// Resident memory of the process, in KiB.
long residentKiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (::sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// A step right after a load: each iteration loads the other of two registers
// of N lines (untimed), then times the step, the first or (with a first run
// untimed) the second after the load; the step is told which run it is. The counter rss_kb is what
// the resident memory grew by during the timed step.
class AfterLoad {
public:
    explicit AfterLoad(qsizetype lines)
        : files_{recordFile(lines, heldSeed), recordFile(lines, otherSeed)} {
        session_.setRecords(registerText(lines, otherSeed));
    }

    WindowDriver& session() { return session_; }

    // Back to the menu from Add mode: a number asked for is given a new record.
    void backToMenu() {
        if (session_.Edit1()->isVisible()) {
            session_.type(QStringLiteral("999999999"));
            session_.enter();
        }
        if (session_.ListBox1()->isVisible()) {
            session_.pick(Row::blank);
        }
        settle();
    }

    void load() {
        backToMenu();
        session_.enterFileName(files_[next_]);
        next_ ^= 1;
        session_.pick(Row::load);
        settle();
    }

    template <typename Step> void time(benchmark::State& state, bool second, Step&& step) {
        for (auto _ : state) {
            state.PauseTiming();
            load();
            if (second) {
                step(0);
                settle();
                backToMenu();
            }
            const long before = residentKiB();
            state.ResumeTiming();
            step(second ? 1 : 0);
            state.PauseTiming();
            grownKiB_ += residentKiB() - before;
            settle();
            state.ResumeTiming();
        }
        state.counters["rss_kb"] =
            benchmark::Counter(static_cast<double>(grownKiB_), benchmark::Counter::kAvgIterations);
    }

private:
    WindowDriver session_;
    const QString files_[2];
    std::size_t next_ = 0;
    long grownKiB_ = 0;
};

void addAfterLoad(benchmark::State& state, bool second) {
    AfterLoad after(state.range(0));
    WindowDriver& session = after.session();
    after.time(state, second, [&session](int /*run*/) { session.click(session.Button1()); });
    if (!failIfMessages(state, session) && !session.Edit1()->isVisible()) {
        state.SkipWithError("Add did not ask for a number");
    }
}

void firstAddAfterLoad(benchmark::State& state) {
    addAfterLoad(state, false);
}
void secondAddAfterLoad(benchmark::State& state) {
    addAfterLoad(state, true);
}

// Add, the number of a record in the middle of the register and Enter: the
// record moves to the end. The second run reopens the record before it.
void reopenAfterLoad(benchmark::State& state, bool second) {
    const qsizetype lines = state.range(0);
    AfterLoad after(lines);
    WindowDriver& session = after.session();
    after.time(state, second, [&session, lines](int run) {
        session.click(session.Button1());
        session.type(QString::number(lines / 2 - run));
        session.raiseEnter();
    });
    if (failIfMessages(state, session)) {
        return;
    }
    TextBoxLines records(*session.Memo1());
    if (records.count() != lines || !records.line(lines - 1).startsWith(recordHeader(
                                        QString::number(lines / 2 - (second ? 1 : 0))))) {
        state.SkipWithError("the record was not moved to the end");
    }
}

void firstReopenAfterLoad(benchmark::State& state) {
    reopenAfterLoad(state, false);
}
void secondReopenAfterLoad(benchmark::State& state) {
    reopenAfterLoad(state, true);
}

void toyPick(benchmark::State& state) {
    const qsizetype lines = state.range(0);
    WindowDriver session;
    session.setRecords(registerText(lines, heldSeed));
    const QString number = QString::number(lines + 1);
    session.click(session.Button1());
    session.type(number);
    session.enter();
    settle();
    const QString header = recordHeader(number);
    int toy = Row::firstToy;
    PostedEvents events;
    for (auto _ : state) {
        state.PauseTiming();
        events.run();
        if (toy > Row::lastToy) {
            // Every toy is in the record now: it starts again from its header.
            TextBoxLines records(*session.Memo1());
            records.replace(records.count() - 1, header);
            settle();
            toy = Row::firstToy;
        }
        session.select(toy);
        state.ResumeTiming();
        session.raiseChoice();
        ++toy;
    }
    events.run();
    events.report(state);
    if (failIfMessages(state, session)) {
        return;
    }
    TextBoxLines records(*session.Memo1());
    const QString open = records.line(records.count() - 1);
    if (records.count() != lines + 1 || !open.startsWith(header) || open.size() <= header.size()) {
        state.SkipWithError("the toys did not go into the open record");
    }
}

// Puts the caret at the end of the register's middle line and the focus in the box.
void placeCaretInMiddle(QPlainTextEdit& box) {
    QTextCursor caret(box.document()->findBlockByNumber(box.document()->blockCount() / 2));
    caret.movePosition(QTextCursor::EndOfBlock);
    box.setTextCursor(caret);
    box.setFocus();
}

// One key typed into the middle of the register: a letter, then Backspace, by
// turns, so the register is the same after every second key.
void typeKeys(benchmark::State& state, QPlainTextEdit& box) {
    placeCaretInMiddle(box);
    settle();
    const QString before = box.document()->findBlockByNumber(box.textCursor().blockNumber()).text();
    bool letter = true;
    PostedEvents events;
    for (auto _ : state) {
        state.PauseTiming();
        events.run();
        state.ResumeTiming();
        QTest::keyClick(&box, letter ? Qt::Key_X : Qt::Key_Backspace);
        letter = !letter;
    }
    events.run();
    events.report(state);
    if (!letter) {
        QTest::keyClick(&box, Qt::Key_Backspace);
    }
    if (box.textCursor().block().text() != before) {
        state.SkipWithError("the keys did not type into the record box");
    }
}

void typing(benchmark::State& state) {
    const qsizetype lines = state.range(0);
    WindowDriver session;
    session.setRecords(registerText(lines, heldSeed));
    // Toy selection: the record box is shown, with a new record at its end.
    session.click(session.Button1());
    session.type(QString::number(lines + 1));
    session.enter();
    settle();
    typeKeys(state, *session.Memo1());
    if (!failIfMessages(state, session) && lineCount(*session.Memo1()) != lines + 1) {
        state.SkipWithError("the register lost or gained lines");
    }
}

void typingFloor(benchmark::State& state) {
    const auto box = makeBareBox();
    box->setPlainText(registerText(state.range(0), heldSeed));
    typeKeys(state, *box);
}

// What a screen reader asks of the record box as the user reads it: the
// character, word, line and paragraph at the middle of the register, the
// lines before and after it and the next paragraph (record line), through the
// window's own accessible text interface.
void screenReaderReading(benchmark::State& state) {
    const qsizetype lines = state.range(0);
    WindowDriver session;
    session.setRecords(registerText(lines, heldSeed));
    settle();
    QAccessibleTextInterface* const text =
        QAccessible::queryAccessibleInterface(session.Memo1())->textInterface();
    const int middle = text->characterCount() / 2;
    int start = 0;
    int end = 0;
    QString read;
    for (auto _ : state) {
        for (const auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                    QAccessible::LineBoundary, QAccessible::ParagraphBoundary}) {
            read = text->textAtOffset(middle, boundary, &start, &end);
            benchmark::DoNotOptimize(read);
        }
        read = text->textBeforeOffset(middle, QAccessible::LineBoundary, &start, &end);
        benchmark::DoNotOptimize(read);
        read = text->textAfterOffset(middle, QAccessible::LineBoundary, &start, &end);
        benchmark::DoNotOptimize(read);
        read = text->textAfterOffset(middle, QAccessible::ParagraphBoundary, &start, &end);
        benchmark::DoNotOptimize(read);
    }
    if (!read.startsWith(QLatin1String("Preschool-")) || !read.endsWith(QLatin1Char('\n'))) {
        state.SkipWithError("the paragraph after the middle was not a record line");
    }
}

// The record box shown in Add mode over the whole register, a number just
// entered, its caret on the new line: its accessible text interface.
QAccessibleTextInterface& shownRegisterText(WindowDriver& session, qsizetype lines) {
    session.setRecords(registerText(lines, heldSeed));
    session.click(session.Button1());
    session.type(QStringLiteral("7777777"));
    session.enter();
    settle();
    return *QAccessible::queryAccessibleInterface(session.Memo1())->textInterface();
}

// Where the whole text of the record box is on screen, as Qt's bridge to
// AT-SPI answers GetRangeExtents: one characterRect for every offset.
void screenReaderRangeExtents(benchmark::State& state) {
    WindowDriver session;
    QAccessibleTextInterface& text = shownRegisterText(session, state.range(0));
    const int length = text.characterCount();
    QRect extents;
    for (auto _ : state) {
        extents = text.characterRect(0);
        for (int offset = 1; offset <= length; ++offset) {
            extents = extents | text.characterRect(offset);
        }
        benchmark::DoNotOptimize(extents);
    }
    if (extents.isEmpty()) {
        state.SkipWithError("nothing of the text was on screen");
    }
}

// A text interface that has no place for any character and answers nothing
// else: what Qt's bridge itself spends on GetRangeExtents over as many offsets.
class NoPlaces : public QAccessibleTextInterface {
public:
    explicit NoPlaces(int length)
        : length_(length) {}
    void selection(int /*index*/, int* start, int* end) const override { *start = *end = 0; }
    [[nodiscard]] int selectionCount() const override { return 0; }
    void addSelection(int /*start*/, int /*end*/) override {}
    void removeSelection(int /*index*/) override {}
    void setSelection(int /*index*/, int /*start*/, int /*end*/) override {}
    [[nodiscard]] int cursorPosition() const override { return 0; }
    void setCursorPosition(int /*position*/) override {}
    [[nodiscard]] QString text(int /*start*/, int /*end*/) const override { return {}; }
    [[nodiscard]] int characterCount() const override { return length_; }
    [[nodiscard]] QRect characterRect(int /*offset*/) const override { return {}; }
    [[nodiscard]] int offsetAtPoint(const QPoint& /*point*/) const override { return -1; }
    void scrollToSubstring(int /*start*/, int /*end*/) override {}
    [[nodiscard]] QString attributes(int /*offset*/, int* start, int* end) const override {
        *start = *end = 0;
        return {};
    }

private:
    int length_;
};

void screenReaderRangeExtentsFloor(benchmark::State& state) {
    const int length = int(registerText(state.range(0), heldSeed).size());
    NoPlaces places(length);
    // Called through the interface, as the bridge calls it, never inlined.
    QAccessibleTextInterface* text = &places;
    benchmark::DoNotOptimize(text);
    QRect extents;
    for (auto _ : state) {
        extents = text->characterRect(0);
        for (int offset = 1; offset <= length; ++offset) {
            extents = extents | text->characterRect(offset);
        }
        benchmark::DoNotOptimize(extents);
    }
}

// Each of the other questions a screen reader may ask over the whole text of
// the record box: its text (GetText(0, -1)), the whole text as one item, the
// character at a point, the place of the caret, a selection of everything
// and the attributes of the middle.
void screenReaderWholeText(benchmark::State& state) {
    WindowDriver session;
    QAccessibleTextInterface& text = shownRegisterText(session, state.range(0));
    const int length = text.characterCount();
    const QWidget& viewport = *session.Memo1()->viewport();
    const QPoint centre = viewport.mapToGlobal(viewport.rect().center());
    int start = 0;
    int end = 0;
    QString read;
    for (auto _ : state) {
        read = text.text(0, length);
        benchmark::DoNotOptimize(read);
        read = text.textAtOffset(length / 2, QAccessible::NoBoundary, &start, &end);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(text.offsetAtPoint(centre));
        benchmark::DoNotOptimize(text.characterRect(text.cursorPosition()));
        text.setSelection(0, 0, length);
        text.selection(0, &start, &end);
        read = text.text(start, end);
        benchmark::DoNotOptimize(read);
        text.removeSelection(0);
        read = text.attributes(length / 2, &start, &end);
        benchmark::DoNotOptimize(read);
    }
}

void windowCreate(benchmark::State& state) {
    harness::RecordingDialogs dialogs;
    std::unique_ptr<TForm1> form;
    for (auto _ : state) {
        state.PauseTiming();
        form.reset();
        settle();
        state.ResumeTiming();
        form = newWindow(dialogs);
        showAndPaint(*form);
    }
    form.reset();
    settle();
}

void windowFloor(benchmark::State& state) {
    std::unique_ptr<QWidget> window;
    for (auto _ : state) {
        state.PauseTiming();
        window.reset();
        settle();
        state.ResumeTiming();
        window = makeBareWindow();
        showAndPaint(*window);
    }
    window.reset();
    settle();
}

// What Qt needs for the window's return to the menu after a file step, on the
// bare window: the entry field emptied, the three mode buttons shown, the
// prompt's buddy and the focus on the first of them, the list of operations
// hidden. Untimed, the bare window goes back to the step before: a name in the
// field, the buttons hidden, the list shown with its entry chosen and focused.
void menuFloor(benchmark::State& state) {
    const std::unique_ptr<QWidget> window = makeBareWindow();
    showAndPaint(*window);
    auto* const label = window->findChild<QLabel*>();
    auto* const field = window->findChild<QLineEdit*>();
    auto* const list = window->findChild<QListWidget*>();
    const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
    for (const QStringView operation : FileOperations) {
        list->addItem(operation.toString());
    }
    for (auto _ : state) {
        state.PauseTiming();
        field->setText(QStringLiteral("register.txt"));
        list->show();
        list->setCurrentRow(1);
        list->setFocus(Qt::OtherFocusReason);
        label->setBuddy(list);
        for (QPushButton* const button : buttons) {
            button->hide();
        }
        settle();
        state.ResumeTiming();
        field->clear();
        for (QPushButton* const button : buttons) {
            button->show();
        }
        label->setBuddy(buttons.front());
        buttons.front()->setFocus(Qt::OtherFocusReason);
        list->hide();
    }
    settle();
}

// Ctrl+V in the entry field with a one-line text of state.range(0) units on
// the clipboard, up to the field's repaint: a text of at most
// EntryField::longestText units goes in, a longer one is refused with a message.
void entryPaste(benchmark::State& state) {
    const QString text(state.range(0), u'7');
    WindowDriver session;
    session.click(session.Button2());
    QGuiApplication::clipboard()->setText(text);
    EntryField& field = *session.Edit1();
    field.setFocus(Qt::OtherFocusReason);
    for (auto _ : state) {
        state.PauseTiming();
        field.clear();
        session.dialogs().shown.clear();
        settle();
        state.ResumeTiming();
        QTest::keySequence(&field, QKeySequence::Paste);
        field.repaint();
        settle();
    }
    state.counters["taken"] = field.text().size() == text.size() ? 1 : 0;
    state.counters["refused"] = session.dialogs().shown.empty() ? 0 : 1;
}

// The smallest of the repetitions' times: what other programs on the machine
// do can only add to a case's time, never take from it.
double smallest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

// All cases of one register size run one after the other, so that a case and
// the floor it is compared with run close together in time, under the same
// load from the rest of the machine.
const bool registered = [] {
    using Case = void (*)(benchmark::State&);
    const std::pair<const char*, Case> sized[] = {
        {"load", load},
        {"load_floor", loadFloor},
        {"save", save},
        {"save_floor", saveFloor},
        {"safe_save_floor", safeSaveFloor},
        {"query_full", queryFull},
        {"query_all", queryAll},
        {"query_none", queryNone},
        {"query_last_toy", queryLastToy},
        {"query_after_edit", queryAfterEdit},
        {"read_floor", readFloor},
        {"append_floor", appendFloor},
        {"reopen_first", reopenFirst},
        {"toy_pick", toyPick},
        {"typing", typing},
        {"typing_floor", typingFloor},
        {"screen_reader_reading", screenReaderReading},
        {"screen_reader_range_extents", screenReaderRangeExtents},
        {"screen_reader_range_extents_floor", screenReaderRangeExtentsFloor},
        {"screen_reader_whole_text", screenReaderWholeText},
    };
    for (const qsizetype lines : {1'000, 100'000, 1'000'000}) {
        for (const auto& [name, run] : sized) {
            benchmark::RegisterBenchmark(name, run)
                ->Unit(benchmark::kMillisecond)
                ->Arg(lines)
                ->ComputeStatistics("min", smallest);
        }
    }
    // Each iteration loads a register, untimed: few iterations at the larger sizes.
    for (const auto& [lines, iterations] :
         {std::pair<qsizetype, benchmark::IterationCount>{1'000, 50},
          {100'000, 5},
          {1'000'000, 3},
          {1'600'000, 2}}) {
        for (const auto& [name, run] :
             {std::pair<const char*, Case>{"first_add_after_load", firstAddAfterLoad},
              {"second_add_after_load", secondAddAfterLoad},
              {"reopen_after_load", firstReopenAfterLoad},
              {"second_reopen_after_load", secondReopenAfterLoad}}) {
            benchmark::RegisterBenchmark(name, run)
                ->Unit(benchmark::kMillisecond)
                ->Arg(lines)
                ->Iterations(iterations)
                ->ComputeStatistics("min", smallest);
        }
    }
    // Sizes up to the box's limits (registry/RecordLimits.hpp), four times apart.
    for (const auto& [name, run, sizes] :
         {std::tuple<const char*, Case, std::vector<qsizetype>>{
              "load_long_line", loadLongLine, {16 << 10, 64 << 10, 256 << 10, 1 << 20}},
          std::tuple<const char*, Case, std::vector<qsizetype>>{
              "load_breaks", loadBreaks, {64 << 10, 256 << 10, 1 << 20, 4 << 20}},
          std::tuple<const char*, Case, std::vector<qsizetype>>{
              "load_breaks_floor", loadBreaksFloor, {64 << 10, 256 << 10, 1 << 20, 4 << 20}}}) {
        for (const qsizetype size : sizes) {
            benchmark::RegisterBenchmark(name, run)
                ->Unit(benchmark::kMillisecond)
                ->Arg(size)
                ->ComputeStatistics("min", smallest);
        }
    }
    for (const qsizetype length :
         {qsizetype{EntryField::longestText}, qsizetype{5'000'000}, qsizetype{64} << 20}) {
        benchmark::RegisterBenchmark("entry_paste", entryPaste)
            ->Unit(benchmark::kMillisecond)
            ->Arg(length)
            ->ComputeStatistics("min", smallest);
    }
    for (const auto& [name, run] : {std::pair<const char*, Case>{"window_create", windowCreate},
                                    std::pair<const char*, Case>{"window_floor", windowFloor},
                                    std::pair<const char*, Case>{"menu_floor", menuFloor}}) {
        benchmark::RegisterBenchmark(name, run)
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("min", smallest);
    }
    return true;
}();

} // namespace
} // namespace bench
