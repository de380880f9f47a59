#pragma once

#include <QWidget>

// A notice that only a screen reader perceives: it has no size, takes no
// focus and draws nothing; each say() shows it anew, and Orca speaks a
// notification as it appears. Qt 6.4 workaround (no report; Qt 6.8 adds
// QAccessibleAnnouncementEvent): Qt 6.4 has no announcements of its own, and
// Orca speaks neither a control's changed text nor its changed description
// unless it is the focused one. Hidden again as soon as the focus moves.
class ScreenReaderNotice final : public QWidget {
    Q_OBJECT

public:
    explicit ScreenReaderNotice(QWidget* parent);

    void say(const QString& text);
};
