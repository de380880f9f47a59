/*
 * Brings the window to a given state, grabs it as an image and checks that all four sides of one
 * control's frame are unbroken. The control's logical geometry is first converted to device
 * pixels, because the image is examined pixel by pixel and a fractional scale can make a line
 * uneven or drop it. The data rows pair a state with the object name of a control visible in it.
 */
#include "harness/WindowDriver.hpp"

#include <QImage>
#include <QTest>

namespace {

// Whether a device pixel is drawn darker than the window's face, as frame
// lines are.
bool isLine(QRgb pixel, int face) {
    // With a face of 240, a grey of 215 counts as a line and 216 does not, so a faint blend with
    // the background is not enough.
    return qGray(pixel) < face - 24;
}

// Whether, among the outermost few device pixels of one side of rect, one
// row or column is a line drawn from end to end (its corners aside).
bool sideIsWhole(const QImage& image, const QRect& rect, Qt::Edge side, int face) {
    // The line may lie on the edge itself or up to two pixels inside it.
    constexpr int depth = 3;
    constexpr int corner = 4;
    for (int inward = 0; inward < depth; ++inward) {
        int drawn = 0;
        int along = 0;
        const bool vertical = side == Qt::LeftEdge || side == Qt::RightEdge;
        // A side from 10 to 109 is examined from 14 to 105, which is 92 pixels. A side of eight
        // pixels or fewer leaves nothing to examine and counts as whole.
        const int from = (vertical ? rect.top() : rect.left()) + corner;
        const int to = (vertical ? rect.bottom() : rect.right()) - corner;
        for (int at = from; at <= to; ++at, ++along) {
            QPoint point;
            switch (side) {
            case Qt::LeftEdge:
                point = {rect.left() + inward, at};
                break;
            case Qt::RightEdge:
                point = {rect.right() - inward, at};
                break;
            case Qt::TopEdge:
                point = {at, rect.top() + inward};
                break;
            case Qt::BottomEdge:
                point = {at, rect.bottom() - inward};
                break;
            }
            drawn += isLine(image.pixel(point), face) ? 1 : 0;
        }
        // One row or column must be complete by itself; pieces at different depths do not add up.
        if (drawn == along) {
            return true;
        }
    }
    return false;
}

// The device pixels that a rectangle of logical pixels covers.
QRect onDevice(const QRect& logical, qreal ratio) {
    // The two edges are rounded, not the size, and QRect takes inclusive corners, hence the minus
    // one. Left 3 and width 5 at 1.5 give 4.5, rounded to 5, and 12 less one, so pixels 5 to 11.
    return {QPoint(qRound(logical.left() * ratio), qRound(logical.top() * ratio)),
            QPoint(qRound((logical.left() + logical.width()) * ratio) - 1,
                   qRound((logical.top() + logical.height()) * ratio) - 1)};
}

} // namespace

// Every control's frame is drawn whole at the screen scale the test runs at
// (QT_SCALE_FACTOR; ctest runs it at several, whole and fractional).
class WindowFramesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyFrameIsWhole_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("control");
        QTest::newRow("menu, Add") << QStringLiteral("menu") << QStringLiteral("Button1");
        QTest::newRow("menu, File") << QStringLiteral("menu") << QStringLiteral("Button2");
        QTest::newRow("menu, Show") << QStringLiteral("menu") << QStringLiteral("Button3");
        QTest::newRow("number entry") << QStringLiteral("add") << QStringLiteral("Edit1");
        QTest::newRow("toy selection, list")
            << QStringLiteral("toys") << QStringLiteral("ListBox1");
        QTest::newRow("toy selection, register")
            << QStringLiteral("toys") << QStringLiteral("Memo1");
        QTest::newRow("function selection, list")
            << QStringLiteral("show") << QStringLiteral("ListBox1");
        QTest::newRow("function selection, answers")
            << QStringLiteral("show") << QStringLiteral("Memo2");
    }

    void everyFrameIsWhole() {
        QFETCH(QString, state);
        QFETCH(QString, control);
        WindowDriver driver;
        // The toy list comes after number entry, so both states start with the same click and only
        // "toys" goes on. "menu" needs no step.
        if (state == QStringLiteral("add") || state == QStringLiteral("toys")) {
            driver.click(driver.Button1());
        }
        if (state == QStringLiteral("toys")) {
            driver.type(QStringLiteral("1"));
            driver.enter();
        }
        if (state == QStringLiteral("show")) {
            driver.click(driver.Button3());
        }
        settle();
        TForm1& form = driver.form();
        auto* const widget = form.findChild<QWidget*>(control);
        QVERIFY(widget != nullptr && widget->isVisible());
        const QImage image = form.grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        // A widget's geometry is relative to its parent, so it matches the grabbed image only for
        // controls placed directly on the form.
        const QRect device = onDevice(widget->geometry(), ratio);
        // Taken from the palette so that the threshold follows the colours in use.
        const int face = qGray(form.palette().color(QPalette::Window).rgb());
        for (const Qt::Edge side : {Qt::LeftEdge, Qt::RightEdge, Qt::TopEdge, Qt::BottomEdge}) {
            QVERIFY2(sideIsWhole(image, device, side, face),
                     qPrintable(QStringLiteral("%1 at scale %2: side %3 of %4 is not whole")
                                    .arg(control)
                                    .arg(ratio)
                                    .arg(int(side))
                                    .arg(QDebug::toString(device))));
        }
    }
};

// Qt reads the scale factor when the application starts, so one run covers one scale.
QTEST_MAIN(WindowFramesTest)
#include "tst_window_frames.moc"
