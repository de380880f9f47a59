// File names are bytes from the name typed to every call: links are followed,
// the temporary file named, the file renamed and its folder synced without a
// name ever passing through text, which would turn bytes that are not UTF-8
// into U+FFFD and so name another file.
#include "FileTestSupport.hpp"
#include "QtPrinters.hpp"
#include "registry/ByteText.hpp"
#include "registry/files/RecordFile.hpp"

#include <QTemporaryDir>
#include <climits>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace registry;

namespace {

const QByteArray oldBytes = "Preschool-1: kukly \r\n";
const QByteArray decoyBytes = "Preschool-9: decoy \r\n";
const QString newText = QStringLiteral(u"Preschool-2: lego \u2029");
const QByteArray newBytes = "Preschool-2: lego \r\n";

// The name as the window holds it when a user types (or pastes) these bytes.
QString typed(const QByteArray& name) {
    return decodeText(name);
}

class RecordFileNames : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    void TearDown() override { emptyFolder(QFile::encodeName(dir_.path())); }

    [[nodiscard]] QByteArray at(const QByteArray& name) const {
        return QFile::encodeName(dir_.path()) + '/' + name;
    }

    static void makeLink(const QByteArray& target, const QByteArray& link) {
        ASSERT_EQ(::symlink(target.constData(), link.constData()), 0);
    }

    static bool isLinkTo(const QByteArray& link, const QByteArray& target) {
        char buffer[4096];
        const ssize_t size = ::readlink(link.constData(), buffer, sizeof buffer);
        return size >= 0 && QByteArray(buffer, size) == target;
    }

    QTemporaryDir dir_;
};

struct LinkCase {
    const char* name;
    std::vector<std::pair<QByteArray, QByteArray>> links; // link -> target, made in order
    QByteArray typedName;                                 // what is saved to
    QByteArray written;                                   // the file that must get the register
};

