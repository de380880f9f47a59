/*
 * Drives saving and loading through the widgets and compares three things: the bytes on disk, the
 * text of the register and the screen the window ends on. A typical test seeds the register or a
 * file, lets the driver enter a name and pick an operation, then reads the result back. Success
 * returns to the menu without a message, while a failure shows one error and goes back to name
 * entry with the register untouched. One temporary folder serves the whole class, so files stay
 * behind from test to test and each test relies on names of its own.
 */
#include "harness/Files.hpp"
#include "harness/WindowDriver.hpp"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

using namespace Shown;

using harness::contentsOf;
using harness::TestFolder;
using harness::writeFile;

// File mode driven through the widgets: a name typed, save and load picked.
class WindowFileTest : public QObject {
    Q_OBJECT

private:
    // Belongs to the test object, which QTEST_MAIN creates once for the whole run. Give a new test
    // its own file names, or it may read what an earlier one wrote.
    TestFolder folder_;

private Q_SLOTS:
    // Runs before the tests, which type relative names such as "saved.txt" and then look for them
    // inside this folder. If it fails, Qt Test runs none of them.
    void initTestCase() { QVERIFY(folder_.enter()); }

    void entersNameEntryThenOperationSelection() {
        WindowDriver driver;
        driver.setRecords(QStringLiteral("Preschool-1: lego \r\n"));
        driver.click(driver.Button2());
        QCOMPARE(driver.prompt(), QStringLiteral("Enter file name"));
        QCOMPARE(driver.shownControls(), nameEntry);
        QCOMPARE(driver.Edit1()->text(), QString());
        driver.type(QStringLiteral("toys.txt"));
        driver.enter();
        QCOMPARE(driver.prompt(), QStringLiteral("Select operation"));
        QCOMPARE(driver.shownControls(), operationSelection);
        QCOMPARE(driver.choices(), QStringList({QString(), QStringLiteral("save to file"),
                                                QStringLiteral("load from file")}));
        // The blank row is visible but not selected. Picking it is therefore still a choice of its
        // own, which the next test depends on.
        QCOMPARE(driver.ListBox1()->selectedIndex(), -1);
    }

    void blankEntryAsksForAnOperationEachTime() {
        WindowDriver driver;
        driver.runFileOperation(QStringLiteral("toys.txt"), Row::blank);
        // The selection does not change here, so a handler tied only to selection changes would
        // stay silent. The second message shows that picking a row counts even when it is already
        // selected.
        driver.pick(Row::blank); // the entry already selected
        QCOMPARE(driver.dialogs().shown.size(), std::size_t{2});
        for (const harness::RecordingDialogs::Shown& shown : driver.dialogs().shown) {
            QCOMPARE(shown.kind, QStringLiteral("message"));
            QCOMPARE(shown.title, QStringLiteral("Preschool"));
            QCOMPARE(shown.text, QStringLiteral("Select any operation"));
        }
        QCOMPARE(driver.shownControls(), operationSelection);
        QCOMPARE(driver.prompt(), QStringLiteral("Select operation"));
    }

    void saveWritesEveryLineWithCrLf() {
        WindowDriver driver;
        // Each toy adds its name and a space in the order picked, and the blank entry ends the
        // record. That explains the space before the line break, and "lego kubiky" in the second
        // record.
        driver.addRecord(QStringLiteral("1"), {Row::kukly, Row::lego, Row::blank});
        driver.addRecord(QStringLiteral("2"), {Row::lego, Row::kubiky, Row::blank});
        driver.runFileOperation(QStringLiteral("saved.txt"), Row::save);
        QCOMPARE(contentsOf(folder_.pathOf(QStringLiteral("saved.txt"))),
                 QByteArrayLiteral("Preschool-1: kukly lego \r\nPreschool-2: lego kubiky \r\n"));
        QCOMPARE(driver.shownControls(), menu);
        QCOMPARE(driver.prompt(), QStringLiteral("Select operation"));
        QVERIFY(driver.dialogs().shown.empty());
    }

    void savedRegisterLoadsBackAfterARestart() {
        const QString name = folder_.pathOf(QStringLiteral("restart.txt"));
        const QString text = QStringLiteral("Preschool-\u0434\u0435\u0442: kukly \r\n"
                                            "Preschool-2: \u00a0typed\u2028note \r\n");
        {
            // The inner scope destroys the first window before the second is built, so only the
            // file can carry the text across.
            WindowDriver driver;
            driver.setRecords(text);
            driver.runFileOperation(name, Row::save);
        }
        WindowDriver restarted;
        restarted.runFileOperation(name, Row::load);
        // The line separator's bytes load as three characters of the line.
        QCOMPARE(restarted.records(), QString(text).replace(QChar::LineSeparator,
                                                            QStringLiteral(u"\xDCE2\xDC80\xDCA8")));
        QCOMPARE(contentsOf(name), text.toUtf8());
        QCOMPARE(restarted.shownControls(), menu);
    }

