// The record box's limits hold both ways, on one measure: the register as a
// save writes it. A file within them loads, and saves again to a file that
// loads back; a file beyond them is refused at once; a register beyond them
// is not saved, and the old file stays.
#include "FileTestSupport.hpp"
#include "QtPrinters.hpp"
#include "registry/files/RecordFile.hpp"

#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace registry;

namespace {

const QString exceeds = QStringLiteral("Text exceeds memo capacity");

// Lines of `length` bytes each (without the break) until the file holds `bytes`.
QByteArray linesOf(qint64 bytes, qsizetype length, const char* lineBreak) {
    const QByteArray line = QByteArray(length, 'a') + lineBreak;
    QByteArray all = line.repeated(bytes / line.size());
    all += QByteArray(bytes - all.size(), 'b');
    return all;
}

struct ShapeCase {
    const char* name;
    QByteArray bytes;
    qint64 lines;
    qint64 longestLine;
};

// The shape the limits are checked on is the shape of what a save writes.
TEST(RecordLimits, ShapeIsThatOfTheSavedRegister) {
    const std::vector<ShapeCase> cases = {
        {"empty", "", 0, 0},
        {"CR LF lines", "ab\r\ncde\r\n", 2, 3},
        {"lone LF and CR", "ab\ncde\rf", 3, 3},
        {"no break at the end", "abcd", 1, 4},
        {"CR before CR LF", "a\r\r\nb", 3, 1},
        {"LF then CR", "a\n\rb\r\n", 3, 1},
        {"breaks only", "\r\n\n\r\r", 4, 0},
        {"long line between short ones", "a\r\n" + QByteArray(5000, 'x') + "\nb", 3, 5000},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordShape shape = shapeOfRecordBytes(c.bytes);
        const QString text = textFromRecordBytes(c.bytes);
        EXPECT_EQ(shape.fileBytes, recordBytesAndShapeFromText(text).bytes.size());
        EXPECT_EQ(shape.lines, text.count(QStringLiteral("\u2029")) +
                                   (!text.isEmpty() && !text.endsWith(QStringLiteral("\u2029"))));
        EXPECT_EQ(shape.longestLine, c.longestLine);
        EXPECT_EQ(shape.lines, c.lines);
    }
}

bool operator==(const RecordShape& a, const RecordShape& b) {
    return a.fileBytes == b.fileBytes && a.lines == b.lines && a.longestLine == b.longestLine;
}

// A save measures the file as it encodes the text, to the same shape as the
// file's bytes have: also for a CR or LF in the text, which the file takes
// for a break, and for lines longer than the pieces the text is encoded in.
TEST(RecordLimits, SaveMeasuresTheBytesItWrites) {
    const QString longLine = QString(5000, u'x') + QStringLiteral(u"\u00E9");
    const std::vector<QString> texts = {
        QString(),
        QStringLiteral(u"ab\u2029cde\u2029"),
        QStringLiteral(u"ab\u2029cde"),
        QStringLiteral(u"\u2029\u2029"),
        QStringLiteral(u"мяч\u2029🧸 lego\u2029\xDCFF"),
        QStringLiteral(u"a\u2029") + longLine + QStringLiteral(u"\u2029b"),
        QStringLiteral(u"a\u2029") + longLine,
        QStringLiteral(u"ab\ncd\u2029e"),
        QStringLiteral(u"ab\rcd\r\n") + longLine,
        QStringLiteral(u"ab\rcd\u2029e"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        const RecordBytes record = recordBytesAndShapeFromText(text);
        EXPECT_TRUE(record.shape == shapeOfRecordBytes(record.bytes))
            << record.shape.fileBytes << " " << record.shape.lines << " "
            << record.shape.longestLine;
    }
}

class RecordFileLimits : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    [[nodiscard]] QString path(const char* name) const {
        return dir_.filePath(QString::fromLatin1(name));
    }
    QTemporaryDir dir_;
};

struct LimitCase {
    const char* name;
    QByteArray bytes;
    bool loads;
};

TEST_F(RecordFileLimits, FilesAtEachLimitLoadAndSaveBackAndOnePastIsRefused) {
    const qsizetype lineBytes = qsizetype(RecordBoxLineLength);
    const std::vector<LimitCase> cases = {
        {"exactly the size, in CR LF lines", linesOf(RecordBoxCapacity, 1022, "\r\n"), true},
        {"a byte more", linesOf(RecordBoxCapacity + 1, 1022, "\r\n"), false},
        // Loaded it would save as 69.8 MB: the box does not take it.
        {"the size in LF lines", linesOf(RecordBoxCapacity, 24, "\n"), false},
        {"the most lines", QByteArray(RecordBoxLineCapacity, '\r'), true},
        {"a line more", QByteArray(RecordBoxLineCapacity + 1, '\r'), false},
        {"the longest line", QByteArray(lineBytes, 'c') + "\r\n" + QByteArray(lineBytes, 'd'),
         true},
        {"a byte longer", QByteArray("a\r\n") + QByteArray(lineBytes + 1, 'c'), false},
    };
    const QString name = path("limits.txt");
    const QString copy = path("copy.txt");
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeBytes(QFile::encodeName(name), c.bytes));
        QString text;
        const QString error = errorOf([&] { text = loadRecordFile(name); });
        if (!c.loads) {
            EXPECT_EQ(error, exceeds);
            continue;
        }
        ASSERT_EQ(error, noError);
        ASSERT_EQ(errorOf([&] { saveRecordFile(copy, text); }), noError);
        // The save ends the last line; the lines are the same.
        EXPECT_EQ(recordBytesAndShapeFromText(loadRecordFile(copy)).bytes,
                  recordBytesAndShapeFromText(text).bytes);
    }
}

