#include "window/access/Accessibility.hpp"

#include "window/access/AccessibleLineEdit.hpp"
#include "window/access/AccessibleTextBox.hpp"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// A widget that a screen reader is not shown as part of any other (for the
// item views' scroll bars, below).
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
    // Qt 6.4 workaround (no report: Orca 43 announced the window, a plain
    // QWidget, as a nameless pane of the application): reported as a window,
    // which screen readers announce by its name.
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
    // Qt 6.4 workaround (no report: in Accerciser and Orca an item view's
    // scroll bars sat in containers that its interface does not list as
    // children, and Qt warned "Fix my children" when asked for their place):
    // the containers are left out of the tree.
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
