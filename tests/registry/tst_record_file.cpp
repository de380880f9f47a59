/*
 * Checks how record file bytes turn into text whose lines end in U+2029 and back, and then how
 * loads and saves behave on real files. The conversion tests work purely in memory; the later ones
 * share a fixture that gives each test its own temporary folder. Refusals are compared by error
 * message, and after a refused save the old bytes and the folder listing are compared too, so a
 * half-written or leftover file shows up. Checks that need a reduced process, such as one with a
 * file size limit or without root's rights, run in a forked child that reports through its exit
 * status.
 */
#include "FileTestSupport.hpp"
#include "HeldLock.hpp"
#include "QtPrinters.hpp"
#include "harness/Files.hpp"
#include "registry/ByteText.hpp"
#include "registry/Errors.hpp"
#include "registry/files/RecordFile.hpp"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace registry;
using harness::writeFile;

namespace {

// The lock object lives just for this call, so a true result leaves the file free for the load or
// save that follows.
bool canLockExclusively(const QString& name) {
    const HeldLock lock(name, LOCK_EX);
    return lock.isHeld();
}

// Kills the test program should a call block (a FIFO opened without O_NONBLOCK waits forever).
class HangGuard {
public:
    // An alarm that goes off raises SIGALRM, whose default action ends the process. A process has
    // one alarm clock, so an inner guard would replace the outer one's time and cancel it on
    // leaving.
    HangGuard() { ::alarm(20); }
    // A copy would cancel the shared alarm when destroyed, while the first guard still counts on
    // it.
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
    ~HangGuard() { ::alarm(0); }
};

// The listing may itself hold a descriptor on the folder while it runs, so a single count means
// little; compare two counts taken the same way. QDir::System is needed to include descriptors
// that lead to pipes, sockets or targets without a path.
qsizetype openDescriptorCount() {
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

// ---------------------------------------------------------------------------
// Conversions between file bytes and the register's CR LF text

struct ConversionCase {
    const char* name;
    QByteArray fileBytes;
    QString text;         // what the file loads as
    // Differs from fileBytes when a break was not CR LF or the last line had none: "A\rB\nC\r\nD"
    // comes back as "A\r\nB\r\nC\r\nD\r\n".
    QByteArray rewritten; // what that text saves as
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of its members.
void PrintTo(const ConversionCase& conversionCase, std::ostream* os) {
    *os << conversionCase.name;
}

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, BytesToTextAndBack) {
    const ConversionCase& c = GetParam();
    const QString text = textFromRecordBytes(c.fileBytes);
    EXPECT_EQ(text, c.text);
    // Starts from the expected text, not from the one just loaded, so a fault in one direction
    // does not disturb the check of the other.
    EXPECT_EQ(recordBytesAndShapeFromText(c.text).bytes, c.rewritten);
}

// CR LF counts as one break, but LF CR as two, and "\r\r\n" as a lone CR followed by CR LF. A byte
// that is not valid UTF-8 becomes the unit 0xDC00 plus its value, so 0xFF loads as U+DCFF. The
// bytes E2 80 A9 encode U+2029 itself and are escaped the same way, or they would look like a line
// end in the text. The NUL case passes explicit lengths because a plain C string would stop at the
// NUL.
INSTANTIATE_TEST_SUITE_P(
    RecordFile, Conversion,
    testing::Values(ConversionCase{"Empty", QByteArray(), QString(), QByteArray()},
                    ConversionCase{"OneLine", QByteArray("ball\r\n"), QStringLiteral(u"ball\u2029"),
                                   QByteArray("ball\r\n")},
                    ConversionCase{"TwoLines", QByteArray("A\r\nB\r\n"),
                                   QStringLiteral(u"A\u2029B\u2029"), QByteArray("A\r\nB\r\n")},
                    ConversionCase{"LineFeedsOnly", QByteArray("A\nB\n"),
                                   QStringLiteral(u"A\u2029B\u2029"), QByteArray("A\r\nB\r\n")},
                    ConversionCase{"CarriageReturnsOnly", QByteArray("A\rB\r"),
                                   QStringLiteral(u"A\u2029B\u2029"), QByteArray("A\r\nB\r\n")},
                    ConversionCase{"MixedBreaks", QByteArray("A\rB\nC\r\nD"),
                                   QStringLiteral(u"A\u2029B\u2029C\u2029D"),
                                   QByteArray("A\r\nB\r\nC\r\nD\r\n")},
                    ConversionCase{"NoFinalBreak", QByteArray("A\r\nB"),
                                   QStringLiteral(u"A\u2029B"), QByteArray("A\r\nB\r\n")},
                    ConversionCase{"SingleLineNoBreak", QByteArray("A"), QStringLiteral(u"A"),
                                   QByteArray("A\r\n")},
                    ConversionCase{"LoneCarriageReturnAtEnd", QByteArray("A\r"),
                                   QStringLiteral(u"A\u2029"), QByteArray("A\r\n")},
                    ConversionCase{"CarriageReturnBeforeCrLf", QByteArray("A\r\r\nB"),
                                   QStringLiteral(u"A\u2029\u2029B"), QByteArray("A\r\n\r\nB\r\n")},
                    ConversionCase{"LineFeedThenCarriageReturn", QByteArray("A\n\rB"),
                                   QStringLiteral(u"A\u2029\u2029B"), QByteArray("A\r\n\r\nB\r\n")},
                    ConversionCase{"EmptyLines", QByteArray("\r\n\r\n"),
                                   QStringLiteral(u"\u2029\u2029"), QByteArray("\r\n\r\n")},
                    ConversionCase{"OnlyLineFeed", QByteArray("\n"), QStringLiteral(u"\u2029"),
                                   QByteArray("\r\n")},
                    ConversionCase{"OtherScripts",
                                   QByteArray("\xD0\xBC\xD1\x8F\xD1\x87\r\n\xF0\x9F\xA7\xB8\n"),
                                   QStringLiteral(u"мяч\u2029🧸\u2029"),
                                   QByteArray("\xD0\xBC\xD1\x8F\xD1\x87\r\n\xF0\x9F\xA7\xB8\r\n")},
                    ConversionCase{"InvalidBytes", QByteArray("\xFF\r\n\xE2\x82\r\n"),
                                   QStringLiteral(u"\xDCFF\u2029\xDCE2\xDC82\u2029"),
                                   QByteArray("\xFF\r\n\xE2\x82\r\n")},
                    ConversionCase{"ParagraphSeparatorBytes",
                                   QByteArray("a\xE2\x80\xA9"
                                              "b\r\n"),
                                   QStringLiteral(u"a\xDCE2\xDC80\xDCA9"
                                                  "b\u2029"),
                                   QByteArray("a\xE2\x80\xA9"
                                              "b\r\n")},
                    ConversionCase{"NulInLine", QByteArray("a\0b\r\n", 5),
                                   QStringView(u"a\0b\u2029", 4).toString(),
                                   QByteArray("a\0b\r\n", 5)}),
    [](const testing::TestParamInfo<ConversionCase>& info) {
        // The name becomes part of the test's name, so it must be unique and made of letters and
        // digits, without spaces.
        return std::string(info.param.name);
    });

// Long texts are encoded a piece of a few thousand units at a time, into a
// buffer sized for about a byte per unit: a surrogate pair must stay whole
// wherever a piece ends, and text of wider characters must still fit.
TEST(RecordFileConversion, LongTextsEncodeWholeWhereverPiecesEnd) {
    // One character outside the basic plane: two UTF-16 units, four UTF-8 bytes.
    const QString pair = QStringLiteral(u"🧸");
    // With 4095 units before it, the pair takes units 4095 and 4096 and so straddles a boundary at
    // 4096; 8191 does the same at 8192. With 4094 or 8190 it ends exactly at the boundary, and
    // with 4096 it starts there.
    for (const qsizetype before : {4094, 4095, 4096, 8190, 8191}) {
        SCOPED_TRACE(testing::Message() << "pair after " << before << " units");
        const QString text = QString(before, u'a') + pair + QString(5000, u'b');
        EXPECT_EQ(recordBytesAndShapeFromText(text).bytes,
                  QByteArray(before, 'a') + "\xF0\x9F\xA7\xB8" + QByteArray(5000, 'b') + "\r\n");
    }
    // These take more than a byte per unit: two for the Cyrillic letter, three for the Chinese one
    // and four for each pair. The 20000 Chinese units need 60000 bytes. The mixed text turns wide
    // only after 10000 ASCII units, when part of the output is already written.
    for (const QString& wide :
         {QString(20000, u'я'), QString(20000, u'玩'), QString(10000, u'x') + QString(10000, u'玩'),
          pair.repeated(10000)}) {
        SCOPED_TRACE(testing::Message() << "text of " << wide.size() << " units");
        EXPECT_EQ(recordBytesAndShapeFromText(wide).bytes, encodeText(wide) + "\r\n");
    }
}

// Every kind of break must be found at every place of a long line, before and
// after a character that is not ASCII.
TEST(RecordFileConversion, BreaksAtEveryOffsetOfLongLines) {
    // The literal is split because a hex escape takes in every hex digit after it: "\xBC0123"
    // would be read as one escape.
    const QByteArray longLine = "0123456789abcdefghijklmnopqrstuvwxyz\xD0\xBC"
                                "0123456789";
    for (const char* lineBreak : {"\r\n", "\r", "\n"}) {
        // The bounds cover an empty line and the whole line. The two-byte character follows 36
        // ASCII bytes, so length 37 cuts it in half and leaves a lone 0xD0 in front of the break,
        // which has to come through as an escaped byte.
        for (qsizetype length = 0; length <= longLine.size(); ++length) {
            // Shown as hex, since a raw CR or LF would garble the message.
            SCOPED_TRACE(testing::Message() << "break " << QByteArray(lineBreak).toHex().constData()
                                            << " after " << length << " bytes");
            const QByteArray line = longLine.left(length);
            const QByteArray bytes = line + lineBreak + line + lineBreak + "end";
            const QString lineText = decodeText(line);
            const QString text =
                lineText + QStringLiteral("\u2029") + lineText + QStringLiteral("\u2029end");
            EXPECT_EQ(textFromRecordBytes(bytes), text);
            // Whatever break was read, the save writes CR LF, and it also ends the unterminated
            // last line.
            EXPECT_EQ(recordBytesAndShapeFromText(text).bytes,
                      line + "\r\n" + line + "\r\nend\r\n");
        }
    }
}

// ---------------------------------------------------------------------------
// Saving and loading files

class RecordFileTest : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // folder.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    [[nodiscard]] QString path(const QString& name) const { return dir_.filePath(name); }

    // Everything in the folder, hidden files, FIFOs and temporary files included.
    [[nodiscard]] QStringList entries() const {
        // Sorted by name, so that two listings can be compared whatever order the file system
        // returns.
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    // Reads the raw bytes without going through loadRecordFile, so a fault in loading cannot hide
    // one in saving. The marker text keeps an unreadable file from passing for an empty one.
    static QByteArray readFile(const QString& name) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            return QByteArrayLiteral("(cannot read)");
        }
        return file.readAll();
    }

