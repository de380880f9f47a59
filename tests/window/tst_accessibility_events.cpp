#include "harness/WindowDriver.hpp"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <vector>

namespace {

// An accessibility event as a screen reader's bridge is given it.
struct ToldEvent {
    QObject* object;
    QAccessible::Event type;
    int child;
};

std::vector<ToldEvent> eventsTold;

void keepEvent(QAccessibleEvent* event) {
    eventsTold.push_back({event->object(), event->type(), event->child()});
}

// Keeps, in eventsTold, the accessibility events raised while it lives.
class EventsTold {
public:
    EventsTold()
        : previous_(QAccessible::installUpdateHandler(keepEvent)) {
        eventsTold.clear();
    }
    EventsTold(const EventsTold&) = delete;
    EventsTold& operator=(const EventsTold&) = delete;
    ~EventsTold() { QAccessible::installUpdateHandler(previous_); }

    // The children named by the events of this type raised for object, in order.
    [[nodiscard]] static std::vector<int> children(const QObject* object, QAccessible::Event type) {
        std::vector<int> found;
        for (const ToldEvent& event : eventsTold) {
            if (event.object == object && event.type == type) {
                found.push_back(event.child);
            }
        }
        return found;
    }

private:
    QAccessible::UpdateHandler previous_;
};

} // namespace

// The events a screen reader is sent, as the desktop's accessibility bridge
// would be given them, with accessibility on as a screen reader's start turns
// it on. (What the screen reader then says is tests/desktop/test_screen_reader.py's.)
class AccessibilityEventsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // As Qt's own accessibility tests switch it on.
    void initTestCase() {
        QPlatformAccessibility* const accessibility =
            QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(accessibility != nullptr);
        accessibility->setActive(true);
        QVERIFY(QAccessible::isActive());
    }

    // The focus the list tells as it gets it is its highlighted entry's, not
    // the list's own (where a screen reader would find no entry to read).
    void listTellsTheFocusOfItsHighlightedEntry() {
        WindowDriver driver;
        driver.addRecord(QStringLiteral("12"), {});
        settle();
        ChoiceListBox& list = *driver.ListBox1();
        driver.pressKeyInList(Qt::Key_Down);
        driver.Memo1()->setFocus();
        const EventsTold told;
        list.setFocus();
        QTRY_VERIFY(!EventsTold::children(&list, QAccessible::Focus).empty());
        settle();
        QCOMPARE(EventsTold::children(&list, QAccessible::Focus).back(), Row::kubiky);
    }

    // Each answer makes the notice appear, which a screen reader speaks.
    void eachAnswerShowsTheNotice() {
        WindowDriver driver;
        driver.addRecord(QStringLiteral("1"), {Row::kukly, Row::lego, Row::blank});
        driver.click(driver.Button3());
        auto* const notice =
            driver.form().findChild<QWidget*>(QStringLiteral("ScreenReaderNotice"));
        QVERIFY(notice != nullptr);
        const EventsTold told;
        driver.pick(Row::fullList);
        QCOMPARE(EventsTold::children(notice, QAccessible::ObjectShow).size(), std::size_t{1});
        driver.pick(Row::presentInNone);
        QCOMPARE(EventsTold::children(notice, QAccessible::ObjectShow).size(), std::size_t{2});
    }
};

QTEST_MAIN(AccessibilityEventsTest)
#include "tst_accessibility_events.moc"
