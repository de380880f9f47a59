#include "Accessibility.hpp"

#include "AccessibleLineEdit.hpp"
#include "AccessibleTextBox.hpp"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// A widget that a screen reader is not shown as part of any other.
class DetachedWidget final : public QAccessibleWidget {
public:
    explicit DetachedWidget(QWidget* widget)
        : QAccessibleWidget(widget) {}
    [[nodiscard]] QAccessibleInterface* parent() const override { return nullptr; }
};

// Qt asks installed factories before its own, for each class of an object from
// the most derived up; Qt's accessibility cache owns what they return and
// deletes it with the object.
QAccessibleInterface* windowAccessibility(const QString& className, QObject* object) {
    if (!object->isWidgetType()) {
        return nullptr;
    }
    auto* const widget = static_cast<QWidget*>(object);
    // Qt 6.4 workaround (no report; seen with Orca 43): screen readers
    // announce the window as a window by its name, but Qt reports a plain
    // QWidget as a nameless pane of the application.
    if (className == QLatin1String("TForm1")) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    if (className == QLatin1String("ScreenReaderNotice")) {
        return new QAccessibleWidget(widget, QAccessible::Notification);
    }
    // The entry field and the two text boxes answer every text query.
    if (className == QLatin1String("EntryField")) {
        return new AccessibleLineEdit(static_cast<QLineEdit*>(widget));
    }
    if (className == QLatin1String("TextBox")) {
        return new AccessibleTextBox(static_cast<QPlainTextEdit*>(widget));
    }
    // Qt 6.4 workaround (no report; seen with Accerciser and Orca): an item
    // view's scroll bars sit in containers that its interface does not list
    // as children (and warns about, "Fix my children", when asked for their
    // place): they are left out of the tree.
    if (className == QLatin1String("QWidget") &&
        widget->objectName().startsWith(QLatin1String("qt_scrollarea_")) &&
        qobject_cast<QAbstractItemView*>(widget->parentWidget()) != nullptr) {
        return new DetachedWidget(widget);
    }
    return nullptr;
}

} // namespace

void installAccessibility() {
    QAccessible::installFactory(windowAccessibility);
}