    // A file of this size that takes no room on disk.
    static void makeSparseFile(const QString& name, qint64 size) {
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // A fatal assertion in a helper leaves just the helper; the calling test goes on and then
        // fails on the file's absence.
        ASSERT_GE(fd, 0);
        // The result is kept and checked after the close, since a failing assertion returns at
        // once and would leave the descriptor open.
        const int result = ::ftruncate(fd, size);
        ::close(fd);
        ASSERT_EQ(result, 0);
    }

    // Made anew for each test and removed with its contents when the fixture is destroyed.
    QTemporaryDir dir_;
};

struct SaveCase {
    const char* name;
    QString text;
    QByteArray fileBytes;
    // Not the same as text when the save adds a final line end, or when a typed U+2028 is written
    // as E2 80 A8 and loads as the three escaped units DCE2 DC80 DCA8.
    QString loadedText;
};

TEST_F(RecordFileTest, SaveThenLoad) {
    const std::vector<SaveCase> cases = {
        {"empty register", QString(), QByteArray(), QString()},
        {"one line", QStringLiteral(u"ball\u2029"), QByteArray("ball\r\n"),
         QStringLiteral(u"ball\u2029")},
        {"unterminated line", QStringLiteral(u"ball"), QByteArray("ball\r\n"),
         QStringLiteral(u"ball\u2029")},
        {"several lines", QStringLiteral(u"1: ball cube\u20292: doll\u2029"),
         QByteArray("1: ball cube\r\n2: doll\r\n"),
         QStringLiteral(u"1: ball cube\u20292: doll\u2029")},
        {"empty lines", QStringLiteral(u"\u2029\u2029"), QByteArray("\r\n\r\n"),
         QStringLiteral(u"\u2029\u2029")},
        {"other scripts and typed spaces", QStringLiteral(u"мяч\u00A0玩具\u2028🧸\u2029"),
         QByteArray("\xD0\xBC\xD1\x8F\xD1\x87\xC2\xA0\xE7\x8E\xA9\xE5\x85\xB7\xE2\x80\xA8"
                    "\xF0\x9F\xA7\xB8\r\n"),
         QStringLiteral(u"мяч\u00A0玩具\xDCE2\xDC80\xDCA8🧸\u2029")},
        {"escaped bytes", QStringLiteral(u"\xDC80\xDCFF\t\xDCE2\xDC80\xDCA9\u2029"),
         QByteArray("\x80\xFF\t\xE2\x80\xA9\r\n"),
         QStringLiteral(u"\xDC80\xDCFF\t\xDCE2\xDC80\xDCA9\u2029")},
        {"line separator shown as a character",
         QStringLiteral(u"lego \xDCE2\xDC80\xDCA8kukly \u2029"),
         QByteArray("lego \xE2\x80\xA8kukly \r\n"),
         QStringLiteral(u"lego \xDCE2\xDC80\xDCA8kukly \u2029")},
    };
    // All cases use one name, so the first save creates the file and the later ones replace what
    // the case before left.
    const QString name = path(QStringLiteral("x.txt"));
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        saveRecordFile(name, c.text);
        EXPECT_EQ(readFile(name), c.fileBytes);
        // A temporary file left behind by the save would appear as a second entry.
        EXPECT_EQ(entries(), QStringList{QStringLiteral("x.txt")});
        EXPECT_EQ(loadRecordFile(name), c.loadedText);
    }
}