TEST_F(RecordFileNames, SaveThroughLinksWritesTheFileTheyName) {
    const std::vector<LinkCase> cases = {
        {"link to a name that is not UTF-8", {{"\xff.txt", "link"}}, "link", "\xff.txt"},
        {"chain of links", {{"\xff.txt", "one"}, {"one", "two"}}, "two", "\xff.txt"},
        {"relative link in a subfolder", {{"../\xff.txt", "sub/link"}}, "sub/link", "\xff.txt"},
        {"link into a folder that is not UTF-8", {{"\xfe/x.txt", "link"}}, "link", "\xfe/x.txt"},
        {"dangling link", {{"\xff-new.txt", "link"}}, "link", "\xff-new.txt"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        emptyFolder(QFile::encodeName(dir_.path()));
        ASSERT_EQ(::mkdir(at("sub").constData(), 0755), 0);
        ASSERT_EQ(::mkdir(at("\xfe").constData(), 0755), 0);
        ASSERT_EQ(::mkdir(at("\xef\xbf\xbd").constData(), 0755), 0);
        // What a name that went through text would have named instead.
        ASSERT_TRUE(writeBytes(at("\xef\xbf\xbd.txt"), decoyBytes));
        ASSERT_TRUE(writeBytes(at("\xef\xbf\xbd/x.txt"), decoyBytes));
        ASSERT_TRUE(writeBytes(at("\xef\xbf\xbd-new.txt"), decoyBytes));
        if (c.written != "\xff-new.txt") {
            ASSERT_TRUE(writeBytes(at(c.written), oldBytes));
        }
        for (const auto& [target, link] : c.links) {
            ASSERT_NO_FATAL_FAILURE(makeLink(target, at(link)));
        }
        const QString name = typed(at(c.typedName));
        ASSERT_EQ(errorOf([&] { saveRecordFile(name, newText); }), noError);
        EXPECT_EQ(readBytes(at(c.written)), newBytes);
        for (const QByteArray decoy :
             {"\xef\xbf\xbd.txt", "\xef\xbf\xbd/x.txt", "\xef\xbf\xbd-new.txt"}) {
            EXPECT_EQ(readBytes(at(decoy)), decoyBytes) << decoy.toStdString();
        }
        for (const auto& [target, link] : c.links) {
            EXPECT_TRUE(isLinkTo(at(link), target)) << "the link was replaced";
        }
        EXPECT_EQ(loadRecordFile(name), newText);
    }
}

TEST_F(RecordFileNames, LinkThatNeverEndsCannotBeCreated) {
    ASSERT_NO_FATAL_FAILURE(makeLink("loop-b", at("loop-a")));
    ASSERT_NO_FATAL_FAILURE(makeLink("loop-a", at("loop-b")));
    const QString name = typed(at("loop-a"));
    EXPECT_EQ(errorOf([&] { saveRecordFile(name, newText); }),
              QStringLiteral("Cannot create file ") + name);
    EXPECT_EQ(entriesOf(dir_.path()),
              (QStringList{QStringLiteral("loop-a"), QStringLiteral("loop-b")}));
}

// Relative names count from the current folder, whatever its name holds.
TEST_F(RecordFileNames, CurrentFolderNamedByBytesThatAreNotUtf8) {
    ASSERT_EQ(::mkdir(at("\xff").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(at("\xef\xbf\xbd").constData(), 0755), 0);
    ASSERT_TRUE(writeBytes(at("\xff/x.txt"), oldBytes));
    ASSERT_TRUE(writeBytes(at("\xef\xbf\xbd/x.txt"), decoyBytes));
    {
        const CurrentFolder inside(at("\xff"));
        ASSERT_TRUE(inside.changed());
        for (const QString& name : {QStringLiteral("x.txt"), QStringLiteral("new.txt")}) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_EQ(errorOf([&] { saveRecordFile(name, newText); }), noError);
            EXPECT_EQ(loadRecordFile(name), newText);
        }
    }
    EXPECT_EQ(readBytes(at("\xff/x.txt")), newBytes);
    EXPECT_EQ(readBytes(at("\xff/new.txt")), newBytes);
    EXPECT_EQ(readBytes(at("\xef\xbf\xbd/x.txt")), decoyBytes);
    EXPECT_EQ(entriesOf(QFile::decodeName(at("\xef\xbf\xbd"))),
              QStringList{QStringLiteral("x.txt")});
}

// The temporary file's name is made to fit however long the file's name is,
// so a file of any name that fits saves again and again.
TEST_F(RecordFileNames, NamesOfEveryLengthSaveAgainAndAgain) {
    const long nameMax = ::pathconf(QFile::encodeName(dir_.path()).constData(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 8);
    std::vector<QByteArray> names;
    for (const long length :
         {1L, 100L, nameMax - 8, nameMax - 7, nameMax - 6, nameMax - 3, nameMax - 1, nameMax}) {
        names.push_back(QByteArray(length, 'r'));
    }
    // Two-byte characters where the temporary name must cut the name.
    names.push_back(QByteArray("\xd1\x8f").repeated(nameMax / 2));
    names.push_back(QByteArray("a") + QByteArray("\xd1\x8f").repeated((nameMax - 1) / 2));
    for (const QByteArray& leaf : names) {
        SCOPED_TRACE(testing::Message() << leaf.size() << " bytes");
        const QString name = typed(at(leaf));
        for (int save = 1; save <= 3; ++save) {
            const QString text = QStringLiteral("Preschool-%1: lego \u2029").arg(save);
            ASSERT_EQ(errorOf([&] { saveRecordFile(name, text); }), noError) << "save " << save;
            EXPECT_EQ(loadRecordFile(name), text);
        }
        EXPECT_EQ(entriesOf(dir_.path()), QStringList{QFile::decodeName(leaf)});
        ASSERT_EQ(::unlink(at(leaf).constData()), 0);
    }
    const QString tooLong = typed(at(QByteArray(nameMax + 1, 'r')));
    EXPECT_EQ(errorOf([&] { saveRecordFile(tooLong, newText); }),
              QStringLiteral("Cannot create file ") + tooLong);
    EXPECT_TRUE(entriesOf(dir_.path()).isEmpty());
}

struct UnnameableCase {
    const char* name;
    bool load;            // a load, else a save
    QByteArray typedName; // the name's bytes, below the test's folder
};

void PrintTo(const UnnameableCase& c, std::ostream* os) {
    *os << c.name;
}

class NoFileCanHaveTheName : public RecordFileNames,
                             public testing::WithParamInterface<UnnameableCase> {};

// Every call reads a name only up to a NUL: such a name would send the save
// or the load to another file. It is refused at once, and nothing changes.
TEST_P(NoFileCanHaveTheName, IsRefusedAndNothingIsReadOrWritten) {
    const UnnameableCase& c = GetParam();
    ASSERT_EQ(::mkdir(at("a").constData(), 0755), 0);
    ASSERT_EQ(::mkdir(at("a\xff").constData(), 0755), 0);
    ASSERT_TRUE(writeBytes(at("a/x"), oldBytes));
    ASSERT_TRUE(writeBytes(at("x"), oldBytes));
    ASSERT_TRUE(writeBytes(at("a\xff/x"), oldBytes));
    ASSERT_NO_FATAL_FAILURE(makeLink("x", at("l")));
    const QStringList before = entriesOf(dir_.path());
    const QString name = typed(at(c.typedName));
    if (c.load) {
        EXPECT_EQ(errorOf([&] { (void)loadRecordFile(name); }),
                  QStringLiteral("Cannot open file ") + name);
    } else {
        EXPECT_EQ(errorOf([&] { saveRecordFile(name, newText); }),
                  QStringLiteral("Cannot create file ") + name);
    }
    EXPECT_EQ(entriesOf(dir_.path()), before);
    EXPECT_EQ(entriesOf(QFile::decodeName(at("a"))), QStringList{QStringLiteral("x")});
    for (const QByteArray file : {"a/x", "x", "a\xff/x"}) {
        EXPECT_EQ(readBytes(at(file)), oldBytes) << file.toStdString();
    }
    EXPECT_TRUE(isLinkTo(at("l"), "x"));
}

const QByteArray nul(1, '\0');

INSTANTIATE_TEST_SUITE_P(
    Names, NoFileCanHaveTheName,
    testing::Values(
        UnnameableCase{"SaveNulBeforeFolder", false, "a" + nul + "b/x"},
        UnnameableCase{"SaveNulInLastName", false, "a/x" + nul + "y"},
        UnnameableCase{"SaveNulAfterLink", false, "l" + nul + "y"},
        UnnameableCase{"SaveNulAfterByteNamedFolder", false, "a\xff" + nul + "/x"},
        UnnameableCase{"SaveNulAtEnd", false, "x" + nul},
        UnnameableCase{"LoadNulInLastName", true, "x" + nul + "y"},
        UnnameableCase{"LoadNulBeforeFolder", true, "a" + nul + "b/x"},
        UnnameableCase{"LoadNulAfterLink", true, "l" + nul + "y"},
        UnnameableCase{"SaveLongerThanAnyPath", false, "a/" + QByteArray(PATH_MAX, 'r')},
        UnnameableCase{"LoadLongerThanAnyPath", true, "a/" + QByteArray(PATH_MAX, 'r')}),
    [](const testing::TestParamInfo<UnnameableCase>& info) {
        return std::string(info.param.name);
    });

} // namespace
