// Loads each file named on the command line into the window, in turn, and
// after each load makes a record with a toy. Prints "holds LINES", what the
// register holds, at the start and after each load, and before it "message"
// and the messages the window showed, if any: it stops after such a load. Run by tst_load_memory
// under a limit on the process's memory.
#include "harness/WindowDriver.hpp"
#include "window/recordbox/TextBoxLines.hpp"

#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    const QApplication application(argc, argv);
    QTextStream out(stdout);
    WindowDriver driver;
    out << "holds " << TextBoxLines(*driver.Memo1()).count() << Qt::endl;
    for (const QString& file : QApplication::arguments().mid(1)) {
        driver.runFileOperation(file, Row::load);
        settle();
        const QString messages = driver.messages();
        if (!messages.isEmpty()) {
            out << "message " << messages.simplified() << Qt::endl;
            out << "holds " << TextBoxLines(*driver.Memo1()).count() << Qt::endl;
            // The window is back at the file name: the loads after it are not tried.
            return 0;
        }
        driver.addRecord(QStringLiteral("999999999"), {Row::lego});
        driver.pick(Row::blank);
        settle();
        out << "holds " << TextBoxLines(*driver.Memo1()).count() << Qt::endl;
    }
    return 0;
}