TEST_F(RecordFileTest, SaveReplacesLongerFileWhole) {
    const QString name = path(QStringLiteral("x.txt"));
    // The new content is 5 bytes long; writing it over the old file without cutting that off would
    // leave 9995 bytes of 'o' behind it.
    ASSERT_TRUE(writeFile(name, QByteArray(10000, 'o')));
    saveRecordFile(name, QStringLiteral(u"new\u2029"));
    EXPECT_EQ(readFile(name), QByteArray("new\r\n"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("x.txt")});
}

// Whatever a record file holds, loading it and saving it again gives the same bytes.
TEST_F(RecordFileTest, EveryByteSurvivesLoadThenSave) {
    QByteArray original;
    QByteArray allBytes;
    for (int byte = 0; byte < 256; ++byte) {
        // CR and LF are breaks: a lone one would be saved as CR LF, and the bytes would rightly
        // differ. The other 254 values must come back unchanged.
        if (byte == '\r' || byte == '\n') {
            continue;
        }
        // Between 'x' and 'y' each byte stands alone, so a value of 0x80 or more cannot join a
        // neighbour to form a valid character. The allBytes line tests the same values side by
        // side.
        original += 'x';
        original += static_cast<char>(byte);
        original += "y\r\n";
        allBytes += static_cast<char>(byte);
    }
    original += allBytes + "\r\n";
    // Malformed UTF-8: overlong forms of two and three bytes, an encoded surrogate, a value above
    // U+10FFFF, a sequence cut short, and two bytes that UTF-8 does not use.
    original +=
        QByteArray("\xC0\x80|\xE0\x80\x80|\xED\xA0\x80|\xF4\x90\x80\x80|\xE2\x82|\xFE\xFF\r\n");
    // Well-formed sequences, among them U+2029 and the noncharacters U+FDD0 and U+FDD1, which a
    // decoder might treat specially.
    original += QByteArray("\xE2\x80\xA9|\xEF\xB7\x90|\xEF\xB7\x91|\xD0\xBC|\xF0\x9F\xA7\xB8\r\n");
    // Sequences cut short right before a break: the decoder must not take the CR for a
    // continuation byte.
    original += QByteArray("\xE2\x82\r\n\xF0\x9F\r\n");
    const QString source = path(QStringLiteral("source.txt"));
    const QString copy = path(QStringLiteral("copy.txt"));
    ASSERT_TRUE(writeFile(source, original));

    const QString text = loadRecordFile(source);
    // The file holds the bytes of U+2029 as well, so equal counts show that separators in the text
    // come from line breaks alone.
    EXPECT_EQ(text.count(QStringLiteral("\u2029")), original.count("\r\n"));
    saveRecordFile(copy, text);
    EXPECT_EQ(readFile(copy), original);
    EXPECT_EQ(loadRecordFile(copy), text);
}

