// A load where memory runs short never crashes the program: under a limit on
// its address space (ulimit -v) the window loads the register, or says "Out
// of memory" and keeps the register it had. Qt's text document crashes where
// an allocation fails, so the program has to refuse such a load before it.
#include "harness/Files.hpp"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The largest register the limits take: 4,194,304 lines of 64 MiB.
QByteArray largestRegister() {
    QByteArray bytes;
    bytes.reserve(qsizetype{64} << 20);
    for (int number = 1; number <= 4'194'304; ++number) {
        bytes += 'P' + QByteArray::number(number).rightJustified(7, '0') + ": lego\r\n";
    }
    return bytes;
}

// 1,520,837 lines of 64 MiB, as users' registers look.
QByteArray usualRegister() {
    QByteArray bytes;
    bytes.reserve(qsizetype{64} << 20);
    for (int number = 1; number <= 1'520'837; ++number) {
        bytes += "Preschool-" + QByteArray::number(number) + ": kukly lego kubiky\r\n";
    }
    return bytes;
}

constexpr qint64 mib = 1024;              // ulimit -v counts KiB
constexpr qint64 gib = 1024 * mib;        // in KiB as well
constexpr qint64 unlimited = 1'000 * gib; // far beyond what any load needs

} // namespace

class LoadMemoryTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;
    QString largest_;
    QString usual_;

private Q_SLOTS:
    void initTestCase() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer reserves more address space than the limits leave");
#endif
        QVERIFY(folder_.isValid());
        largest_ = folder_.filePath(QStringLiteral("largest.txt"));
        usual_ = folder_.filePath(QStringLiteral("usual.txt"));
        QVERIFY(harness::writeFile(largest_, largestRegister()));
        QVERIFY(harness::writeFile(usual_, usualRegister()));
    }

    void loadEndsOrSaysOutOfMemory_data() {
        QTest::addColumn<qint64>("limitKiB");
        QTest::addColumn<QStringList>("files");
        // Where even the file's text does not fit, where it does but the
        // document would not, and up to where the whole load fits.
        for (const qint64 limit :
             {192 * mib, 320 * mib, 512 * mib, 1 * gib, 1 * gib + 205 * mib, 1 * gib + 410 * mib,
              1 * gib + 614 * mib, 2 * gib, 2 * gib + 100 * mib, 2 * gib + 256 * mib, 3 * gib}) {
            QTest::addRow("largest under %lld MiB", limit / mib)
                << limit << QStringList{QStringLiteral("largest")};
        }
        // A register in the box when the next load comes.
        for (const qint64 limit :
             {1 * gib, 1 * gib + 512 * mib, 2 * gib, 2 * gib + 512 * mib, 3 * gib}) {
            QTest::addRow("usual then largest under %lld MiB", limit / mib)
                << limit << QStringList{QStringLiteral("usual"), QStringLiteral("largest")};
        }
        QTest::addRow("usual then largest without a limit")
            << unlimited << QStringList{QStringLiteral("usual"), QStringLiteral("largest")};
    }

    void loadEndsOrSaysOutOfMemory() {
        QFETCH(qint64, limitKiB);
        QFETCH(QStringList, files);
        QStringList paths;
        QStringList held{QStringLiteral("holds 0")};
        for (const QString& file : files) {
            paths << (file == QStringLiteral("largest") ? largest_ : usual_);
            // The register loaded and the record made after it.
            held << (file == QStringLiteral("largest") ? QStringLiteral("holds 4194305")
                                                       : QStringLiteral("holds 1520838"));
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral("/bin/sh"),
                    QStringList{QStringLiteral("-c"),
                                QStringLiteral("ulimit -v %1 && exec \"$0\" \"$@\"").arg(limitKiB),
                                QStringLiteral(LOAD_CHILD)}
                        << paths);
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForFinished(300'000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QStringList said =
            QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(!said.isEmpty(), "the child said nothing");
        qInfo().noquote() << said.join(QStringLiteral("; "));
        // Each load ends, until one is refused with the message; the
        // register is then what it was before it.
        qsizetype loads = 0;
        for (qsizetype i = 0; i < said.size(); ++i) {
            if (said[i].startsWith(QStringLiteral("message"))) {
                QVERIFY2(said[i].endsWith(QStringLiteral("Out of memory.")), qPrintable(said[i]));
                QVERIFY2(limitKiB != unlimited, "refused without a limit");
                QCOMPARE(said.size(), i + 2);
                QCOMPARE(said[i + 1], held[loads - 1]);
                return;
            }
            QCOMPARE(said[i], held[loads++]);
        }
        QCOMPARE(said.size(), held.size());
    }
};

QTEST_MAIN(LoadMemoryTest)
#include "tst_load_memory.moc"
