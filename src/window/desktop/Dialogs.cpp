#include "window/desktop/Dialogs.hpp"

#include "window/desktop/MessageBoxText.hpp"

#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>

namespace {

// What a window manager's title bar holds besides the title (the window's
// icon, its buttons and their padding), in lines of the title's font: under
// openbox at scale 1 a box sized by Qt's own guess cuts "Preschool" short.
constexpr int titleBarRoomInLines = 9;

// A message box wide enough for its title, whose long unbroken runs (file
// names) wrap instead of running off its edge.
class MessageBox final : public QMessageBox {
public:
    MessageBox(Icon icon, const QString& title, const QString& text, QWidget* owner)
        : QMessageBox(icon, title, QString(), Ok, owner) {
        setTextFormat(Qt::PlainText);
        const QScreen* const screen = owner != nullptr ? owner->screen() : this->screen();
        // The width past which Qt's box wraps its text, and the lines that
        // fit in half the screen's height.
        const QRect room = screen->availableGeometry();
        const int wrapWidth = std::min(room.width() / 2, 500);
        const QFontMetrics metrics(font());
        setText(
            withBreakableRuns(text, metrics, wrapWidth, room.height() / 2 / metrics.lineSpacing()));
        // A screen reader reads the whole text, as it is.
        if (auto* const label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            label->setAccessibleName(text);
        }
    }

protected:
    void showEvent(QShowEvent* event) override {
        // Qt 6.4 workaround (no report: under openbox 3.6 the title showed as
        // "Pre…hool"): QMessageBox sizes itself (here and at every layout
        // request) for its title with room for 50 pixels of buttons, less than
        // openbox's title bar takes. The width it takes for its contents is
        // widened instead, which it keeps.
        if (auto* const label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            layout()->activate();
            const int missing = titleWidth() - layout()->totalMinimumSize().width();
            if (missing > 0) {
                label->setMinimumWidth(label->minimumSizeHint().width() + missing);
            }
        }
        QMessageBox::showEvent(event);
    }

private:
    [[nodiscard]] int titleWidth() const {
        QFont titleFont = font();
        titleFont.setBold(true);
        const QFontMetrics metrics(titleFont);
        return metrics.horizontalAdvance(windowTitle()) + titleBarRoomInLines * metrics.height();
    }
};

void showModal(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text) {
    MessageBox box(icon, title, text, owner);
    box.exec();
}

} // namespace

void MessageBoxDialogs::showError(QWidget* owner, const QString& title, const QString& text) {
    showModal(owner, QMessageBox::Critical, title, text);
}

void MessageBoxDialogs::showMessage(QWidget* owner, const QString& caption, const QString& text) {
    showModal(owner, QMessageBox::NoIcon, caption, text);
}
