#include "WindowDriver.hpp"

#include <QFontInfo>
#include <QMessageBox>
#include <QScrollBar>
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

    void everyControlHasAnAccessibleName() {
        WindowDriver driver;
        TForm1& form = driver.form();
        QCOMPARE(form.Edit1->accessibleName(), QStringLiteral("Preschool number or file name"));
        QCOMPARE(form.ListBox1->accessibleName(), QStringLiteral("Choices"));
        QCOMPARE(form.Memo1->accessibleName(),
                 QStringLiteral("Register of preschools and their toys"));
        QCOMPARE(form.Memo2->accessibleName(), QStringLiteral("Answers to the toy questions"));
        for (QPushButton* button : {form.Button1, form.Button2, form.Button3}) {
            QVERIFY(!button->text().isEmpty());
            QVERIFY(!button->accessibleDescription().isEmpty());
        }
        // The entry field and the list say what they hold in each mode.
        driver.click(form.Button1);
        QCOMPARE(form.Edit1->accessibleName(), QStringLiteral("Preschool number"));
        QCOMPARE(form.ListBox1->accessibleName(), QStringLiteral("Toys"));
        driver.type(QStringLiteral("1"));
        driver.enter();
        driver.pick(Row::blank);
        driver.click(form.Button2);
        QCOMPARE(form.Edit1->accessibleName(), QStringLiteral("File name"));
        QCOMPARE(form.ListBox1->accessibleName(), QStringLiteral("File operations"));

        WindowDriver showing;
        showing.click(showing.form().Button3);
        QCOMPARE(showing.form().ListBox1->accessibleName(), QStringLiteral("Toy questions"));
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
