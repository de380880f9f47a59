#include "Accessibility.hpp"

#include "AccessibleLineEdit.hpp"
#include "AccessibleTextBox.hpp"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Qt asks installed factories before its own, for each class of an object from
// the most derived up; Qt's accessibility cache owns what they return and
// deletes it with the object.
QAccessibleInterface* windowAccessibility(const QString& className, QObject* object) {
    if (!object->isWidgetType()) {
        return nullptr;
    }
    auto* const widget = static_cast<QWidget*>(object);
    // Screen readers announce the window as a window by its name; a plain
    // QWidget would be read as a nameless pane of the application.
    if (className == QLatin1String("TForm1")) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    // The entry field and the two text boxes answer every text query.
    if (className == QLatin1String("EntryField")) {
        return new AccessibleLineEdit(static_cast<QLineEdit*>(widget));
    }
    if (className == QLatin1String("TextBox")) {
        return new AccessibleTextBox(static_cast<QPlainTextEdit*>(widget));
    }
    return nullptr;
}

} // namespace

void installAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(windowAccessibility);
        return true;
    }();
    Q_UNUSED(installed);
}
