#include "ScreenFit.hpp"
#include "WindowDriver.hpp"

#include <QAccessible>
#include <QFontInfo>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The window as it starts, its layout, and its message boxes.
class WindowControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsInTheMenu() {
        WindowDriver driver;
        TForm1& form = driver.form();
        QCOMPARE(form.windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(driver.prompt(), QStringLiteral("Select mode"));
        QVERIFY(form.Label1->isVisible());
        QCOMPARE(driver.shownControls(),
                 QStringList({QStringLiteral("Button1"), QStringLiteral("Button2"),
                              QStringLiteral("Button3")}));
        QCOMPARE(form.Button1->text(), QStringLiteral("Add"));
        QCOMPARE(form.Button2->text(), QStringLiteral("File"));
        QCOMPARE(form.Button3->text(), QStringLiteral("Show"));
        // The design texts are cleared before anything is shown.
        QCOMPARE(form.Edit1->text(), QString());
        QCOMPARE(driver.records(), QString());
        QCOMPARE(driver.results(), QString());
        QCOMPARE(form.ListBox1->count(), 0);
    }

    void controlsCarryTheirNames() {
        WindowDriver driver;
        TForm1& form = driver.form();
        const std::initializer_list<std::pair<QWidget*, const char*>> controls{
            {form.Label1, "Label1"},   {form.Button1, "Button1"}, {form.Button2, "Button2"},
            {form.Button3, "Button3"}, {form.Edit1, "Edit1"},     {form.ListBox1, "ListBox1"},
            {form.Memo1, "Memo1"},     {form.Memo2, "Memo2"}};
        for (const auto& [control, name] : controls) {
            QCOMPARE(control->objectName(), QString::fromLatin1(name));
            QCOMPARE(form.findChild<QWidget*>(QString::fromLatin1(name)), control);
        }
        QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    }

