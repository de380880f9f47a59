/*
 * Makes the data, files and bare widgets that the benchmark cases run on. Registers are generated
 * from a line count and a seed, then handed out as text, as bytes or as a file in a temporary
 * folder. The chosen base folder, the temporary folder and the paths already written live in
 * function statics, so they last from one case to the next; a base folder has to be set before the
 * first path is asked for. The bare widgets copy the geometry and font of one real window,
 * measured once, so that their timings compare with that window's.
 */
#include "BenchSupport.hpp"

#include "registry/FixedLists.hpp"
#include "window/controls/ChoiceListBox.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <random>
#include <stdexcept>
#include <unistd.h>

using namespace registry;

namespace bench {

namespace {

// Each toy but the two fixed ones is in a line with this chance, which gives
// lines of about 36 bytes with their CR LF.
constexpr double toyChance = 0.2;
constexpr std::size_t alwaysToy = 6; // piramidy
constexpr std::size_t neverToy = 7;  // velosiped

QString& baseFolder() {
    static QString folder;
    return folder;
}

// Owns the temporary folder; null means that none exists yet. Destroying the QTemporaryDir deletes
// the folder with its contents.
std::unique_ptr<QTemporaryDir>& folderHolder() {
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}

QString defaultBaseFolder() {
    const QString fromEnvironment = qEnvironmentVariable("TOYS_BENCH_DIR");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    // Making an entry in a folder takes both write and search permission on it, hence the two
    // flags.
    if (::access("/dev/shm", W_OK | X_OK) == 0) {
        return QStringLiteral("/dev/shm");
    }
    return QDir::tempPath();
}

// What the window looks like once built, taken from one window made for that.
struct WindowLayout {
    QRect window;
    QFont font;
    QRect label, button1, button2, button3, edit, list, memo1, memo2;
};

const WindowLayout& windowLayout() {
    // The driver lives only while this initializer runs; the layout holds copies of its geometry
    // and font. Later calls build no window.
    static const WindowLayout layout = [] {
        WindowDriver driver;
        return WindowLayout{driver.form().geometry(),     driver.form().font(),
                            driver.Label1()->geometry(),  driver.Button1()->geometry(),
                            driver.Button2()->geometry(), driver.Button3()->geometry(),
                            driver.Edit1()->geometry(),   driver.ListBox1()->geometry(),
                            driver.Memo1()->geometry(),   driver.Memo2()->geometry()};
    }();
    return layout;
}

void setUpLikeRecordBox(QPlainTextEdit& box) {
    box.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // With no scroll bars the viewport keeps its width however long the text is, so wrapping does
    // not depend on the number of lines.
    box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

} // namespace

QByteArray registerBytes(qsizetype lines, unsigned seed) {
    std::mt19937 generator(seed);
    std::bernoulli_distribution withToy(toyChance);
    QByteArray bytes;
    bytes.reserve(lines * 40);
    for (qsizetype number = 1; number <= lines; ++number) {
        bytes += "Preschool-";
        bytes += QByteArray::number(number);
        bytes += ':';
        for (std::size_t toy = 1; toy < ToyNames.size(); ++toy) {
            // The two fixed toys short-circuit before the generator is drawn from. Changing that,
            // or the order of the toys, would shift every later draw and give the same seed a
            // different register.
            const bool present = toy == alwaysToy || (toy != neverToy && withToy(generator));
            if (present) {
                bytes += ' ';
                bytes += ToyNames[toy].toLatin1();
            }
        }
        // The space stays after the last toy: a third line with no random toys is "Preschool-3:
        // piramidy " before its line break.
        bytes += " \n";
    }
    return bytes;
}

QByteArray recordFileBytes(qsizetype lines, unsigned seed) {
    QByteArray bytes = registerBytes(lines, seed);
    // The generated bytes hold no CR, so each line grows by exactly one byte.
    bytes.replace("\n", "\r\n");
    return bytes;
}

QString registerText(qsizetype lines, unsigned seed) {
    return QString::fromLatin1(registerBytes(lines, seed));
}

// Takes effect only while no temporary folder exists, as fileFolder reads it just when making one.
// An empty string leaves the choice to defaultBaseFolder.
void setBaseFolder(const QString& folder) {
    baseFolder() = folder;
}

QString fileFolder() {
    std::unique_ptr<QTemporaryDir>& folder = folderHolder();
    if (!folder) {
        if (baseFolder().isEmpty()) {
            baseFolder() = defaultBaseFolder();
        }
        folder =
            std::make_unique<QTemporaryDir>(baseFolder() + QStringLiteral("/toys_bench-XXXXXX"));
        if (!folder->isValid()) {
            throw std::runtime_error("cannot make a folder in " + baseFolder().toStdString());
        }
    }
    return folder->path();
}

QString filePath(const QString& name) {
    return fileFolder() + QLatin1Char('/') + name;
}

void removeFileFolder() {
    // Belongs after the last use of recordFile, whose remembered paths point into this folder.
    folderHolder().reset();
}

QString recordFile(qsizetype lines, unsigned seed) {
    static QMap<QPair<qsizetype, unsigned>, QString> written;
    const auto key = qMakePair(lines, seed);
    if (const auto found = written.constFind(key); found != written.cend()) {
        return *found;
    }
    const QString path = filePath(QStringLiteral("register-%1-%2.txt").arg(lines).arg(seed));
    writeWholeFile(path, recordFileBytes(lines, seed));
    // Remembered only once the write has succeeded, so after an exception the next call writes the
    // file again. For 1000 lines and seed 1 the name is register-1000-1.txt.
    written.insert(key, path);
    return path;
}

void writeWholeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Unbuffered, so the bytes go to the system within write() and a short write shows in its
    // result.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    return file.readAll();
}

namespace {
// Tells when a widget has been painted.
class PaintWatcher final : public QObject {
public:
    bool painted = false;

protected:
    // Only notes the event and passes it on; swallowing it here would keep the widget from
    // painting.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted = true;
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void showAndPaint(QWidget& window) {
    PaintWatcher watcher;
    // Installed before show(), so that the first paint cannot be missed.
    window.installEventFilter(&watcher);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!watcher.painted) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (waited.elapsed() > 10000) {
            throw std::runtime_error("the window was never painted");
        }
    }
    window.removeEventFilter(&watcher);
}

std::unique_ptr<QPlainTextEdit> makeBareBox() {
    const WindowLayout& layout = windowLayout();
    auto box = std::make_unique<QPlainTextEdit>();
    setUpLikeRecordBox(*box);
    // Font and width decide where lines wrap, so both come from the real window.
    box->setFont(layout.font);
    box->resize(layout.memo1.size());
    showAndPaint(*box);
    settle();
    return box;
}

// The controls are children of the window and are deleted with it. Their order of creation
// matters: menuFloor takes the first button found as the one to focus, which is "Add".
std::unique_ptr<QWidget> makeBareWindow() {
    const WindowLayout& layout = windowLayout();
    auto window = std::make_unique<QWidget>();
    window->setGeometry(layout.window);
    window->setFont(layout.font);
    auto* const label = new QLabel(QStringLiteral("Select mode"), window.get());
    label->setGeometry(layout.label);
    auto* const add = new QPushButton(QStringLiteral("Add"), window.get());
    add->setGeometry(layout.button1);
    auto* const file = new QPushButton(QStringLiteral("File"), window.get());
    file->setGeometry(layout.button2);
    auto* const show = new QPushButton(QStringLiteral("Show"), window.get());
    show->setGeometry(layout.button3);
    auto* const edit = new QLineEdit(window.get());
    edit->setGeometry(layout.edit);
    auto* const list = new QListWidget(window.get());
    list->setGeometry(layout.list);
    auto* const memo1 = new QPlainTextEdit(window.get());
    memo1->setGeometry(layout.memo1);
    auto* const memo2 = new QPlainTextEdit(window.get());
    memo2->setGeometry(layout.memo2);
    // Hidden explicitly, as showing the parent would otherwise show them too. The list's type is
    // spelled out because the four pointers differ in type.
    for (QWidget* hidden : std::initializer_list<QWidget*>{edit, list, memo1, memo2}) {
        hidden->hide();
    }
    return window;
}

} // namespace bench
