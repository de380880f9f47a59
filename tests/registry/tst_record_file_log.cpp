// Why a save or a load failed is logged under preschooltoys.file, with the
// call, its errno and the file as bytes, while the user sees the program's
// own message.
#include "FileTestSupport.hpp"
#include "ForeignLock.hpp"
#include "QtPrinters.hpp"
#include "registry/ByteText.hpp"
#include "registry/files/RecordFile.hpp"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace registry;

namespace {

const QString newText = QStringLiteral(u"Preschool-2: lego \u2029");

QStringList fileLog;

void keepFileLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && context.category == QByteArrayView("preschooltoys.file")) {
        fileLog.push_back(message);
    }
}

// The file log's lines while action runs.
template <typename Action> QStringList fileLogOf(Action&& action) {
    fileLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepFileLog);
    action();
    qInstallMessageHandler(previous);
    return fileLog;
}

class RecordFileLog : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_EQ(::chmod(folder_.constData(), 0755), 0);
    }

    QTemporaryDir dir_;
    const QByteArray folder_ = QFile::encodeName(dir_.path());
};

TEST_F(RecordFileLog, TellsTheLockAnotherProgramHolds) {
    // A name that is not UTF-8 is logged as its bytes.
    const QByteArray path = folder_ + "/\xff.txt";
    ASSERT_TRUE(writeBytes(path, "ball\r\n"));
    const ForeignLock lock(path, ForeignLock::FlockExclusive);
    ASSERT_TRUE(lock.isHeld());
    const QString name = decodeText(path);
    QString message;
    const QStringList log =
        fileLogOf([&] { message = errorOf([&] { (void)loadRecordFile(name); }); });
    EXPECT_EQ(message, QStringLiteral("Cannot open file ") + name);
    EXPECT_EQ(log, QStringList{QStringLiteral("load from \"") + QString::fromLatin1(folder_) +
                               QStringLiteral("/\\xFF.txt\" failed: flock(LOCK_SH): EAGAIN "
                                              "(Resource temporarily unavailable)")});
}

TEST_F(RecordFileLog, TellsThePermissionThatIsMissing) {
    const QByteArray sub = folder_ + "/closed";
    ASSERT_EQ(::mkdir(sub.constData(), 0755), 0);
    const QString name = QFile::decodeName(sub + "/x.txt");
    // Root may write anywhere: the save runs as another user; any other user
    // is kept out by the folder's mode.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(sub.constData(), 0555), 0);
    }
    const std::string logged = [&] {
        const auto work = [&] {
            QString message;
            const QStringList log =
                fileLogOf([&] { message = errorOf([&] { saveRecordFile(name, newText); }); });
            return (message + u'\n' + log.join(u'\n')).toStdString();
        };
        return ::geteuid() == 0 ? asUser({65534, 65534, {}}, work) : work();
    }();
    const QStringList lines = QString::fromStdString(logged).split(u'\n');
    ASSERT_EQ(lines.size(), 2) << logged;
    EXPECT_EQ(lines[0], QStringLiteral("Cannot create file ") + name);
    const QString start = QStringLiteral("save to \"") + name +
                          QStringLiteral("\" failed: openat(O_CREAT) \"") +
                          QString::fromLatin1(sub) + QStringLiteral("/x.txt.");
    EXPECT_TRUE(lines[1].startsWith(start)) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\": EACCES (Permission denied)")))
        << lines[1].toStdString();
    EXPECT_EQ(entriesOf(QFile::decodeName(sub)), QStringList());
}

} // namespace