    void loadNormalisesLineBreaks() {
        // One break of each kind: LF, a lone CR and CR LF. CR LF has to count as a single break,
        // or an empty line would appear between C and D.
        QVERIFY(writeFile(folder_.pathOf(QStringLiteral("mixed.txt")),
                          QByteArrayLiteral("A\nB\rC\r\nD")));
        WindowDriver driver;
        driver.setRecords(QStringLiteral("old\r\n"));
        driver.runFileOperation(QStringLiteral("mixed.txt"), Row::load);
        QCOMPARE(driver.records(), QStringLiteral("A\r\nB\r\nC\r\nD"));
        // The last line without a break stays intact; a new record goes on a line of its own.
        driver.addRecord(QStringLiteral("5"), {Row::blank});
        // D had no break after it, so one is added before the record. Without it the line would
        // read "DPreschool-5: ".
        QCOMPARE(driver.records(), QStringLiteral("A\r\nB\r\nC\r\nD\r\nPreschool-5: \r\n"));
        driver.runFileOperation(QStringLiteral("mixed.txt"), Row::save);
        QCOMPARE(contentsOf(folder_.pathOf(QStringLiteral("mixed.txt"))),
                 QByteArrayLiteral("A\r\nB\r\nC\r\nD\r\nPreschool-5: \r\n"));
    }

    void bytesThatAreNotUtf8SurviveLoadAndSave() {
        // Holds bytes that can never occur in UTF-8 (FF, FE), a stray continuation byte, lead
        // bytes without their continuation, and E2 80 A9, the valid encoding of the paragraph
        // separator U+2029. Decoding with replacement characters would lose the invalid ones for
        // good.
        const QByteArray bytes = QByteArrayLiteral("Preschool-\xff\xfe: lego \x80\xc3\r\n"
                                                   "caf\xe9 \xe2\x80\xa9 end\r\n");
        QVERIFY(writeFile(folder_.pathOf(QStringLiteral("latin.txt")), bytes));
        WindowDriver driver;
        driver.runFileOperation(QStringLiteral("latin.txt"), Row::load);
        // Two lines plus the empty block after the last break make three. A fourth would mean that
        // U+2029 had been taken for a paragraph break.
        QCOMPARE(driver.Memo1()->document()->blockCount(), 3);
        driver.runFileOperation(QStringLiteral("latin-copy.txt"), Row::save);
        QCOMPARE(contentsOf(folder_.pathOf(QStringLiteral("latin-copy.txt"))), bytes);
    }

    void loadingTheSameTextLeavesTheBoxUntouched() {
        QVERIFY(writeFile(folder_.pathOf(QStringLiteral("same.txt")), QByteArrayLiteral("A\nB\n")));
        WindowDriver driver;
        driver.setRecords(QStringLiteral("A\r\nB\r\n"));
        // Created after the register is seeded, so only changes made by the load are counted. The
        // file's "A\nB\n" equals the box's text once its breaks are normalised, so the load must
        // not edit the document at all, not even to put the same text back.
        QSignalSpy changes(driver.Memo1()->document(), &QTextDocument::contentsChange);
        driver.runFileOperation(QStringLiteral("same.txt"), Row::load);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(driver.shownControls(), menu);
    }

    // An empty file is a valid register, not a failure: it replaces the old text, and saving it
    // again gives a file of zero bytes.
    void emptyFileEmptiesTheRegister() {
        QVERIFY(writeFile(folder_.pathOf(QStringLiteral("empty.txt")), QByteArray()));
        WindowDriver driver;
        driver.setRecords(QStringLiteral("Preschool-1: lego \r\n"));
        driver.runFileOperation(QStringLiteral("empty.txt"), Row::load);
        QCOMPARE(driver.records(), QString());
        driver.runFileOperation(QStringLiteral("empty-saved.txt"), Row::save);
        QCOMPARE(contentsOf(folder_.pathOf(QStringLiteral("empty-saved.txt"))), QByteArray());
    }

