#include "window/desktop/NoDisplayNotice.hpp"

#include <QMessageLogContext>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct HeldMessage {
    QtMsgType type;
    std::string category;
    std::string file;
    std::string function;
    int line;
    QString text;
};

// A message handler is a plain function, so what it holds lives here.
std::mutex heldMutex;
std::vector<HeldMessage> held;
bool displayRefused = false;
QtMessageHandler outerHandler = nullptr;

const char* orNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

std::string orEmpty(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// Hands what was held to the handler that was there before; the caller holds
// heldMutex.
void releaseHeld() {
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(orNull(message.file), message.line,
                                         orNull(message.function), orNull(message.category));
        outerHandler(message.type, context, message.text);
    }
    held.clear();
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const std::lock_guard lock(heldMutex);
    // What Qt 6.4's X11 plugin says when the X server cannot be reached, or
    // DISPLAY is not set; Qt then finds no platform and aborts.
    if (qstrcmp(context.category, "qt.qpa.xcb") == 0 &&
        text.startsWith(QLatin1String("could not connect to display"))) {
        displayRefused = true;
    }
    if (type == QtFatalMsg && displayRefused) {
        const QByteArray line =
            noDisplayLine(qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")).toLocal8Bit() + '\n';
        // Nothing is left to tell a failed write to: the exit code still says it.
        static_cast<void>(std::fwrite(line.constData(), 1, line.size(), stderr));
        static_cast<void>(std::fflush(stderr));
        // The application object is half made: no destructor may run now.
        std::_Exit(EXIT_FAILURE);
    }
    if (type == QtFatalMsg) {
        releaseHeld();
        outerHandler(type, context, text);
        return;
    }
    held.push_back({type, orEmpty(context.category), orEmpty(context.file),
                    orEmpty(context.function), context.line, text});
}

void restoreOuterHandler() {
    const std::lock_guard lock(heldMutex);
    if (outerHandler == nullptr) {
        return;
    }
    qInstallMessageHandler(outerHandler);
    releaseHeld();
    outerHandler = nullptr;
    displayRefused = false;
}

} // namespace

QString noDisplayLine(const QByteArray& display, const QByteArray& waylandDisplay) {
    QString where =
        display.isEmpty()
            ? QStringLiteral("DISPLAY is not set")
            : QStringLiteral("DISPLAY %1 cannot be reached").arg(QString::fromLocal8Bit(display));
    if (!waylandDisplay.isEmpty()) {
        where +=
            QStringLiteral(", WAYLAND_DISPLAY is %1").arg(QString::fromLocal8Bit(waylandDisplay));
    }
    return QStringLiteral("Project1: no display to show the window on (%1): "
                          "start Project1 in a desktop session.")
        .arg(where);
}

NoDisplayNotice::NoDisplayNotice() {
    const std::lock_guard lock(heldMutex);
    outerHandler = qInstallMessageHandler(holdMessage);
}

NoDisplayNotice::~NoDisplayNotice() {
    restoreOuterHandler();
}

void NoDisplayNotice::made() {
    restoreOuterHandler();
}
