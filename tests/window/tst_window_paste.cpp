#include "harness/WindowDriver.hpp"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

using namespace Shown;

// The ways a user pastes.
enum class Way { ControlV, ShiftInsert, MiddleClick };
Q_DECLARE_METATYPE(Way)

namespace {

const QString threePreschools = QStringLiteral(
    "Preschool-1: kukly lego \r\nPreschool-2: lego kubiky \r\nPreschool-3: piramidy \r\n");

// Mime data that holds no format at all: what a mouse drag that selects
// nothing, or another program that empties the clipboard, leaves behind.
void offerNothing(QClipboard::Mode mode) {
    QGuiApplication::clipboard()->setMimeData(new QMimeData, mode);
}

QClipboard::Mode modeOf(Way way) {
    return way == Way::MiddleClick ? QClipboard::Selection : QClipboard::Clipboard;
}

// A paste the way a user gives it, into the box or field; a middle click
// lands below the text, where X users paste.
void pasteInto(QWidget& control, Way way) {
    control.setFocus(Qt::MouseFocusReason);
    switch (way) {
    case Way::ControlV:
        QTest::keyClick(&control, Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::ShiftInsert:
        QTest::keyClick(&control, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Way::MiddleClick: {
        auto* const box = qobject_cast<QPlainTextEdit*>(&control);
        QWidget* const target = box != nullptr ? box->viewport() : &control;
        const QPoint below(target->width() / 2, target->height() - 4);
        QTest::mouseClick(target, Qt::MiddleButton, Qt::NoModifier, below);
        break;
    }
    }
}

void keyIn(QWidget& control, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&control, key, modifiers);
}

// From the start of the box, the first `lines` lines selected by the keyboard.
void selectFirstLines(QPlainTextEdit& box, int lines) {
    box.setFocus(Qt::MouseFocusReason);
    keyIn(box, Qt::Key_Home, Qt::ControlModifier);
    for (int line = 0; line < lines; ++line) {
        keyIn(box, Qt::Key_Down, Qt::ShiftModifier);
    }
}

} // namespace

// Copy, cut and paste in the register box, the answer box and the entry field,
// by the keys and the middle button, from this window: what the clipboard
// and the X selection hold never breaks the window, even when it is nothing.
class WindowPasteTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QGuiApplication::clipboard()->clear(); }

    // Mime data with no format pastes nothing, in each box and by each way.
    void emptyMimeDataPastesNothing_data() {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<Way>("way");
        QTest::newRow("register, Ctrl+V") << false << Way::ControlV;
        QTest::newRow("register, Shift+Insert") << false << Way::ShiftInsert;
        QTest::newRow("register, middle click") << false << Way::MiddleClick;
        QTest::newRow("answers, Ctrl+V") << true << Way::ControlV;
        QTest::newRow("answers, Shift+Insert") << true << Way::ShiftInsert;
        QTest::newRow("answers, middle click") << true << Way::MiddleClick;
    }

    void emptyMimeDataPastesNothing() {
        QFETCH(bool, answers);
        QFETCH(Way, way);
        if (way == Way::MiddleClick && !QGuiApplication::clipboard()->supportsSelection()) {
            QSKIP("this platform has no selection to paste with the middle button");
        }
        WindowDriver driver;
        driver.setRecords(threePreschools);
        QPlainTextEdit* box = nullptr;
        if (answers) {
            driver.click(driver.Button3());
            driver.pick(Row::presentInAll);
            box = driver.Memo2();
        } else {
            driver.addRecord(QStringLiteral("2"), {});
            box = driver.Memo1();
        }
        const QString records = driver.records();
        const QString results = driver.results();
        offerNothing(modeOf(way));
        pasteInto(*box, way);
        // And once more with the caret inside a line.
        keyIn(*box, Qt::Key_Home, Qt::ControlModifier);
        keyIn(*box, Qt::Key_Right);
        pasteInto(*box, way == Way::MiddleClick ? Way::ControlV : way);
        QCOMPARE(driver.records(), records);
        QCOMPARE(driver.results(), results);
        // The box still takes a paste that holds text, after its last line break.
        QGuiApplication::clipboard()->setText(QStringLiteral("kukly "), modeOf(way));
        keyIn(*box, Qt::Key_End, Qt::ControlModifier);
        pasteInto(*box, way);
        if (answers) {
            QCOMPARE(driver.results(), results + QStringLiteral("kukly "));
        } else {
            QCOMPARE(driver.records(), records + QStringLiteral("kukly "));
        }
    }

    // The entry field pastes nothing from mime data with no format either.
    void emptyMimeDataPastesNothingIntoTheField_data() {
        QTest::addColumn<Way>("way");
        QTest::newRow("Ctrl+V") << Way::ControlV;
        QTest::newRow("Shift+Insert") << Way::ShiftInsert;
        QTest::newRow("middle click") << Way::MiddleClick;
    }

    void emptyMimeDataPastesNothingIntoTheField() {
        QFETCH(Way, way);
        if (way == Way::MiddleClick && !QGuiApplication::clipboard()->supportsSelection()) {
            QSKIP("this platform has no selection to paste with the middle button");
        }
        WindowDriver driver;
        driver.click(driver.Button1());
        driver.type(QStringLiteral("12"));
        offerNothing(modeOf(way));
        pasteInto(*driver.Edit1(), way);
        QCOMPARE(driver.Edit1()->text(), QStringLiteral("12"));
        driver.enter();
        QCOMPARE(driver.records(), QStringLiteral("Preschool-12:\r\n"));
    }

    // Lines copied or cut in one box by the keys go whole into the other one,
    // at its end, by the keys.
    void linesCopiedInOneBoxPasteIntoTheOther_data() {
        QTest::addColumn<bool>("fromAnswers");
        QTest::addColumn<QKeyCombination>("take");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QKeyCombination>("paste");
        const QKeyCombination controlC(Qt::ControlModifier, Qt::Key_C);
        const QKeyCombination controlX(Qt::ControlModifier, Qt::Key_X);
        const QKeyCombination controlInsert(Qt::ControlModifier, Qt::Key_Insert);
        const QKeyCombination shiftDelete(Qt::ShiftModifier, Qt::Key_Delete);
        const QKeyCombination controlV(Qt::ControlModifier, Qt::Key_V);
        const QKeyCombination shiftInsert(Qt::ShiftModifier, Qt::Key_Insert);
        for (const bool fromAnswers : {false, true}) {
            const char* const from = fromAnswers ? "answers to register" : "register to answers";
            QTest::addRow("%s, Ctrl+C, Ctrl+V", from)
                << fromAnswers << controlC << false << controlV;
            QTest::addRow("%s, Ctrl+X, Ctrl+V", from)
                << fromAnswers << controlX << true << controlV;
            QTest::addRow("%s, Ctrl+Insert, Shift+Insert", from)
                << fromAnswers << controlInsert << false << shiftInsert;
            QTest::addRow("%s, Shift+Delete, Shift+Insert", from)
                << fromAnswers << shiftDelete << true << shiftInsert;
        }
    }

    void linesCopiedInOneBoxPasteIntoTheOther() {
        QFETCH(bool, fromAnswers);
        QFETCH(QKeyCombination, take);
        QFETCH(bool, cut);
        QFETCH(QKeyCombination, paste);
        WindowDriver driver;
        driver.setRecords(threePreschools);
        driver.click(driver.Button3());
        driver.pick(Row::fullList);
        driver.pick(Row::presentInAll);
        driver.pick(Row::blank);
        const QString answers = driver.results();
        const QStringList answerLines = answers.split(QStringLiteral("\r\n"));
        const QString firstAnswers =
            answerLines.mid(0, 3).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        const QString firstRecords =
            QStringLiteral("Preschool-1: kukly lego \r\nPreschool-2: lego kubiky \r\n");

        // Three lines of the answers, or two of the register, taken.
        QPlainTextEdit& source = fromAnswers ? *driver.Memo2() : *driver.Memo1();
        if (fromAnswers) {
            driver.click(driver.Button3());
        } else {
            driver.addRecord(QStringLiteral("3"), {});
        }
        selectFirstLines(source, fromAnswers ? 3 : 2);
        keyIn(source, take.key(), take.keyboardModifiers());
        const QString taken = fromAnswers ? firstAnswers : firstRecords;
        if (fromAnswers) {
            QCOMPARE(driver.results(), cut ? answers.mid(taken.size()) : answers);
        } else {
            QCOMPARE(driver.records(), cut ? threePreschools.mid(taken.size()) : threePreschools);
        }
        driver.pick(Row::blank);
        const QString recordsBefore = driver.records();
        const QString resultsBefore = driver.results();

        // Pasted at the end of the other box, after its last line.
        QPlainTextEdit& target = fromAnswers ? *driver.Memo1() : *driver.Memo2();
        if (fromAnswers) {
            driver.addRecord(QStringLiteral("3"), {});
        } else {
            driver.click(driver.Button3());
        }
        target.setFocus(Qt::MouseFocusReason);
        keyIn(target, Qt::Key_End, Qt::ControlModifier);
        keyIn(target, paste.key(), paste.keyboardModifiers());
        if (fromAnswers) {
            QCOMPARE(driver.records(), recordsBefore + taken);
            QCOMPARE(driver.results(), resultsBefore);
        } else {
            QCOMPARE(driver.results(), resultsBefore + taken);
            QCOMPARE(driver.records(), recordsBefore);
        }
    }

    // Lines selected by the keyboard are the X selection, which the middle
    // button pastes into the other box.
    void selectedLinesPasteWithTheMiddleButton() {
        if (!QGuiApplication::clipboard()->supportsSelection()) {
            QSKIP("this platform has no selection to paste with the middle button");
        }
        WindowDriver driver;
        driver.setRecords(threePreschools);
        driver.addRecord(QStringLiteral("1"), {});
        selectFirstLines(*driver.Memo1(), 2);
        const QString taken =
            QStringLiteral("Preschool-2: lego kubiky \r\nPreschool-3: piramidy \r\n");
        driver.pick(Row::blank);
        driver.click(driver.Button3());
        pasteInto(*driver.Memo2(), Way::MiddleClick);
        QCOMPARE(driver.results(), taken);
    }
};

QTEST_MAIN(WindowPasteTest)
#include "tst_window_paste.moc"