struct ErrorCase {
    const char* name;
    QString fileName;
    QString message;
};

// The action is a plain function pointer, so just lambdas without captures can be passed. A
// mismatch does not stop the loop, and the remaining cases still run.
void expectErrors(const std::vector<ErrorCase>& cases, void (*action)(const QString&)) {
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { action(c.fileName); }), c.message);
    }
}

TEST_F(RecordFileTest, SaveRefusesNamesItCannotCreate) {
    const QString fifo = path(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString folder = path(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString missing = dir_.path() + QStringLiteral("/missing/x.txt");
    // Taken after the FIFO and the folder are made, so the later comparison shows only what the
    // refused saves changed.
    const QStringList before = entries();

    const HangGuard guard;
    expectErrors(
        {
            {"missing folder", missing, QStringLiteral("Cannot create file ") + missing},
            {"empty name", QString(), QStringLiteral("Cannot create file ")},
            {"folder", folder, QStringLiteral("Cannot create file ") + folder},
            {"FIFO", fifo, QStringLiteral("Cannot create file ") + fifo},
        },
        [](const QString& name) { saveRecordFile(name, QStringLiteral(u"ball\u2029")); });
    EXPECT_EQ(entries(), before);
    struct stat fifoStatus {};
    // The listing compares names alone and would not notice a regular file put in the FIFO's
    // place, so its type is checked too.
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &fifoStatus), 0);
    EXPECT_TRUE(S_ISFIFO(fifoStatus.st_mode)) << "the FIFO was replaced";
    // A save given a folder's name might have put its temporary file inside that folder, which the
    // outer listing does not show.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot));
}

