#include "window/desktop/Dialogs.hpp"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <functional>

namespace {

// What a shown message box looked like, read as it shows, before it is closed.
struct Seen {
    QRect frame;
    QRect screen;
    QString title;
    QString shownText;
    QString readText;
    int labelWidth = 0;
    QFont labelFont;
};

// Shows the real box through the dialogs and reads it while it is up.
Seen showAndRead(const std::function<void(Dialogs&, QWidget*)>& show) {
    QWidget owner;
    owner.resize(265, 330);
    owner.show();
    Seen seen;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        reader.stop();
        seen.frame = box->frameGeometry();
        seen.screen = box->screen()->availableGeometry();
        seen.title = box->windowTitle();
        auto* const label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        seen.shownText = label->text();
        seen.readText = label->accessibleName();
        seen.labelWidth = label->contentsRect().width();
        seen.labelFont = label->font();
        box->accept();
    });
    reader.start(10);
    MessageBoxDialogs dialogs;
    show(dialogs, &owner);
    return seen;
}

// The widths of the lines a word-wrapping label of this width lays the text out in.
QList<qreal> wrappedLineWidths(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<qreal> widths;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        widths << line.naturalTextWidth();
    }
    layout.endLayout();
    return widths;
}

} // namespace

// The program's real message boxes: wide enough for their title, and a long
// text (a file name of 256 characters) wrapped within the screen, whole.
class MessageBoxesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The narrow "Select any operation" box leaves room for its whole title
    // beside the icon and buttons of a window manager's title bar.
    void narrowBoxHasRoomForItsTitle() {
        const Seen seen = showAndRead([](Dialogs& dialogs, QWidget* owner) {
            dialogs.showMessage(owner, QStringLiteral("Preschool"),
                                QStringLiteral("Select any operation"));
        });
        QCOMPARE(seen.title, QStringLiteral("Preschool"));
        QFont titleFont = seen.labelFont;
        titleFont.setBold(true);
        const QFontMetrics metrics(titleFont);
        // The window's icon and three buttons, each about a line square, with padding.
        const int titleBar = metrics.horizontalAdvance(seen.title) + 8 * metrics.height();
        QVERIFY2(seen.frame.width() >= titleBar,
                 qPrintable(QStringLiteral("%1 < %2").arg(seen.frame.width()).arg(titleBar)));
        QCOMPARE(seen.shownText, QStringLiteral("Select any operation"));
    }

    // A long file name wraps: every line fits in the box, the box fits on
    // the screen, and the text is all there, read as it is.
    void longFileNameWrapsWithinTheScreen_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whole");
        QTest::newRow("256 characters") << QStringLiteral("nosuch/") + QString(249, u'n') << true;
        QTest::newRow("other scripts") << QStringLiteral(u"нет/") + QString(120, u'\u0434') +
                                              QStringLiteral(u"\U0001F9F8").repeated(60)
                                       << true;
        // Too long to show whole on half the screen: its middle is left out.
        QTest::newRow("4,096 characters")
            << QStringLiteral("nosuch/") + QString(4089, u'n') << false;
    }

    void longFileNameWrapsWithinTheScreen() {
        QFETCH(QString, name);
        QFETCH(bool, whole);
        const QString message = QStringLiteral("Cannot create file ") + name + u'.';
        const Seen seen = showAndRead([&](Dialogs& dialogs, QWidget* owner) {
            dialogs.showError(owner, QStringLiteral("Project1"), message);
        });
        QVERIFY2(seen.screen.contains(seen.frame),
                 qPrintable(QStringLiteral("box %1,%2 %3x%4 off the screen %5x%6")
                                .arg(seen.frame.x())
                                .arg(seen.frame.y())
                                .arg(seen.frame.width())
                                .arg(seen.frame.height())
                                .arg(seen.screen.width())
                                .arg(seen.screen.height())));
        const QString shown = QString(seen.shownText).remove(QChar(0x200B));
        if (whole) {
            QCOMPARE(shown, message);
        } else {
            const qsizetype cut = shown.indexOf(QChar(0x2026));
            QVERIFY2(cut > 0, qPrintable(shown));
            QVERIFY(message.startsWith(shown.first(cut)));
            QVERIFY(message.endsWith(shown.sliced(cut + 1)));
            QVERIFY(shown.startsWith(QStringLiteral("Cannot create file nosuch/nnn")));
            QVERIFY(shown.endsWith(QStringLiteral("nnn.")));
        }
        QCOMPARE(seen.readText, message);
        const QList<qreal> lines =
            wrappedLineWidths(seen.shownText, seen.labelFont, seen.labelWidth);
        QVERIFY(lines.size() > 1);
        for (const qreal line : lines) {
            QVERIFY2(line <= seen.labelWidth,
                     qPrintable(QStringLiteral("%1 > %2").arg(line).arg(seen.labelWidth)));
        }
    }
};

QTEST_MAIN(MessageBoxesTest)
#include "tst_message_boxes.moc"
