// A small window that another program's files or text are dragged from, for
// the desktop tests: a left press in it starts a drag of what the command line
// names, which the X server's pointer then carries and drops.
// Usage: drag_source file PATH | drag_source text TEXT

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

namespace {

class DragSource final : public QWidget {
public:
    DragSource(QString kind, QString value)
        : kind_(std::move(kind))
        , value_(std::move(value)) {
        setWindowTitle(QStringLiteral("drag source"));
        resize(120, 80);
    }

protected:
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
        drag->exec(Qt::CopyAction);
    }

private:
    QString kind_;
    QString value_;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 3) {
        return 2;
    }
    DragSource source(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    source.move(900, 600);
    source.show();
    return QApplication::exec();
}