TEST_F(RecordFileTest, LoadRefusesWhatIsNoRegisterFile) {
    const QString fifo = path(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString folder = path(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString missing = path(QStringLiteral("missing.txt"));
    const QString oversized = path(QStringLiteral("oversized.txt"));
    // One byte over the limit. This case expects the capacity message, not the "Cannot open file"
    // one: the file can be opened, but its size is refused.
    makeSparseFile(oversized, RecordBoxCapacity + 1);
    // Reading this device gives zero bytes without end, so a load that read until the end of the
    // file would not return.
    const QString devZero = QStringLiteral("/dev/zero");

    const HangGuard guard;
    expectErrors(
        {
            {"missing file", missing, QStringLiteral("Cannot open file ") + missing},
            {"empty name", QString(), QStringLiteral("Cannot open file ")},
            {"folder", folder, QStringLiteral("Cannot open file ") + folder},
            {"FIFO without writer", fifo, QStringLiteral("Cannot open file ") + fifo},
            {"endless device", devZero, QStringLiteral("Cannot open file ") + devZero},
            {"over capacity", oversized, QStringLiteral("Text exceeds memo capacity")},
        },
        [](const QString& name) { (void)loadRecordFile(name); });
}

TEST_F(RecordFileTest, LoadTakesFileOfExactlyCapacity) {
    // Lines of NUL bytes, the whole file as large as the box takes.
    const QByteArray line = QByteArray(RecordBoxLineLength - 2, '\0') + "\r\n";
    // The line is RecordBoxLineLength bytes with its break. The capacity must be a whole number of
    // such lines, or the repeated lines would fall short of it and the limit would not be reached.
    ASSERT_EQ(RecordBoxCapacity % line.size(), 0);
    const QString name = path(QStringLiteral("full.txt"));
    ASSERT_TRUE(writeFile(name, line.repeated(RecordBoxCapacity / line.size())));
    const QString text = loadRecordFile(name);
    // Each CR LF is one separator in the text.
    ASSERT_EQ(text.size(), RecordBoxCapacity - RecordBoxCapacity / line.size());
    EXPECT_EQ(text.front(), QChar(u'\0'));
    // The last unit is the separator, so this one still belongs to the last line's NULs: the end
    // of the file was loaded too.
    EXPECT_EQ(text[text.size() - 3], QChar(u'\0'));
}

// What goes wrong with files the user may not read or write, as a list of
// mismatches; run by an ordinary user, since root passes every permission check.
std::vector<std::string> permissionMismatches(const QString& folder) {
    // Collected as strings because this may run in a forked child, where a GoogleTest failure
    // would be recorded in the child's memory and lost to the parent.
    std::vector<std::string> mismatches;
    const auto expect = [&mismatches](const QString& actual, const QString& expected) {
        if (actual != expected) {
            mismatches.push_back("got '" + actual.toStdString() + "', expected '" +
                                 expected.toStdString() + "'");
        }
    };
    const auto write = [](const QString& name, const QByteArray& bytes) {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const auto read = [](const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll())
                                              : QStringLiteral("(cannot read)");
    };
    const QDir dir(folder);
    const QString readOnly = dir.filePath(QStringLiteral("read-only.txt"));
    const QString writeOnly = dir.filePath(QStringLiteral("write-only.txt"));
    const QString closedFolder = dir.filePath(QStringLiteral("closed"));
    const QString inClosedFolder = closedFolder + QStringLiteral("/x.txt");
    // The contents are written before the permissions are narrowed, since the read-only file could
    // not be filled afterwards. The closed folder can be listed and entered, but nothing can be
    // created in it.
    if (!write(readOnly, "kept\r\n") || !write(writeOnly, "kept\r\n") ||
        !QDir().mkdir(closedFolder) || !QFile::setPermissions(readOnly, QFileDevice::ReadOwner) ||
        !QFile::setPermissions(writeOnly, QFileDevice::WriteOwner) ||
        !QFile::setPermissions(closedFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner)) {
        // Reported as a mismatch, so a failed setup fails the test.
        return {"cannot set up the files"};
    }

    // A file that cannot be opened for reading can be neither loaded nor locked.
    expect(errorOf([&] { (void)loadRecordFile(writeOnly); }),
           QStringLiteral("Cannot open file ") + writeOnly);
    // The folder is writable, so the system would allow replacing the file by a rename; the
    // refusal has to come from the file's own permissions.
    expect(errorOf([&] { saveRecordFile(readOnly, u"new"); }),
           QStringLiteral("Cannot create file ") + readOnly);
    expect(read(readOnly), QStringLiteral("kept\r\n"));
    expect(errorOf([&] { saveRecordFile(writeOnly, u"new"); }),
           QStringLiteral("Cannot create file ") + writeOnly);
    // Made readable again just to check that the refused save left the content alone.
    QFile::setPermissions(writeOnly, QFileDevice::ReadOwner);
    expect(read(writeOnly), QStringLiteral("kept\r\n"));
    expect(errorOf([&] { saveRecordFile(inClosedFolder, u"new"); }),
           QStringLiteral("Cannot create file ") + inClosedFolder);
    // Joined into one string so that a stray file's name appears in the mismatch; an empty folder
    // gives an empty string.
    expect(QDir(closedFolder)
               .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
               .join(u','),
           QString());

    // Let QTemporaryDir remove everything.
    QFile::setPermissions(closedFolder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return mismatches;
}

TEST_F(RecordFileTest, PermissionErrors) {
    if (::geteuid() != 0) {
        // The empty name gives the temporary folder itself.
        const std::vector<std::string> mismatches = permissionMismatches(path(QString()));
        // The streamed part is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(mismatches.empty()) << mismatches.front();
        return;
    }
    // As root, run the checks in a child that has become an ordinary user.
    constexpr uid_t nobody = 65534;
    // The temporary folder belongs to root and is closed to others, so the child could not work in
    // it without owning it.
    ASSERT_EQ(::chown(QFile::encodeName(path(QString())).constData(), nobody, nobody), 0);
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first: once the user is no longer root, the process may not
        // change its group.
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            ::_exit(2);
        }
        const std::vector<std::string> mismatches = permissionMismatches(path(QString()));
        for (const std::string& mismatch : mismatches) {
            // The child ends with _exit, which runs no destructors, so it does not remove the
            // folder the parent still uses. It does not flush stdio either, but stderr is
            // unbuffered and the lines still appear.
            std::fprintf(stderr, "%s\n", mismatch.c_str());
        }
        ::_exit(mismatches.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: mismatches (printed above), 2: cannot become nobody";
}

// A disk that fills up while saving: a child process may write only a few bytes.
TEST_F(RecordFileTest, FailedWriteKeepsOldFileAndLeavesNoTemporaryFile) {
    const QString name = path(QStringLiteral("x.txt"));
    const QByteArray old("old register\r\n");
    ASSERT_TRUE(writeFile(name, old));
    // 100002 bytes once saved, far above the 4096 the child may write to a file.
    const QString bigText = QString(100000, u'a') + QStringLiteral("\u2029");

    // Starts at 10 to stay apart from the 1 that reports a failed setrlimit.
    enum ChildResult { StreamWriteError = 10, Saved, OtherError, OtherException };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);
        const rlimit limit{4096, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(1);
        }
        // By default this signal kills a process that writes past its file size limit. Ignored, it
        // lets the write fail with an error, much as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        // Set beforehand for the empty catch-all below. No exception may leave this block, or the
        // child would go on running as a second test program.
        int result = OtherException;
        try {
            saveRecordFile(name, bigText);
            result = Saved;
        } catch (const registry::Error& error) {
            result = error.message() == QStringLiteral("Stream write error") ? StreamWriteError
                                                                             : OtherError;
        } catch (...) {
        }
        ::_exit(result);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A save that hangs is ended by the child's alarm and is reported here as SIGALRM.
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), StreamWriteError)
        << "11: saved, 12: another error, 13: another exception";
    EXPECT_EQ(readFile(name), old);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("x.txt")});
}

