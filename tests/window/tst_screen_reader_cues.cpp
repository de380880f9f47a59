#include "harness/WindowDriver.hpp"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

QAccessibleInterface* accessibleOf(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

QStringList messagesSeen;

void keepMessage(QtMsgType /*type*/, const QMessageLogContext& /*context*/,
                 const QString& message) {
    messagesSeen << message;
}

// Counts the times a widget is shown.
class ShowCount : public QObject {
public:
    explicit ShowCount(QWidget& widget) { widget.installEventFilter(this); }
    [[nodiscard]] int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            ++count_;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int count_ = 0;
};

} // namespace

// What a screen reader is told beyond what Qt tells by itself: the prompt as
// the label of the control that takes the focus, the prompt with the entry the
// list highlights when it gets the focus, each answer as it is appended, and
// no change of the entry field's text just before it takes the focus. (The
// events themselves reach a screen reader only on a desktop: see
// tests/desktop/test_screen_reader.py.)
class ScreenReaderCuesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // At every step the prompt labels the control that has the focus; the
    // field and the buttons carry the relation that Orca reads the label by.
    void promptLabelsTheFocusedControl_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("start") << 0 << QStringLiteral("Button1") << QStringLiteral("Select mode");
        QTest::newRow("Add") << 1 << QStringLiteral("Edit1")
                             << QStringLiteral("Enter preschool numbers");
        QTest::newRow("number") << 2 << QStringLiteral("ListBox1") << QStringLiteral("Select toys");
        QTest::newRow("menu") << 3 << QStringLiteral("Button1") << QStringLiteral("Select toys");
        QTest::newRow("Show") << 4 << QStringLiteral("ListBox1")
                              << QStringLiteral("Select function");
        QTest::newRow("file name")
            << 5 << QStringLiteral("ListBox1") << QStringLiteral("Select operation");
        QTest::newRow("failed save")
            << 6 << QStringLiteral("Edit1") << QStringLiteral("Enter file name");
    }

    void promptLabelsTheFocusedControl() {
        QFETCH(int, steps);
        QFETCH(QString, focused);
        QFETCH(QString, prompt);
        const QTemporaryDir folder;
        WindowDriver driver;
        const std::function<void()> walk[] = {
            [&] { driver.click(driver.Button1()); },
            [&] {
                driver.type(QStringLiteral("12"));
                driver.enter();
            },
            [&] { driver.pick(Row::blank); },
            [&] { driver.click(driver.Button3()); },
            [&] {
                driver.pick(Row::blank);
                driver.enterFileName(folder.filePath(QStringLiteral("no/such/folder")));
            },
            [&] { driver.pick(Row::save); }, // fails: back to the name
        };
        for (int step = 0; step < steps; ++step) {
            walk[step]();
        }
        auto* const control = driver.form().findChild<QWidget*>(focused);
        QCOMPARE(driver.prompt(), prompt);
        QCOMPARE(QApplication::focusWidget(), control);
        QCOMPARE(driver.Label1()->buddy(), control);
        if (control != driver.ListBox1()) {
            const auto labels = accessibleOf(control)->relations(QAccessible::Label);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.first().first->object(), driver.Label1());
            QCOMPARE(labels.first().first->text(QAccessible::Name), prompt);
        }
    }

    // As the list gets the focus it tells which entry it highlights (a focus
    // event for the entry, seen only with a screen reader running), with the
    // prompt as that entry's description until the highlight moves on.
    void listTellsThePromptWithTheHighlightedEntry() {
        WindowDriver driver;
        driver.addRecord(QStringLiteral("12"), {});
        settle();
        ChoiceListBox& list = *driver.ListBox1();
        QCOMPARE(QApplication::focusWidget(), &list);
        QAccessibleInterface* const entries = accessibleOf(&list);
        QCOMPARE(entries->child(Row::blank)->text(QAccessible::Name),
                 QStringLiteral("Back to the menu"));
        QCOMPARE(entries->child(Row::blank)->text(QAccessible::Description),
                 QStringLiteral("Select toys"));

        driver.pressKeyInList(Qt::Key_Down);
        QCOMPARE(entries->child(Row::blank)->text(QAccessible::Description), QString());
        QCOMPARE(entries->child(Row::kubiky)->text(QAccessible::Description), QString());
        QCOMPARE(driver.records(), QStringLiteral("Preschool-12:\r\n")); // looking, not choosing

        // The focus leaving and coming back tells the prompt again.
        driver.Memo1()->setFocus();
        list.setFocus();
        settle();
        QCOMPARE(entries->child(Row::kubiky)->text(QAccessible::Description),
                 QStringLiteral("Select toys"));
        driver.Memo1()->setFocus();
        QCOMPARE(entries->child(Row::kubiky)->text(QAccessible::Description), QString());
    }

    // Each answer is told as it is appended, by a notification that appears
    // (and a screen reader speaks as it appears); it goes once the focus moves.
    void answersAreToldAsTheyAreAppended() {
        WindowDriver driver;
        driver.addRecord(QStringLiteral("1"), {Row::kukly, Row::lego, Row::blank});
        driver.click(driver.Button3());
        auto* const notice =
            driver.form().findChild<QWidget*>(QStringLiteral("ScreenReaderNotice"));
        QVERIFY(notice != nullptr);
        QAccessibleInterface* const told = accessibleOf(notice);
        QCOMPARE(told->role(), QAccessible::Notification);
        QVERIFY(!notice->isVisible());
        const ShowCount shown(*notice);
        driver.pick(Row::fullList);
        QVERIFY(notice->isVisible());
        QCOMPARE(shown.count(), 1);
        QCOMPARE(told->text(QAccessible::Name), QStringLiteral("kukly lego"));
        // The next answer, with the notice still up, appears anew.
        driver.pick(Row::presentInNone);
        QCOMPARE(shown.count(), 2);
        QCOMPARE(told->text(QAccessible::Name),
                 QStringLiteral("kubiky konstructor mashinky piramidy velosiped"));
        QCOMPARE(driver.results(),
                 QStringLiteral("Full toys list in all preschool \r\n kukly lego \r\n"
                                "No present in all preschool \r\n kubiky konstructor mashinky "
                                "piramidy velosiped \r\n"));
        // Nothing of it is seen or clicked.
        QCOMPARE(notice->size(), QSize(0, 0));
        QCOMPARE(notice->focusPolicy(), Qt::NoFocus);
        driver.pick(Row::blank);
        QVERIFY(!notice->isVisible());
    }

    // The field is emptied as the window returns to the menu, while it is
    // hidden: entering a mode then changes nothing of the field as it takes
    // the focus. (Orca, told of a change of a focused field's text, takes the
    // focus there silently and then says nothing of it.)
    void entryFieldIsEmptyBeforeItIsShown() {
        const QTemporaryDir folder;
        WindowDriver driver;
        driver.addRecord(QStringLiteral("12"), {Row::kubiky, Row::blank});
        QCOMPARE(driver.shownControls(), Shown::menu);
        QCOMPARE(driver.Edit1()->text(), QString());
        driver.runFileOperation(folder.filePath(QStringLiteral("toys.txt")), Row::save);
        QCOMPARE(driver.shownControls(), Shown::menu);
        QCOMPARE(driver.Edit1()->text(), QString());
        // A failed save gives the name back to correct, as it was typed.
        driver.runFileOperation(folder.filePath(QStringLiteral("no/such/toys.txt")), Row::save);
        QCOMPARE(driver.shownControls(), Shown::nameEntry);
        QCOMPARE(driver.Edit1()->text(), folder.filePath(QStringLiteral("no/such/toys.txt")));
    }

    // Qt asks where each part of the list sits when a screen reader asks; the
    // containers of the list's scroll bars are no part of its tree, so Qt no
    // longer warns "Fix my children".
    void listPartsAreFoundWithoutWarnings() {
        WindowDriver driver;
        driver.addRecord(QStringLiteral("12"), {});
        ChoiceListBox& list = *driver.ListBox1();
        QVERIFY(list.verticalScrollBar()->isVisible());
        messagesSeen.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
        int parts = 0;
        for (QWidget* part : list.findChildren<QWidget*>()) {
            QAccessibleInterface* const accessible = accessibleOf(part);
            if (accessible == nullptr) {
                continue;
            }
            ++parts;
            // Each part's place in its parent, up to the window, as the bridge asks it.
            for (QAccessibleInterface* child = accessible; child->parent() != nullptr;
                 child = child->parent()) {
                Q_UNUSED(child->parent()->indexOfChild(child));
            }
        }
        qInstallMessageHandler(previous);
        QVERIFY(parts > 2);
        QCOMPARE(messagesSeen, QStringList());
        QCOMPARE(accessibleOf(list.verticalScrollBar())->role(), QAccessible::ScrollBar);
    }
};

QTEST_MAIN(ScreenReaderCuesTest)
#include "tst_screen_reader_cues.moc"
