/*
 * Checks the choice at two levels: preferredPlatform as a plain function of three byte strings,
 * one row per session, and choosePlatformForSession through the process's environment variables.
 * The rows expect "xcb;wayland" when the session is Wayland, GNOME is among the desktops and no
 * platform is chosen yet, and an empty result otherwise.
 */
#include "window/desktop/SessionPlatform.hpp"

#include <QTest>

// Which Qt platform the program asks for in which desktop session.
class SessionPlatformTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choosesForTheSession_data() {
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<QByteArray>("currentDesktops");
        QTest::addColumn<QByteArray>("chosenPlatform");
        QTest::addColumn<QByteArray>("expected");

        // Qt tries the platforms of such a list from left to right, so xcb comes first and wayland
        // is the fallback.
        QTest::newRow("GNOME on Wayland") << QByteArray("wayland") << QByteArray("GNOME")
                                          << QByteArray() << QByteArray("xcb;wayland");
        // The desktops are a colon-separated list: "ubuntu:GNOME" has to match on its second
        // entry, not just its first.
        QTest::newRow("GNOME named last") << QByteArray("wayland") << QByteArray("ubuntu:GNOME")
                                          << QByteArray() << QByteArray("xcb;wayland");
        QTest::newRow("GNOME Classic") << QByteArray("wayland") << QByteArray("GNOME-Classic:GNOME")
                                       << QByteArray() << QByteArray("xcb;wayland");
        QTest::newRow("user chose Wayland") << QByteArray("wayland") << QByteArray("GNOME")
                                            << QByteArray("wayland") << QByteArray();
        QTest::newRow("GNOME on X11")
            << QByteArray("x11") << QByteArray("GNOME") << QByteArray() << QByteArray();
        QTest::newRow("Plasma on Wayland")
            << QByteArray("wayland") << QByteArray("KDE") << QByteArray() << QByteArray();
        // Entries are compared whole: a search for "GNOME" within the string would match here and
        // wrongly give "xcb;wayland".
        QTest::newRow("a name that only contains GNOME")
            << QByteArray("wayland") << QByteArray("GNOME-Flashback") << QByteArray()
            << QByteArray();
        QTest::newRow("no session") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    }
    void choosesForTheSession() {
        QFETCH(QByteArray, sessionType);
        QFETCH(QByteArray, currentDesktops);
        QFETCH(QByteArray, chosenPlatform);
        QFETCH(QByteArray, expected);
        QCOMPARE(preferredPlatform(sessionType, currentDesktops, chosenPlatform), expected);
    }

    // The choice reaches Qt through the environment, and a platform already
    // set there stays.
    void setsTheEnvironment() {
        const QByteArray saved[] = {qgetenv("XDG_SESSION_TYPE"), qgetenv("XDG_CURRENT_DESKTOP"),
                                    qgetenv("QT_QPA_PLATFORM")};
        qputenv("XDG_SESSION_TYPE", "wayland");
        qputenv("XDG_CURRENT_DESKTOP", "GNOME");
        // A platform inherited from the shell that runs the tests would be kept, and the first
        // comparison would fail.
        qunsetenv("QT_QPA_PLATFORM");
        choosePlatformForSession();
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb;wayland"));
        // The session variables still describe GNOME on Wayland, so an overwritten choice would
        // show up as "xcb;wayland".
        qputenv("QT_QPA_PLATFORM", "wayland");
        choosePlatformForSession();
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("wayland"));
        qputenv("XDG_SESSION_TYPE", saved[0]);
        qputenv("XDG_CURRENT_DESKTOP", saved[1]);
        qputenv("QT_QPA_PLATFORM", saved[2]);
    }
};

// Without a GUI application no platform plugin is loaded, so the values set for QT_QPA_PLATFORM
// don't affect the test's own run.
QTEST_GUILESS_MAIN(SessionPlatformTest)
#include "tst_session_platform.moc"