TEST_F(RecordFileTest, ExclusiveLockKeepsLoadAndSaveOff) {
    const QString name = path(QStringLiteral("x.txt"));
    ASSERT_TRUE(writeFile(name, QByteArray("ball\r\n")));
    {
        // A flock lock belongs to the open file, not to the process, so this one also conflicts
        // with the descriptors that load and save open in the same process.
        const HeldLock lock(name, LOCK_EX);
        ASSERT_TRUE(lock.isHeld());
        EXPECT_EQ(errorOf([&] { (void)loadRecordFile(name); }),
                  QStringLiteral("Cannot open file ") + name);
        EXPECT_EQ(errorOf([&] { saveRecordFile(name, u"doll\u2029"); }),
                  QStringLiteral("Cannot create file ") + name);
        // The lock is advisory: a plain open and read pass it by, so the content can be checked
        // while it is held.
        EXPECT_EQ(readFile(name), QByteArray("ball\r\n"));
        EXPECT_EQ(entries(), QStringList{QStringLiteral("x.txt")});
    }
    // The scope's end released the lock, so the same save now goes through; the refusals came from
    // the lock alone.
    saveRecordFile(name, u"doll\u2029");
    EXPECT_EQ(readFile(name), QByteArray("doll\r\n"));
}

TEST_F(RecordFileTest, SharedLockLetsLoadInButNotSave) {
    const QString name = path(QStringLiteral("x.txt"));
    ASSERT_TRUE(writeFile(name, QByteArray("ball\r\n")));
    const HeldLock lock(name, LOCK_SH);
    ASSERT_TRUE(lock.isHeld());
    // A load gets along with another reader's shared lock, whereas the save below is refused, as
    // it must not replace a file someone is reading.
    EXPECT_EQ(loadRecordFile(name), QStringLiteral(u"ball\u2029"));
    EXPECT_EQ(errorOf([&] { saveRecordFile(name, u"doll\u2029"); }),
              QStringLiteral("Cannot create file ") + name);
    EXPECT_EQ(readFile(name), QByteArray("ball\r\n"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("x.txt")});
}

