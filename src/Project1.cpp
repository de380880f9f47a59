#include "window/Accessibility.hpp"
#include "window/DesktopIdentity.hpp"
#include "window/Dialogs.hpp"
#include "window/NoDisplayNotice.hpp"
#include "window/SessionPlatform.hpp"
#include "window/Unit1.hpp"

#include <QApplication>

int main(int argc, char* argv[]) {
    choosePlatformForSession();
    // The window scales itself by the screen's pixels per inch; Qt keeps to whole
    // device pixels, so no frame line falls between two of them.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    NoDisplayNotice noDisplayNotice;
    QApplication application(argc, argv);
    noDisplayNotice.made();
    applyDesktopIdentity();
    installAccessibility();
    MessageBoxDialogs dialogs;
    TForm1 Form1(dialogs);
    Form1.show();
    return QApplication::exec();
}
