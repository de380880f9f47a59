#include "window/DiskWait.hpp"
#include "window/Unit1.hpp"
#include "window/access/Accessibility.hpp"
#include "window/desktop/DesktopIdentity.hpp"
#include "window/desktop/Dialogs.hpp"
#include "window/desktop/NoDisplayNotice.hpp"
#include "window/desktop/SessionPlatform.hpp"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

int runWindow(int argc, char* argv[]) {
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

} // namespace

int main(int argc, char* argv[]) {
    const int exitCode = runWindow(argc, argv);
    // A load left behind may still be blocked on a stalled file system: the
    // program ends without waiting for it, and before the static objects it
    // may still use are destroyed under it.
    if (diskWorkLeftBehind()) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
