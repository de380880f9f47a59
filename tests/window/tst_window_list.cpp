#include "harness/Files.hpp"
#include "harness/WindowDriver.hpp"

#include <QAccessible>
#include <QCursor>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <memory>

using namespace Shown;

using harness::contentsOf;
using harness::writeFile;

namespace {

// The row the one-row list shows.
int rowInView(const ChoiceListBox& list) {
    return list.indexAt(list.viewport()->rect().center()).row();
}

// One notch of the wheel over the list; down moves towards the last entry.
void turnWheel(ChoiceListBox& list, bool down) {
    const QPointF centre = list.viewport()->rect().center();
    QWheelEvent wheel(centre, list.viewport()->mapToGlobal(centre), QPoint(),
                      QPoint(0, down ? -120 : 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(list.viewport(), &wheel);
}

// How the view is moved, as the mouse moves it, one entry down.
enum class Move { Wheel, ArrowOfTheScrollBar, TrackOfTheScrollBar };

void moveViewDown(ChoiceListBox& list, Move move) {
    switch (move) {
    case Move::Wheel:
        turnWheel(list, true);
        break;
    case Move::ArrowOfTheScrollBar:
        list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Move::TrackOfTheScrollBar:
        list.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    }
}

// A list as Qt makes it, with the same entries, over the choice list, which
// neither takes the focus nor stays after the test.
std::unique_ptr<QListWidget> plainListOver(const ChoiceListBox& list) {
    auto plain = std::make_unique<QListWidget>(list.parentWidget());
    for (int row = 0; row < list.count(); ++row) {
        plain->addItem(list.item(row)->text());
    }
    plain->setFocusPolicy(Qt::NoFocus);
    plain->setGeometry(list.geometry());
    plain->show();
    return plain;
}

const QString oneRecord = QStringLiteral("Preschool-1: kukly \r\n");

} // namespace

// The choice list as the mouse and the keyboard use it: what is shown is what
// is chosen, and only a left click on an entry or Enter or Space chooses.
class WindowListTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;

private Q_SLOTS:
    void initTestCase() { QVERIFY(folder_.isValid()); }

    // After a failed save the name comes back; the list shown for the next try
    // starts afresh, so Down and Enter save, as they did the first time.
    void listStartsAfreshAfterAFailedOperation() {
        const QString stored = folder_.filePath(QStringLiteral("afresh.txt"));
        QVERIFY(
            writeFile(stored, QByteArrayLiteral("Preschool-7: lego \r\nPreschool-8: lego \r\n")));
        WindowDriver driver;
        driver.setRecords(oneRecord);
        driver.enterFileName(QStringLiteral("/nonexistent/reg.txt"));
        ChoiceListBox& list = *driver.ListBox1();
        QCOMPARE(QApplication::focusWidget(), &list);
        driver.pressKeyInList(Qt::Key_Down);
        driver.pressKeyInList(Qt::Key_Return);
        QCOMPARE(driver.messages(),
                 QStringLiteral("error: %1: Cannot create file /nonexistent/reg.txt.\n")
                     .arg(QGuiApplication::applicationDisplayName()));
        QCOMPARE(driver.shownControls(), nameEntry);

        driver.Edit1()->selectAll();
        driver.type(stored);
        driver.enter();
        QCOMPARE(driver.shownControls(), operationSelection);
        QCOMPARE(list.selectedIndex(), -1);
        QCOMPARE(list.currentRow(), Row::blank);
        QCOMPARE(rowInView(list), Row::blank);
        driver.pressKeyInList(Qt::Key_Down);
        driver.pressKeyInList(Qt::Key_Return);
        QCOMPARE(contentsOf(stored), oneRecord.toUtf8());
        QCOMPARE(driver.records(), oneRecord);
        QCOMPARE(driver.shownControls(), menu);
    }

    // In every mode the list is shown filled anew, at its blank entry, with
    // nothing chosen, however it was left.
    void listIsShownAfreshInEveryMode() {
        WindowDriver driver;
        ChoiceListBox& list = *driver.ListBox1();
        const auto checkAfresh = [&list] {
            QCOMPARE(list.selectedIndex(), -1);
            QCOMPARE(list.currentRow(), Row::blank);
            QCOMPARE(rowInView(list), Row::blank);
        };
        driver.addRecord(QStringLiteral("3"), {Row::velosiped});
        driver.pick(Row::blank);
        driver.click(driver.Button3());
        checkAfresh();
        driver.pick(Row::presentInNone);
        driver.pick(Row::blank);
        driver.addRecord(QStringLiteral("4"), {});
        checkAfresh();
    }

    // The wheel and the scroll bar move the highlight with the view, as the
    // arrow keys do, and choose nothing; Enter then chooses the entry shown.
    void enterChoosesTheEntryShown_data() {
        QTest::addColumn<int>("move");
        QTest::newRow("wheel") << int(Move::Wheel);
        QTest::newRow("scroll bar arrow") << int(Move::ArrowOfTheScrollBar);
        QTest::newRow("scroll bar track") << int(Move::TrackOfTheScrollBar);
    }

    void enterChoosesTheEntryShown() {
        QFETCH(int, move);
        const QString name = folder_.filePath(QStringLiteral("shown.txt"));
        const QByteArray stored = QByteArrayLiteral("Preschool-5: kubiky \r\n");
        QVERIFY(writeFile(name, stored));
        WindowDriver driver;
        driver.setRecords(oneRecord);
        driver.enterFileName(name);
        ChoiceListBox& list = *driver.ListBox1();
        driver.pressKeyInList(Qt::Key_Down);
        QCOMPARE(rowInView(list), Row::save);
        moveViewDown(list, Move(move));
        QCOMPARE(rowInView(list), Row::load);
        QCOMPARE(list.currentRow(), Row::load);
        QCOMPARE(contentsOf(name), stored);
        QCOMPARE(driver.shownControls(), operationSelection);
        driver.pressKeyInList(Qt::Key_Return);
        QCOMPARE(contentsOf(name), stored);
        QCOMPARE(driver.records(), QString::fromUtf8(stored));
        QCOMPARE(driver.shownControls(), menu);
    }

    // Three notches down show "kukly" in Add mode; Space records it.
    void wheelThenSpaceRecordsTheToyShown() {
        WindowDriver driver;
        driver.addRecord(QStringLiteral("6"), {});
        ChoiceListBox& list = *driver.ListBox1();
        for (int notch = 0; notch < 3; ++notch) {
            turnWheel(list, true);
        }
        QCOMPARE(rowInView(list), Row::kukly);
        QCOMPARE(driver.records(), QStringLiteral("Preschool-6:\r\n"));
        driver.pressKeyInList(Qt::Key_Space);
        QCOMPARE(driver.records(), QStringLiteral("Preschool-6: kukly\r\n"));
        turnWheel(list, false);
        QCOMPARE(rowInView(list), Row::konstructor);
        driver.pressKeyInList(Qt::Key_Return);
        QCOMPARE(driver.records(), QStringLiteral("Preschool-6: kukly konstructor\r\n"));
        QCOMPARE(driver.shownControls(), toySelection);
    }

    // A click chooses only with the left button, pressed and released on the
    // same entry without a drag between.
    void onlyALeftClickOnAnEntryChooses_data() {
        QTest::addColumn<QString>("gesture");
        QTest::newRow("right click") << QStringLiteral("right");
        QTest::newRow("middle click") << QStringLiteral("middle");
        QTest::newRow("left press, drag off the list, hold, release") << QStringLiteral("drag");
        QTest::newRow("left press, release off the list") << QStringLiteral("elsewhere");
        QTest::newRow("left press, right click, left release") << QStringLiteral("chord");
        QTest::newRow("right press, left click, right release") << QStringLiteral("right held");
        QTest::newRow("middle press, left click, middle release") << QStringLiteral("middle held");
    }

    void onlyALeftClickOnAnEntryChooses() {
        QFETCH(QString, gesture);
        WindowDriver driver;
        driver.addRecord(QStringLiteral("8"), {});
        ChoiceListBox& list = *driver.ListBox1();
        QWidget& view = *list.viewport();
        const QPoint entry = view.rect().center();
        const QPoint below = entry + QPoint(0, 60);
        if (gesture == QStringLiteral("right")) {
            QTest::mouseClick(&view, Qt::RightButton, {}, entry);
        } else if (gesture == QStringLiteral("middle")) {
            QTest::mouseClick(&view, Qt::MiddleButton, {}, entry);
        } else if (gesture == QStringLiteral("drag")) {
            QTest::mousePress(&view, Qt::LeftButton, {}, entry);
            QCursor::setPos(view.mapToGlobal(below));
            QTest::mouseMove(&view, below);
            // Held until a plain list in the same place, pressed and dragged
            // the same way just after, has autoscrolled.
            const std::unique_ptr<QListWidget> plain = plainListOver(list);
            QWidget& plainView = *plain->viewport();
            QTest::mousePress(&plainView, Qt::LeftButton, {}, entry);
            QTest::mouseMove(&plainView, below);
            QTRY_VERIFY(plain->verticalScrollBar()->value() > 0);
            QTest::mouseRelease(&plainView, Qt::LeftButton, {}, below);
            QTest::mouseRelease(&view, Qt::LeftButton, {}, below);
            // The choice list's view stayed where it was.
            QCOMPARE(rowInView(list), Row::blank);
        } else if (gesture == QStringLiteral("elsewhere")) {
            QTest::mousePress(&view, Qt::LeftButton, {}, entry);
            QTest::mouseRelease(&view, Qt::LeftButton, {}, below);
        } else if (gesture == QStringLiteral("chord")) {
            QTest::mousePress(&view, Qt::LeftButton, {}, entry);
            QTest::mouseClick(&view, Qt::RightButton, {}, entry);
            QTest::mouseRelease(&view, Qt::LeftButton, {}, entry);
        } else {
            const Qt::MouseButton held =
                gesture == QStringLiteral("right held") ? Qt::RightButton : Qt::MiddleButton;
            QTest::mousePress(&view, held, {}, entry);
            QTest::mouseClick(&view, Qt::LeftButton, {}, entry);
            QTest::mouseRelease(&view, held, {}, entry);
        }
        QCOMPARE(driver.records(), QStringLiteral("Preschool-8:\r\n"));
        QCOMPARE(driver.shownControls(), toySelection);
        QCOMPARE(rowInView(list), list.currentRow());
        QVERIFY(driver.dialogs().shown.empty());
        // A plain left click still chooses what it lands on.
        QTest::mouseClick(&view, Qt::LeftButton, {}, view.rect().center());
        QCOMPARE(driver.shownControls(), rowInView(list) == Row::blank ? menu : toySelection);
    }

    // A screen reader is told that only the entry in view is showing.
    void onlyTheEntryInViewIsShowing() {
        WindowDriver driver;
        driver.click(driver.Button3());
        ChoiceListBox& list = *driver.ListBox1();
        QAccessibleInterface* const entries = QAccessible::queryAccessibleInterface(&list);
        for (const int shown : {Row::blank, Row::presentInAll, Row::presentInNone}) {
            list.setCurrentRow(shown);
            QCOMPARE(rowInView(list), shown);
            for (int row = 0; row < list.count(); ++row) {
                QAccessibleInterface* const entry = entries->child(row);
                QVERIFY(entry != nullptr);
                QCOMPARE(entry->state().invisible, row != shown);
            }
        }
    }
};

QTEST_MAIN(WindowListTest)
#include "tst_window_list.moc"
