#pragma once

#include <QByteArray>
#include <QString>

// Stands guard while the application object is made. Where Qt cannot connect
// to any display, the program ends there with exit code 1 and one plain line
// that says so, in place of Qt's abort and its advice to reinstall. Qt's
// messages are held back meanwhile: made() lets them out as usual, and any
// other failure still shows them.
class NoDisplayNotice {
public:
    NoDisplayNotice();
    ~NoDisplayNotice();
    NoDisplayNotice(const NoDisplayNotice&) = delete;
    NoDisplayNotice& operator=(const NoDisplayNotice&) = delete;
    NoDisplayNotice(NoDisplayNotice&&) = delete;
    NoDisplayNotice& operator=(NoDisplayNotice&&) = delete;

    // The application object exists: Qt's messages go out again.
    void made();
};

// The line told, from the values of DISPLAY and WAYLAND_DISPLAY (empty when
// not set).
QString noDisplayLine(const QByteArray& display, const QByteArray& waylandDisplay);
