// A small window that another program's files or text are dragged from, for
// the desktop tests: a left press in it starts a drag of what the command line
// names, which the X server's pointer then carries and drops. It tells the
// test, a line on its standard output each, when it has been painted
// ("painted"), when its drag has started ("started"), each answer of the
// window under the pointer to where the drag is ("answered", then "takes" or
// "refuses" the drop), how the drag ended ("ended", then "copy", or "ignore"
// for a drop not taken), and when the target has done with a drop it took
// ("finished": it has fetched what was dropped, so the source may go).
//
// With "list" it shows instead a plain Qt list, one entry high, at the place
// on the screen given (X Y WIDTH HEIGHT), over the other windows and taking no
// input: once painted it is pressed on its first entry, and the press moved to
// where the pointer is, through events of its own; it tells "scrolled" when
// its view has moved, as Qt's list scrolls itself while a press is dragged
// off it. The desktop tests hold a press dragged off the program's list until
// this list, pressed after it and the same way, has scrolled.
// Usage: drag_source file PATH | drag_source text TEXT | drag_source list X Y WIDTH HEIGHT

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

void tell(const char* what) {
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// The drop target's answers (XdndStatus) and its end of a drop (XdndFinished),
// which Qt keeps to itself: the target takes the drop when the first bit of
// the answer's second word is set.
class TargetAnswers final : public QAbstractNativeEventFilter {
public:
    TargetAnswers() {
        xcb_connection_t* const connection =
            qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        status_ = atom(connection, "XdndStatus");
        finished_ = atom(connection, "XdndFinished");
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* const event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* const client = static_cast<const xcb_client_message_event_t*>(message);
            if (client->type == status_) {
                tell((client->data.data32[1] & 1U) != 0 ? "answered takes" : "answered refuses");
            } else if (client->type == finished_) {
                tell("finished");
            }
        }
        return false;
    }

private:
    static xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection,
                xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
                nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    xcb_atom_t status_ = XCB_ATOM_NONE;
    xcb_atom_t finished_ = XCB_ATOM_NONE;
};

class DragSource final : public QWidget {
public:
    DragSource(QString kind, QString value)
        : kind_(std::move(kind))
        , value_(std::move(value)) {
        setWindowTitle(QStringLiteral("drag source"));
        resize(120, 80);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (!painted_) {
            painted_ = true;
            tell("painted");
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        auto* const data = new QMimeData;
        if (kind_ == QStringLiteral("file")) {
            // As file managers offer a file: its URL, and the URL as text too.
            const QUrl url = QUrl::fromLocalFile(value_);
            data->setUrls({url});
            data->setText(url.toString());
        } else {
            data->setText(value_);
        }
        auto* const drag = new QDrag(this);
        drag->setMimeData(data);
        tell("started");
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        tell(done == Qt::CopyAction ? "ended copy" : "ended ignore");
    }

private:
    QString kind_;
    QString value_;
    bool painted_ = false;
};

class ReferenceList final : public QListWidget {
public:
    explicit ReferenceList(const QRect& place)
        : QListWidget(nullptr) {
        setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                       Qt::WindowTransparentForInput);
        for (int entry = 1; entry <= 20; ++entry) {
            addItem(QStringLiteral("entry %1").arg(entry));
        }
        setGeometry(place);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, [] { tell("scrolled"); });
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QListWidget::paintEvent(event);
        if (!pressed_) {
            pressed_ = true;
            QTimer::singleShot(0, this, [this] { pressAndDragOff(); });
        }
    }

private:
    void pressAndDragOff() {
        QWidget& view = *viewport();
        const QPoint entry = visualItemRect(item(0)).center();
        QMouseEvent press(QEvent::MouseButtonPress, entry, view.mapToGlobal(entry), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
        const QPoint pointer = QCursor::pos();
        QMouseEvent move(QEvent::MouseMove, view.mapFromGlobal(pointer), pointer, Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        tell("pressed");
    }

    bool pressed_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc == 6 && QByteArray(argv[1]) == "list") {
        ReferenceList list(QRect(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt(),
                                 QByteArray(argv[4]).toInt(), QByteArray(argv[5]).toInt()));
        list.show();
        return QApplication::exec();
    }
    if (argc != 3) {
        return 2;
    }
    TargetAnswers answers;
    application.installNativeEventFilter(&answers);
    DragSource source(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    source.move(900, 600);
    source.show();
    return QApplication::exec();
}
