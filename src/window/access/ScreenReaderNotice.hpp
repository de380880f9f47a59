#pragma once

#include <QWidget>

// A notice that only a screen reader perceives: it has no size, takes no
// focus and draws nothing; each say() shows it anew, and Orca speaks a
// notification as it appears. Hidden again as soon as the focus moves.
// Qt 6.4 workaround (no report: Qt 6.4 has no announcement event, which Qt
// 6.8 adds as QAccessibleAnnouncementEvent, and Orca 43 spoke neither a
// control's changed text nor its changed description unless it had the
// focus).
class ScreenReaderNotice final : public QWidget {
    Q_OBJECT

public:
    explicit ScreenReaderNotice(QWidget* parent);

    void say(const QString& text);
};