    void layoutIsScaledFromTheDesign_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("design");
        QTest::newRow("Button1") << QStringLiteral("Button1") << QRect(16, 48, 73, 33);
        QTest::newRow("Button2") << QStringLiteral("Button2") << QRect(96, 48, 73, 33);
        QTest::newRow("Button3") << QStringLiteral("Button3") << QRect(176, 48, 73, 33);
        QTest::newRow("Edit1") << QStringLiteral("Edit1") << QRect(16, 48, 233, 24);
        QTest::newRow("ListBox1") << QStringLiteral("ListBox1") << QRect(16, 48, 233, 25);
        QTest::newRow("Memo1") << QStringLiteral("Memo1") << QRect(16, 88, 233, 225);
        QTest::newRow("Memo2") << QStringLiteral("Memo2") << QRect(16, 88, 233, 225);
    }

    void layoutIsScaledFromTheDesign() {
        QFETCH(QString, name);
        QFETCH(QRect, design);
        WindowDriver driver;
        const double scale = driver.form().logicalDpiY() / 120.0;
        const auto* control = driver.form().findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        const QRect expected(qRound(design.x() * scale), qRound(design.y() * scale),
                             qRound(design.width() * scale), qRound(design.height() * scale));
        QCOMPARE(control->geometry(), expected);
    }

    void fontIsAskedForByItsDesignName() {
        WindowDriver driver;
        const QFont font = driver.form().font();
        QCOMPARE(font.family(), QStringLiteral("MS Sans Serif"));
        const double scale = driver.form().logicalDpiY() / 120.0;
        QCOMPARE(font.pixelSize(), qRound(13 * scale));
        // Whatever fontconfig picks instead is a real font of that size.
        QVERIFY(!QFontInfo(font).family().isEmpty());
    }

    void tabOrderFollowsTheDesign() {
        WindowDriver driver;
        TForm1& form = driver.form();
        const QList<QWidget*> order{form.Button1,  form.Button2, form.Button3, form.Edit1,
                                    form.ListBox1, form.Memo1,   form.Memo2};
        QList<QWidget*> chain;
        QWidget* widget = form.Button1;
        do {
            if (order.contains(widget)) {
                chain << widget;
            }
            widget = widget->nextInFocusChain();
        } while (widget != form.Button1);
        QCOMPARE(chain, order);
    }

    void choiceListShowsExactlyOneEntry() {
        WindowDriver driver;
        driver.click(driver.form().Button1);
        ChoiceListBox& list = *driver.form().ListBox1;
        const QRect first = list.visualItemRect(list.item(0));
        QCOMPARE(first.height(), list.viewport()->height());
        QVERIFY(!list.visualItemRect(list.item(1)).intersects(list.viewport()->rect()));
        // The others are reached with the arrow keys or the scroll bar.
        list.scrollToItem(list.item(5));
        QVERIFY(list.visualItemRect(list.item(5)).intersects(list.viewport()->rect()));
        QVERIFY(!list.visualItemRect(list.item(4)).intersects(list.viewport()->rect()));
    }

    void textBoxesWrapWithoutScrollBars() {
        WindowDriver driver;
        for (QPlainTextEdit* box : {driver.form().Memo1, driver.form().Memo2}) {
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
        const auto name = [](QObject* object) {
            return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
        };
        QCOMPARE(name(&form), QStringLiteral("Preschool toys"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&form)->role(), QAccessible::Window);
        QCOMPARE(form.windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(name(form.Label1), QStringLiteral("Select mode"));
        QCOMPARE(name(form.Button1), QStringLiteral("Add"));

        driver.click(form.Button1);
        QCOMPARE(name(form.Label1), QStringLiteral("Enter preschool numbers"));
        driver.type(QStringLiteral("4"));
        QCOMPARE(QAccessible::queryAccessibleInterface(form.Edit1)->text(QAccessible::Value),
                 QStringLiteral("4"));
        driver.enter();
        QCOMPARE(QAccessible::queryAccessibleInterface(form.Memo1)->textInterface()->text(0, 12),
                 QStringLiteral("Preschool-4:"));
        QCOMPARE(form.ListBox1->item(Row::blank)->text(), QString());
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
        QAccessibleInterface* const list =
            QAccessible::queryAccessibleInterface(driver.form().ListBox1);
        QCOMPARE(list->child(0)->text(QAccessible::Name), blankName);
        QCOMPARE(driver.form().ListBox1->item(Row::blank)->text(), QString());
    }

    // A list filled anew shows its blank first entry, whatever it showed before.
    void refilledListStartsAtItsFirstEntry() {
        const QTemporaryDir folder;
        WindowDriver driver;
        TForm1& form = driver.form();
        driver.click(form.Button2);
        driver.type(folder.filePath(QStringLiteral("toys.txt")));
        driver.enter();
        driver.pick(Row::save); // the list shows row 1 when the window returns to the menu
        QCOMPARE(driver.shownControls().first(), QStringLiteral("Button1"));
        driver.click(form.Button3);
        ChoiceListBox& list = *form.ListBox1;
        QCOMPARE(list.selectedIndex(), -1);
        QCOMPARE(list.indexAt(list.viewport()->rect().center()).row(), 0);
    }

    void windowIsPlacedOnTheScreen_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("place");
        const QRect design(549, 125, 275, 366);
        QTest::newRow("fits where designed")
            << design << QRect(0, 0, 1280, 1024) << design.topLeft();
        QTest::newRow("twice the size on 1280 x 1024")
            << QRect(1098, 250, 550, 732) << QRect(0, 0, 1280, 1024) << QPoint(730, 250);
        QTest::newRow("twice the size on 1024 x 768")
            << QRect(1098, 250, 550, 732) << QRect(0, 0, 1024, 768) << QPoint(474, 36);
        QTest::newRow("below a panel")
            << QRect(10, 0, 275, 366) << QRect(0, 30, 1024, 738) << QPoint(10, 30);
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
        QTest::newRow("1.25") << qreal(1.25) << 4;
        QTest::newRow("1.5") << qreal(1.5) << 2;
        QTest::newRow("1.75") << qreal(1.75) << 4;
        QTest::newRow("2") << qreal(2) << 1;
        QTest::newRow("1.1, no small step") << qreal(1.1) << 1;
    }

    void edgesStayOnWholeDevicePixels() {
        QFETCH(qreal, ratio);
        QFETCH(int, step);
        QCOMPARE(wholeDevicePixelStep(ratio), step);
    }

    // The real error box: modal, an error icon, the program's title, the message with its full
    // stop.
    void realErrorBoxShowsTheMessage() {
        MessageBoxDialogs dialogs;
        QWidget owner;
        owner.show();
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool modal = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            modal = box->isModal();
            box->accept();
        });
        dialogs.showError(&owner, QStringLiteral("Project1"),
                          QStringLiteral("Stream write error."));
        QCOMPARE(title, QStringLiteral("Project1"));
        QCOMPARE(text, QStringLiteral("Stream write error."));
        QCOMPARE(icon, QMessageBox::Critical);
        QVERIFY(modal);
    }

    void realMessageBoxHasNoIconAndOneButton() {
        MessageBoxDialogs dialogs;
        QWidget owner;
        owner.show();
        QMessageBox::Icon icon = QMessageBox::Critical;
        QList<QAbstractButton*> buttons;
        QString title;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            icon = box->icon();
            buttons = box->buttons();
            title = box->windowTitle();
            QCOMPARE(box->text(), QStringLiteral("Select any operation"));
            QCOMPARE(box->standardButton(buttons.value(0)), QMessageBox::Ok);
            box->accept();
        });
        dialogs.showMessage(&owner, QStringLiteral("Preschool"),
                            QStringLiteral("Select any operation"));
        QCOMPARE(title, QStringLiteral("Preschool"));
        QCOMPARE(icon, QMessageBox::NoIcon);
        QCOMPARE(buttons.size(), 1);
    }
};

QTEST_MAIN(WindowControlsTest)
#include "tst_window_controls.moc"