// Every descriptor and lock is given back, whether the call works or throws.
TEST_F(RecordFileTest, LeavesNoDescriptorOrLockBehind) {
    const QString name = path(QStringLiteral("x.txt"));
    const QString missing = path(QStringLiteral("missing/x.txt"));
    const QString folder = dir_.path();
    // Counted before the first call, so a descriptor kept by any call below shows in the
    // comparison at the end.
    const qsizetype descriptors = openDescriptorCount();

    saveRecordFile(name, u"ball\u2029");
    EXPECT_TRUE(canLockExclusively(name));
    EXPECT_EQ(loadRecordFile(name), QStringLiteral(u"ball\u2029"));
    EXPECT_TRUE(canLockExclusively(name));
    EXPECT_NE(errorOf([&] { saveRecordFile(missing, u"ball"); }), noError);
    EXPECT_NE(errorOf([&] { saveRecordFile(folder, u"ball"); }), noError);
    EXPECT_NE(errorOf([&] { (void)loadRecordFile(folder); }), noError);
    {
        const HeldLock lock(name, LOCK_SH);
        // This save fails at the lock, on a file that does exist, unlike the failures above that
        // come from the name.
        EXPECT_NE(errorOf([&] { saveRecordFile(name, u"ball"); }), noError);
    }
    // The test's own shared lock is gone by now, so a false result would mean that the refused
    // save kept one.
    EXPECT_TRUE(canLockExclusively(name));
    EXPECT_EQ(openDescriptorCount(), descriptors);
}

} // namespace