TEST_F(RecordFileLimits, SaveRefusesWhatWouldNotLoadBack) {
    const qsizetype lineBytes = qsizetype(RecordBoxLineLength);
    const QString lines24 = QString(24, u'a') + QStringLiteral("\u2029");
    const std::vector<std::pair<const char*, QString>> tooLarge = {
        // An LF file of the whole size, as the box would hold it.
        {"larger than the size as CR LF", lines24.repeated(RecordBoxCapacity / 25)},
        {"more lines", QStringLiteral("\u2029").repeated(RecordBoxLineCapacity + 1)},
        {"a longer line", QString(lineBytes + 1, u'e')},
        // Each unit of U+0800 and above is three bytes in the file.
        {"more bytes than units", QString(RecordBoxCapacity / 3, u'\u044f') + QString(1024, u'x')},
    };
    const QString name = path("x.txt");
    const QByteArray old = "Preschool-1: kukly \r\n";
    ASSERT_TRUE(writeBytes(QFile::encodeName(name), old));
    for (const auto& [what, text] : tooLarge) {
        SCOPED_TRACE(what);
        EXPECT_EQ(errorOf([&] { saveRecordFile(name, text); }), exceeds);
        EXPECT_EQ(readBytes(QFile::encodeName(name)), old);
        EXPECT_EQ(entriesOf(dir_.path()), QStringList{QStringLiteral("x.txt")});
    }
}

// Kills the test program should a call block.
class HangGuard {
public:
    HangGuard() { ::alarm(20); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
    ~HangGuard() { ::alarm(0); }
};

// Regular files whose size says nothing of what reads give, or whose reads wait.
TEST(RecordFileOddities, FilesThatAreNoRecordFilesAreRefusedAtOnce) {
    const HangGuard guard;
    std::vector<QString> names = {QStringLiteral("/proc/self/status")};
    for (const char* pipe :
         {"/sys/kernel/tracing/trace_pipe", "/sys/kernel/debug/tracing/trace_pipe"}) {
        if (::access(pipe, R_OK) == 0) {
            names.push_back(QString::fromLatin1(pipe));
        }
    }
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(errorOf([&] { (void)loadRecordFile(name); }),
                  QStringLiteral("Cannot open file ") + name);
    }
}

// An allocation that fails in the program's own code is an error the window
// reports ("Out of memory"), not a crash.
TEST_F(RecordFileLimits, MemoryRunningOutThrows) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
    const QString name = path("large.txt");
    ASSERT_TRUE(writeBytes(QFile::encodeName(name), linesOf(RecordBoxCapacity, 30, "\r\n")));
    enum ChildResult { BadAlloc = 10, Loaded, OtherError };
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);
        rlimit usage{};
        ::getrlimit(RLIMIT_AS, &usage);
        // Room for what runs now, not for the file and its text.
        const rlimit limit{rlim_t{96} << 20, usage.rlim_max};
        int result = OtherError;
        if (::setrlimit(RLIMIT_AS, &limit) == 0) {
            try {
                (void)loadRecordFile(name);
                result = Loaded;
            } catch (const std::bad_alloc&) {
                result = BadAlloc;
            } catch (...) {
            }
        }
        ::_exit(result);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the load crashed with signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), BadAlloc) << "11: loaded, 12: another error";
#endif
}

} // namespace
