#include "harness/Files.hpp"
#include "harness/WindowDriver.hpp"
#include "window/recordbox/RecordBoxFill.hpp"

#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Heap allocations made through operator new while counting is on: what Qt
// builds for a text's blocks (a QTextLayout each, with its engine) comes from it.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* allocate(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* const memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}

namespace {

// The allocations made while act runs.
template <typename Act> long allocationsDuring(Act&& act) {
    allocations = 0;
    counting = true;
    act();
    counting = false;
    return allocations;
}

// More record lines than a load puts into the box at once.
constexpr int records = 150'000;

QByteArray longRegister() {
    QByteArray bytes;
    for (int number = 1; number <= records; ++number) {
        bytes += "Preschool-" + QByteArray::number(number) + ": kukly lego kubiky \r\n";
    }
    return bytes;
}

enum class Step { add, reopen, toyPick };

} // namespace

Q_DECLARE_METATYPE(Step)

// The steps right after a register was loaded in pieces build nothing for the
// lines they do not show: the box lays out what is on screen and no more, so
// the first step costs what the second does.
class StepsAfterLoadTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;
    QString file_;

    static void step(WindowDriver& driver, Step step) {
        driver.click(driver.Button1());
        if (step == Step::reopen) {
            driver.type(QString::number(records / 2));
            driver.enter();
        } else if (step == Step::toyPick) {
            driver.type(QString::number(records + 1));
            driver.enter();
            driver.pick(Row::lego);
        }
        settle();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        file_ = folder_.filePath(QStringLiteral("long.txt"));
        const QByteArray bytes = longRegister();
        QVERIFY(bytes.size() > recordBoxFillInOnePiece);
        QVERIFY(harness::writeFile(file_, bytes));
    }

    void firstStepBuildsNothingForEachLine_data() {
        QTest::addColumn<Step>("first");
        QTest::newRow("Add") << Step::add;
        QTest::newRow("a record reopened") << Step::reopen;
        QTest::newRow("a toy picked into a new record") << Step::toyPick;
    }

    void firstStepBuildsNothingForEachLine() {
        QFETCH(Step, first);
        WindowDriver driver;
        driver.runFileOperation(file_, Row::load);
        settle();
        const QTextDocument& document = *driver.Memo1()->document();
        QCOMPARE(document.blockCount(), records + 1);

        const long made = allocationsDuring([&] { step(driver, first); });
        QVERIFY(driver.messages().isEmpty());
        // One allocation a line would be what laying out every block costs.
        QVERIFY2(made < records / 10, qPrintable(QStringLiteral("%1 allocations").arg(made)));
        // A block far from what the box shows has no lines laid out.
        const QTextBlock far = document.findBlockByNumber(records / 4);
        QCOMPARE(far.layout()->lineCount(), 0);
    }
};

QTEST_MAIN(StepsAfterLoadTest)
#include "tst_steps_after_load.moc"
