#include "harness/WindowDriver.hpp"

#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>

using namespace Shown;

namespace {

// A paste with Ctrl+V into the focused field, from the clipboard.
void paste(EntryField& field, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    field.setFocus(Qt::OtherFocusReason);
    QTest::keySequence(&field, QKeySequence::Paste);
}

// A drop of text onto the field, as a drag from another program ends.
void drop(EntryField& field, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPoint at = field.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&field, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&field, &move);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&field, &dropped);
}

} // namespace

// The entry field holds one line, however the text comes in, and refuses at
// once what it cannot show.
class WindowEntryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Of a text with line breaks, the part before the first break goes in, at
    // the caret, and the text around the caret stays.
    void fieldKeepsTheFirstLineOfWhatComesIn_data() {
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        const QString lego = QStringLiteral("Preschool-99: lego");
        QTest::newRow("paste, CR LF")
            << false << QStringLiteral("12\r\n") + lego << QStringLiteral("a12b");
        QTest::newRow("paste, LF")
            << false << QStringLiteral("12\n") + lego << QStringLiteral("a12b");
        QTest::newRow("paste, CR")
            << false << QStringLiteral("12\r") + lego << QStringLiteral("a12b");
        QTest::newRow("paste, U+2028")
            << false << QStringLiteral("12\u2028") + lego << QStringLiteral("a12b");
        QTest::newRow("paste, U+2029")
            << false << QStringLiteral("12\u2029") + lego << QStringLiteral("a12b");
        QTest::newRow("paste, NEL")
            << false << QStringLiteral("12\u0085") + lego << QStringLiteral("a12b");
        QTest::newRow("paste, vertical tab")
            << false << QStringLiteral("12\v") + lego << QStringLiteral("a12b");
        QTest::newRow("paste, form feed")
            << false << QStringLiteral("12\f") + lego << QStringLiteral("a12b");
        QTest::newRow("paste, U+FDD0")
            << false << QStringLiteral("12\uFDD0") + lego << QStringLiteral("a12b");
        QTest::newRow("paste, one line ending in a break")
            << false << QStringLiteral("12\r\n") << QStringLiteral("a12b");
        QTest::newRow("paste, breaks first")
            << false << QStringLiteral("\r\n12") << QStringLiteral("ab");
        QTest::newRow("paste, one line")
            << false << QStringLiteral("12 x") << QStringLiteral("a12 xb");
        // A drop goes in where it lands: after the short text.
        QTest::newRow("drop, CR LF")
            << true << QStringLiteral("12\r\n") + lego << QStringLiteral("ab12");
    }

    void fieldKeepsTheFirstLineOfWhatComesIn() {
        QFETCH(bool, dropped);
        QFETCH(QString, text);
        QFETCH(QString, field);
        WindowDriver driver;
        driver.click(driver.Button1());
        EntryField& edit = *driver.Edit1();
        driver.type(QStringLiteral("ab"));
        edit.setCursorPosition(1);
        if (dropped) {
            drop(edit, text);
        } else {
            paste(edit, text);
        }
        QCOMPARE(edit.text(), field);
        driver.enter();
        QCOMPARE(driver.records(), QStringLiteral("Preschool-%1:\r\n").arg(edit.text()));
        QCOMPARE(driver.Memo1()->document()->blockCount(), 2);
    }

    // A pasted text the field cannot show at once is refused whole, with a
    // message, and the field keeps what it had; one it can show goes in.
    void overlongPasteIsRefusedWithAMessage_data() {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the longest") << qsizetype(EntryField::longestText - 2) << true;
        QTest::newRow("one too many") << qsizetype(EntryField::longestText - 1) << false;
        QTest::newRow("5 MB") << qsizetype(5'000'000) << false;
        QTest::newRow("5 MB after a first line") << qsizetype(5'000'000) << true;
    }

    void overlongPasteIsRefusedWithAMessage() {
        QFETCH(qsizetype, length);
        QFETCH(bool, taken);
        WindowDriver driver;
        driver.click(driver.Button2());
        driver.type(QStringLiteral("ab"));
        const bool firstLine = QByteArray(QTest::currentDataTag()).contains("first line");
        const QString text = firstLine ? QStringLiteral("toys.txt\n") + QString(length, u'7')
                                       : QString(length, u'7');
        paste(*driver.Edit1(), text);
        settle();
        if (taken) {
            QCOMPARE(driver.Edit1()->text(),
                     QStringLiteral("ab") + (firstLine ? QStringLiteral("toys.txt") : text));
            QVERIFY(driver.dialogs().shown.empty());
        } else {
            QCOMPARE(driver.Edit1()->text(), QStringLiteral("ab"));
            QCOMPARE(driver.messages(),
                     QStringLiteral("message: Preschool: The text is too long: this field "
                                    "takes at most %1 characters.\n")
                         .arg(EntryField::longestText));
        }
        QCOMPARE(driver.shownControls(), nameEntry);
    }

    // The field's own menu pastes as Ctrl+V does: one line.
    void menuPasteKeepsTheFirstLine() {
        WindowDriver driver;
        driver.click(driver.Button1());
        EntryField& edit = *driver.Edit1();
        QGuiApplication::clipboard()->setText(QStringLiteral("12\r\nPreschool-99: lego"));
        QTimer::singleShot(0, &edit, [] {
            auto* const menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu != nullptr);
            for (QAction* const action : menu->actions()) {
                if (action->text().startsWith(QStringLiteral("&Paste"))) {
                    action->trigger();
                }
            }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, edit.rect().center(),
                                edit.mapToGlobal(edit.rect().center()));
        QApplication::sendEvent(&edit, &event);
        QTRY_COMPARE(edit.text(), QStringLiteral("12"));
    }

    // Typing after a refused paste goes on as before.
    void typingGoesOnAfterARefusal() {
        WindowDriver driver;
        driver.click(driver.Button1());
        driver.type(QStringLiteral("1"));
        paste(*driver.Edit1(), QString(EntryField::longestText + 1, u'x'));
        settle();
        driver.type(QStringLiteral("2"));
        QCOMPARE(driver.Edit1()->text(), QStringLiteral("12"));
        // Undo takes the typing back (Qt joins the two keys), Ctrl+Y redoes it.
        QTest::keySequence(driver.Edit1(), QKeySequence::Undo);
        QCOMPARE(driver.Edit1()->text(), QString());
        QTest::keyClick(driver.Edit1(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(driver.Edit1()->text(), QStringLiteral("12"));
    }
};

QTEST_MAIN(WindowEntryTest)
#include "tst_window_entry.moc"