    void failedOperationGoesBackToNameEntry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("report");
        QTest::newRow("save into a missing folder")
            << QStringLiteral("missing/toys.txt") << Row::save
            << QStringLiteral("Cannot create file missing/toys.txt.");
        QTest::newRow("save with an empty name")
            << QString() << Row::save << QStringLiteral("Cannot create file ");
        QTest::newRow("load a missing file")
            << QStringLiteral("nothing-here.txt") << Row::load
            << QStringLiteral("Cannot open file nothing-here.txt.");
        QTest::newRow("load a folder")
            << QStringLiteral(".") << Row::load << QStringLiteral("Cannot open file .");
    }

    void failedOperationGoesBackToNameEntry() {
        QFETCH(QString, name);
        QFETCH(int, row);
        QFETCH(QString, report);
        WindowDriver driver;
        const QString records = QStringLiteral("Preschool-3: lego \r\n");
        driver.setRecords(records);
        driver.runFileOperation(name, row);
        // Checked before front() is used, which needs at least one entry. It also rules out a
        // second message for the same failure.
        QCOMPARE(driver.dialogs().shown.size(), std::size_t{1});
        QCOMPARE(driver.dialogs().shown.front().kind, QStringLiteral("error"));
        QCOMPARE(driver.dialogs().shown.front().text, report);
        QCOMPARE(driver.records(), records);
        QCOMPARE(driver.prompt(), QStringLiteral("Enter file name"));
        QCOMPARE(driver.shownControls(), nameEntry);
        // The rejected name stays in the field so that it can be corrected, which is why the field
        // is cleared before the next name is typed.
        QCOMPARE(driver.Edit1()->text(), name);

        // The user corrects the name and carries on.
        driver.Edit1()->clear();
        driver.type(QStringLiteral("corrected.txt"));
        driver.enter();
        driver.pick(Row::save);
        // Saving now writes the original records, which shows that the failed attempt cost the
        // user nothing.
        QCOMPARE(contentsOf(folder_.pathOf(QStringLiteral("corrected.txt"))), records.toUtf8());
        QCOMPARE(driver.shownControls(), menu);
    }

    // A name pasted with a NUL in it names no file: every system call would read
    // it only up to the NUL and reach another file. It is refused, and no file
    // is read or written.
    void nameWithANulIsRefused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("refusal");
        const QString save = QStringLiteral("Cannot create file ");
        // Each name, cut at its NUL, leads to a file that exists. Here the folder part "nul/a"
        // plus "x" gives nul/a/x, in the second row "nul/l" is a link to nul/x, and in the third
        // the cut name is nul/a/x itself.
        QTest::newRow("save, NUL before the folder")
            << QStringLiteral(u"nul/a\u0000b/x") << Row::save << save;
        QTest::newRow("save, NUL after a link")
            << QStringLiteral(u"nul/l\u0000y") << Row::save << save;
        QTest::newRow("load, NUL in the last name")
            << QStringLiteral(u"nul/a/x\u0000y") << Row::load
            << QStringLiteral("Cannot open file ");
    }

    void nameWithANulIsRefused() {
        QFETCH(QString, name);
        QFETCH(int, row);
        QFETCH(QString, refusal);
        const QByteArray old = "Preschool-1: OLD precious\r\n";
        QVERIFY(QDir(folder_.path()).mkpath(QStringLiteral("nul/a")));
        QVERIFY(writeFile(folder_.pathOf(QStringLiteral("nul/a/x")), old));
        QVERIFY(writeFile(folder_.pathOf(QStringLiteral("nul/x")), old));
        // The folder is shared by all rows and QFile::link fails if the name is taken, so the link
        // from the row before is removed first.
        QFile::remove(folder_.pathOf(QStringLiteral("nul/l")));
        // The target is relative to the link's own folder, so l leads to nul/x and not to an x in
        // the test folder.
        QVERIFY(QFile::link(QStringLiteral("x"), folder_.pathOf(QStringLiteral("nul/l"))));
        WindowDriver driver;
        const QString records = QStringLiteral("Preschool-3: lego \r\n");
        driver.setRecords(records);
        driver.click(driver.Button2());
        QGuiApplication::clipboard()->setText(name);
        driver.Edit1()->setFocus(Qt::OtherFocusReason);
        QTest::keySequence(driver.Edit1(), QKeySequence::Paste);
        // Makes sure the NUL reached the field. If the paste had dropped or cut it, the checks
        // below would pass without testing anything.
        QCOMPARE(driver.Edit1()->text(), name);
        driver.enter();
        driver.pick(row);
        QCOMPARE(driver.dialogs().shown.size(), std::size_t{1});
        QCOMPARE(driver.dialogs().shown.front().kind, QStringLiteral("error"));
        QCOMPARE(driver.dialogs().shown.front().text, refusal + name + u'.');
        QCOMPARE(driver.records(), records);
        QCOMPARE(contentsOf(folder_.pathOf(QStringLiteral("nul/a/x"))), old);
        QCOMPARE(contentsOf(folder_.pathOf(QStringLiteral("nul/x"))), old);
        // The listings include hidden and special entries, so a new file under a cut name or a
        // leftover temporary file would show up beside the expected ones.
        QCOMPARE(
            QDir(folder_.pathOf(QStringLiteral("nul")))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("a"), QStringLiteral("l"), QStringLiteral("x")}));
        QCOMPARE(
            QDir(folder_.pathOf(QStringLiteral("nul/a")))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("x")});
    }

    // A register too large to load in one go goes in piece by piece, whole and
    // in order, with a fresh undo history.
    void largeRegisterLoadsWhole() {
        const QString name = folder_.pathOf(QStringLiteral("large.txt"));
        QByteArray bytes;
        // Makes a little over 5 MB. The running number makes every line different, so a piece
        // lost, repeated or out of order changes the result. The two-byte letters would suffer if
        // a piece ended in the middle of a character, and every seventh line ends in a bare LF to
        // mix the breaks.
        for (int number = 1; number <= 150000; ++number) {
            bytes += "Preschool-" + QByteArray::number(number) + ": kukly \xd0\xb4\xd0\xb5 lego ";
            bytes += number % 7 == 0 ? "\n" : "\r\n";
        }
        QVERIFY(writeFile(name, bytes));
        WindowDriver driver;
        // Gives the load old text to replace, so the undo check at the end is not met merely
        // because the box was never edited.
        driver.addRecord(QStringLiteral("1"), {Row::lego, Row::blank});
        driver.runFileOperation(name, Row::load);
        QCOMPARE(driver.shownControls(), menu);
        QVERIFY(driver.messages().isEmpty());
        // Breaks are reduced to LF first and then widened. Replacing "\n" directly would turn an
        // existing "\r\n" into "\r\r\n".
        bytes.replace("\r\n", "\n");
        bytes.replace("\n", "\r\n");
        QCOMPARE(driver.records(), QString::fromUtf8(bytes));
        QVERIFY(!driver.Memo1()->document()->isUndoAvailable());
    }

    // Moving through the operations with the keyboard runs none of them: a
    // Down meant to reach "load from file" must not save over the file.
    void keyboardRunsOnlyTheOperationChosen() {
        const QString name = folder_.pathOf(QStringLiteral("keyboard.txt"));
        const QByteArray stored = QByteArrayLiteral("Preschool-1: kukly \r\n");
        QVERIFY(writeFile(name, stored));
        WindowDriver driver;
        driver.click(driver.Button2());
        driver.type(name);
        driver.enter();
        driver.ListBox1()->setFocus(Qt::TabFocusReason);
        // Down moves by one row, S jumps to "save to file" by its first letter, and End goes to
        // the last row. The file and the screen are checked after each key, so an operation
        // started by passing over a row is caught at once.
        for (const Qt::Key move : {Qt::Key_Down, Qt::Key_S, Qt::Key_End}) {
            driver.pressKeyInList(move);
            QCOMPARE(contentsOf(name), stored);
            QCOMPARE(driver.shownControls(), operationSelection);
        }
        // Load is the current row but has not run yet. Only Return, pressed next, carries it out.
        QCOMPARE(driver.ListBox1()->currentRow(), Row::load);
        QTest::keyClick(driver.ListBox1(), Qt::Key_Return);
        QCOMPARE(driver.records(), QString::fromUtf8(stored));
        QCOMPARE(contentsOf(name), stored);
        QCOMPARE(driver.shownControls(), menu);
    }

    void deselectingReturnsToTheMenu() {
        WindowDriver driver;
        driver.runFileOperation(QStringLiteral("never.txt"), Row::blank);
        // Ctrl+click on the selected row clears the selection. That leaves the operation list
        // without running anything, unlike a plain click on the blank row, which shows the message
        // and stays.
        driver.pick(Row::blank, Qt::ControlModifier);
        QCOMPARE(driver.ListBox1()->selectedIndex(), -1);
        QCOMPARE(driver.shownControls(), menu);
        QVERIFY(!QFile::exists(folder_.pathOf(QStringLiteral("never.txt"))));
    }
};

QTEST_MAIN(WindowFileTest)
#include "tst_window_file.moc"
