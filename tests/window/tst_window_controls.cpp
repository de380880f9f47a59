/*
 * Checks the window from the outside: its state at start, scaled layout, tab order, list,
 * accessible names and message boxes. Tests that need the window build their own WindowDriver, act
 * through it as a user would and read the widgets back, so no window state passes from one test to
 * the next. The placement and pixel-step tests call free functions with plain numbers instead. The
 * box test opens real boxes through MessageBoxDialogs, which block until closed, so a timer has to
 * be running before each one is shown. A function ending in _data supplies the rows for the test
 * of the same name.
 */
#include "harness/WindowDriver.hpp"
#include "window/FormDesign.hpp"
#include "window/controls/ScreenFit.hpp"

#include <QAccessible>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The window as it starts, its layout, and its message boxes.
class WindowControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The entry field, list and text boxes exist from the start and can be read while hidden. Only
    // the three buttons may count as shown controls in the menu, so a control left visible by
    // mistake breaks the list comparison.
    void startsInTheMenu() {
        WindowDriver driver;
        TForm1& form = driver.form();
        QCOMPARE(form.windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(driver.prompt(), QStringLiteral("Select mode"));
        QVERIFY(driver.Label1()->isVisible());
        QCOMPARE(driver.shownControls(),
                 QStringList({QStringLiteral("Button1"), QStringLiteral("Button2"),
                              QStringLiteral("Button3")}));
        QCOMPARE(driver.Button1()->text(), QStringLiteral("Add"));
        QCOMPARE(driver.Button2()->text(), QStringLiteral("File"));
        QCOMPARE(driver.Button3()->text(), QStringLiteral("Show"));
        // The design texts are cleared before anything is shown.
        QCOMPARE(driver.Edit1()->text(), QString());
        QCOMPARE(driver.records(), QString());
        QCOMPARE(driver.results(), QString());
        QCOMPARE(driver.ListBox1()->count(), 0);
    }

    // Rows carry the object name, not a pointer, because the widgets exist only after the test
    // itself has built its window.
    void layoutIsScaledFromTheDesign_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("design");
        QTest::newRow("Button1") << QStringLiteral("Button1") << FormDesign::Button1;
        QTest::newRow("Button2") << QStringLiteral("Button2") << FormDesign::Button2;
        QTest::newRow("Button3") << QStringLiteral("Button3") << FormDesign::Button3;
        QTest::newRow("Edit1") << QStringLiteral("Edit1") << FormDesign::Edit1;
        QTest::newRow("ListBox1") << QStringLiteral("ListBox1") << FormDesign::ListBox1;
        QTest::newRow("Memo1") << QStringLiteral("Memo1") << FormDesign::Memo1;
        QTest::newRow("Memo2") << QStringLiteral("Memo2") << FormDesign::Memo2;
    }

    void layoutIsScaledFromTheDesign() {
        QFETCH(QString, name);
        QFETCH(QRect, design);
        WindowDriver driver;
        // The factor between the screen's logical DPI and the DPI the form was designed at. At a
        // factor of 1.25, a design x of 100 is expected at 125.
        const double scale = driver.form().logicalDpiY() / FormDesign::dpi;
        const auto* control = driver.form().findChild<QWidget*>(name);
        // A failed QVERIFY returns from the test at once, so a control whose object name does not
        // match is reported here and never dereferenced below.
        QVERIFY(control != nullptr);
        // Position and size are rounded separately, not the right and bottom edges. At 1.5, x 3
        // and width 3 both become 4.5 and round to 5, which ends the control at 10, where rounding
        // the edge itself would give 9. Layout code must round the same way to match.
        const QRect expected(qRound(design.x() * scale), qRound(design.y() * scale),
                             qRound(design.width() * scale), qRound(design.height() * scale));
        QCOMPARE(control->geometry(), expected);
    }

    // Text is drawn 13 design pixels high, scaled like the rest of the window.
    void textIsDrawnAtTheDesignedSize() {
        // QFontInfo describes the font really in use, while QFont holds only what was asked for,
        // so a substitute of another size is noticed. At a scale of 1.25 the 13 pixels become
        // 16.25 and must come out as 16.
        WindowDriver driver;
        const double scale = driver.form().logicalDpiY() / FormDesign::dpi;
        QCOMPARE(QFontInfo(driver.Label1()->font()).pixelSize(),
                 qRound(FormDesign::textPixels * scale));
        QCOMPARE(QFontInfo(driver.Memo1()->font()).pixelSize(),
                 qRound(FormDesign::textPixels * scale));
    }

    void tabOrderFollowsTheDesign() {
        WindowDriver driver;
        const QList<QWidget*> order{driver.Button1(), driver.Button2(),  driver.Button3(),
                                    driver.Edit1(),   driver.ListBox1(), driver.Memo1(),
                                    driver.Memo2()};
        QList<QWidget*> chain;
        QWidget* widget = driver.Button1();
        // Qt's focus chain is a ring, so the walk ends when it comes back to Button1. The
        // condition is tested last because the walk also starts there. Widgets outside the
        // expected list, such as the label or inner parts of the boxes, are passed over, and only
        // the relative order of the seven controls counts.
        do {
            if (order.contains(widget)) {
                chain << widget;
            }
            widget = widget->nextInFocusChain();
        } while (widget != driver.Button1());
        QCOMPARE(chain, order);
    }

    void choiceListShowsExactlyOneEntry() {
        WindowDriver driver;
        // The list is empty in the menu. Entering this mode fills it, and the item pointers used
        // below depend on that.
        driver.click(driver.Button1());
        ChoiceListBox& list = *driver.ListBox1();
        const QRect first = list.visualItemRect(list.item(0));
        QCOMPARE(first.height(), list.viewport()->height());
        // Row 1 must lie wholly outside the viewport: even one pixel of overlap would make the
        // rectangles intersect and fail the check.
        QVERIFY(!list.visualItemRect(list.item(1)).intersects(list.viewport()->rect()));
        // The others are reached with the arrow keys or the scroll bar.
        list.scrollToItem(list.item(5));
        // With room for one row only, bringing row 5 into view has to push row 4 out completely.
        QVERIFY(list.visualItemRect(list.item(5)).intersects(list.viewport()->rect()));
        QVERIFY(!list.visualItemRect(list.item(4)).intersects(list.viewport()->rect()));
    }

    void textBoxesWrapWithoutScrollBars() {
        WindowDriver driver;
        // Both boxes get the same checks. Wrapping at the widget's width leaves nothing to scroll
        // sideways, and since the boxes stay editable, the caret can still bring lines below the
        // edge into view.
        for (QPlainTextEdit* box : {driver.Memo1(), driver.Memo2()}) {
            QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QVERIFY(!box->isReadOnly());
        }
    }

    // What a screen reader reads: the prompt as its text, the blank entry after
    // what choosing it does, and every control's content beside its name.
    void screenReaderReadsWhatTheWindowShows() {
        WindowDriver driver;
        TForm1& form = driver.form();
        // Qt keeps ownership of the interface it returns, so nothing is deleted here. The result
        // is used without a null check, so pass only objects that have an accessible interface.
        const auto name = [](QObject* object) {
            return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
        };
        // The accessible name is set apart from the title bar text, which stays "Form1". Changing
        // one must not change the other.
        QCOMPARE(name(&form), QStringLiteral("Preschool toys"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&form)->role(), QAccessible::Window);
        QCOMPARE(form.windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(name(driver.Label1()), QStringLiteral("Select mode"));
        QCOMPARE(name(driver.Button1()), QStringLiteral("Add"));

        driver.click(driver.Button1());
        QCOMPARE(name(driver.Label1()), QStringLiteral("Enter preschool numbers"));
        driver.type(QStringLiteral("4"));
        QCOMPARE(QAccessible::queryAccessibleInterface(driver.Edit1())->text(QAccessible::Value),
                 QStringLiteral("4"));
        driver.enter();
        // The end offset is exclusive: "Preschool-4:" is 9 letters, a dash, a digit and a colon,
        // so 0 to 12 covers exactly that.
        QCOMPARE(
            QAccessible::queryAccessibleInterface(driver.Memo1())->textInterface()->text(0, 12),
            QStringLiteral("Preschool-4:"));
        QCOMPARE(driver.ListBox1()->item(Row::blank)->text(), QString());
    }

    // Each mode names its blank entry after what choosing it does. (Without a
    // screen reader running, Qt does not refresh the list's accessible entries
    // when it is refilled, so each mode is entered in a window of its own.)
    void blankEntryIsNamedForItsMode_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("blankName");
        QTest::newRow("Add") << QStringLiteral("Button1") << QStringLiteral("Back to the menu");
        QTest::newRow("File") << QStringLiteral("Button2") << QStringLiteral("No operation");
        QTest::newRow("Show") << QStringLiteral("Button3") << QStringLiteral("Back to the menu");
    }

    void blankEntryIsNamedForItsMode() {
        QFETCH(QString, button);
        QFETCH(QString, blankName);
        WindowDriver driver;
        driver.click(driver.form().findChild<QPushButton*>(button));
        QAccessibleInterface* const list = QAccessible::queryAccessibleInterface(driver.ListBox1());
        // The description is found only in the accessible name. The item's own text stays empty,
        // as the next check shows, so sighted users still see a blank row.
        QCOMPARE(list->child(0)->text(QAccessible::Name), blankName);
        QCOMPARE(driver.ListBox1()->item(Row::blank)->text(), QString());
    }

    // A list filled anew shows its blank first entry, whatever it showed before.
    void refilledListStartsAtItsFirstEntry() {
        // Declared before the driver and so destroyed after it: the folder outlives the window
        // that saves into it.
        const QTemporaryDir folder;
        WindowDriver driver;
        driver.click(driver.Button2());
        driver.type(folder.filePath(QStringLiteral("toys.txt")));
        driver.enter();
        driver.pick(Row::save); // the list shows row 1 when the window returns to the menu
        QCOMPARE(driver.shownControls().first(), QStringLiteral("Button1"));
        driver.click(driver.Button3());
        ChoiceListBox& list = *driver.ListBox1();
        // Nothing is selected, yet row 0 is the one in view. Scroll position and selection are
        // separate, so resetting the selection alone would leave row 1 showing. The viewport holds
        // a single row, so its centre identifies it.
        QCOMPARE(list.selectedIndex(), -1);
        QCOMPARE(list.indexAt(list.viewport()->rect().center()).row(), 0);
    }

    void windowIsPlacedOnTheScreen_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("place");
        const QRect design = FormDesign::frameGeometry;
        QTest::newRow("fits where designed")
            << design << QRect(0, 0, 1280, 1024) << design.topLeft();
        // Only x moves: 1280 - 550 = 730, while 250 + 732 = 982 still fits in 1024.
        QTest::newRow("twice the size on 1280 x 1024")
            << QRect(1098, 250, 550, 732) << QRect(0, 0, 1280, 1024) << QPoint(730, 250);
        // Both directions overflow, so the frame is pushed back to 1024 - 550 = 474 and 768 - 732
        // = 36.
        QTest::newRow("twice the size on 1024 x 768")
            << QRect(1098, 250, 550, 732) << QRect(0, 0, 1024, 768) << QPoint(474, 36);
        // The available area starts at y 30, so a frame designed at y 0 is moved down to it and x
        // stays at 10.
        QTest::newRow("below a panel")
            << QRect(10, 0, 275, 366) << QRect(0, 30, 1024, 738) << QPoint(10, 30);
        // Aligning the far edges would give 1280 - 2000 = -720. The top left corner wins instead,
        // which keeps the title bar reachable.
        QTest::newRow("larger than the screen")
            << QRect(549, 125, 2000, 2000) << QRect(0, 0, 1280, 1024) << QPoint(0, 0);
    }

    void windowIsPlacedOnTheScreen() {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QPoint, place);
        QCOMPARE(placeOnScreen(frame, available), place);
    }

    void edgesStayOnWholeDevicePixels_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("step");
        QTest::newRow("1") << qreal(1) << 1;
        // The step is the smallest count of logical pixels that makes a whole number of device
        // pixels: 4 x 1.25 = 5, and likewise 2 x 1.5 = 3 and 4 x 1.75 = 7.
        QTest::newRow("1.25") << qreal(1.25) << 4;
        QTest::newRow("1.5") << qreal(1.5) << 2;
        QTest::newRow("1.75") << qreal(1.75) << 4;
        QTest::newRow("2") << qreal(2) << 1;
        // 1.1 would need a step of 10, so the function falls back to 1.
        QTest::newRow("1.1, no small step") << qreal(1.1) << 1;
    }

    void edgesStayOnWholeDevicePixels() {
        QFETCH(qreal, ratio);
        QFETCH(int, step);
        QCOMPARE(wholeDevicePixelStep(ratio), step);
    }

    // The real boxes, as the program shows them. The box is read and closed
    // inside its own event loop, and checked only once it is closed, so a
    // failing check fails the test instead of leaving the box open for ever.
    void realBoxesShowWhatTheySay_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::newRow("error report")
            << true << QStringLiteral("Project1") << QStringLiteral("Stream write error.")
            << int(QMessageBox::Critical);
        QTest::newRow("message") << false << QStringLiteral("Preschool")
                                 << QStringLiteral("Select any operation")
                                 << int(QMessageBox::NoIcon);
        // A file name is shown as typed, never taken for markup.
        QTest::newRow("name with tags")
            << true << QStringLiteral("Project1")
            << QStringLiteral("Cannot create file <b>x</b>/r.txt") << int(QMessageBox::Critical);
        QTest::newRow("name with an entity")
            << true << QStringLiteral("Project1") << QStringLiteral("Cannot open file a&amp;b")
            << int(QMessageBox::Critical);
    }

    void realBoxesShowWhatTheySay() {
        QFETCH(bool, error);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, icon);
        MessageBoxDialogs dialogs;
        QWidget owner;
        owner.show();
        // The defaults cannot pass the checks by accident: no box was seen, and -1 is not the
        // value of any icon, NoIcon included.
        struct Seen {
            bool box = false;
            bool modal = false;
            QString title;
            QString text;
            QString shown;
            int icon = -1;
            QList<QMessageBox::StandardButton> buttons;
        } seen;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* const modal = QApplication::activeModalWidget();
            // The timer may fire before the box is up. It repeats every 10 ms, so a later tick
            // finds it.
            if (modal == nullptr) {
                return;
            }
            if (const auto* box = qobject_cast<QMessageBox*>(modal)) {
                // The label's text as drawn and as a screen reader reads it:
                // markup would be rendered, and read without its tags.
                auto* const label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                QAccessibleInterface* const read =
                    label != nullptr ? QAccessible::queryAccessibleInterface(label) : nullptr;
                seen = {true,
                        box->isModal(),
                        box->windowTitle(),
                        box->text(),
                        read != nullptr ? read->text(QAccessible::Name) : QString(),
                        int(box->icon()),
                        {}};
                for (QAbstractButton* button : box->buttons()) {
                    seen.buttons << box->standardButton(button);
                }
            }
            // Outside the cast on purpose: a modal window of another type is closed too, and the
            // test then fails on seen.box rather than hanging.
            modal->close();
        });
        closer.start(10);
        if (error) {
            dialogs.showError(&owner, title, text);
        } else {
            dialogs.showMessage(&owner, title, text);
        }
        closer.stop();
        QVERIFY(seen.box);
        QVERIFY(seen.modal);
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.text, text);
        // text() returns the string as it was set even when it is drawn as markup, so this is the
        // check that catches rendering. "a&amp;b" treated as markup would be read as "a&b".
        QCOMPARE(seen.shown, text);
        QCOMPARE(seen.icon, icon);
        QCOMPARE(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }
};

QTEST_MAIN(WindowControlsTest)
#include "tst_window_controls.moc"
