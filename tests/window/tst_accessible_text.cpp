/*
 * Checks the accessible text interfaces of Edit1, Memo1 and Memo2 against the text they hold and
 * against the controls' own caret. A test drives a WindowDriver until the wanted control is in
 * place, wraps the control in TextQueries and compares the Items that come back. Item queries run
 * through a QueryTimeLimit, whose second thread ends the whole program if one does not return.
 * Text must be put into the control before the expected offsets are worked out, as those count the
 * control's characters, with one for a line break.
 */
#include "harness/WindowDriver.hpp"

#include <QAccessible>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using Boundary = QAccessible::TextBoundaryType;

// Picks which of the three Qt calls TextQueries::item makes: the item before the one at the
// offset, that item itself, or the one after it.
enum class Side { Before, At, After };

const char* nameOf(Boundary boundary) {
    switch (boundary) {
    case QAccessible::CharBoundary:
        return "character";
    case QAccessible::WordBoundary:
        return "word";
    case QAccessible::SentenceBoundary:
        return "sentence";
    case QAccessible::ParagraphBoundary:
        return "paragraph";
    case QAccessible::LineBoundary:
        return "line";
    case QAccessible::NoBoundary:
        return "whole text";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can still warn about an enumerator that is not handled.
    return "?";
}

const char* nameOf(Side side) {
    switch (side) {
    case Side::Before:
        return "before";
    case Side::At:
        return "at";
    case Side::After:
        return "after";
    }
    return "?";
}

// Ends the test program when one query runs longer than the limit: a query
// that never returns cannot be failed from the thread it blocks. Says which
// query it was.
class QueryTimeLimit {
public:
    explicit QueryTimeLimit(std::chrono::milliseconds limit)
        : limit_(limit)
        , watcher_([this] { watch(); }) {}

    // stopping_ is set under the mutex so that the watcher cannot test it, miss the notify and
    // then sleep for good. The join has to come before the members the thread uses are destroyed.
    ~QueryTimeLimit() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        watcher_.join();
    }

    QueryTimeLimit(const QueryTimeLimit&) = delete;
    QueryTimeLimit& operator=(const QueryTimeLimit&) = delete;

    // Runs the query on the calling thread and hands back its result, so the query must return a
    // value. The mutex is held only while the shared fields change: were it held during the query,
    // the watcher could not take it back after its wait and would never report a timeout.
    template <typename Query> auto run(QByteArray what, Query query) {
        {
            const std::lock_guard lock(mutex_);
            what_ = std::move(what);
            started_ = std::chrono::steady_clock::now();
            running_ = true;
        }
        // Wakes the watcher from its untimed wait, or from a wait on an earlier query's deadline,
        // so that it takes up the new start time.
        changed_.notify_all();
        auto result = query();
        {
            const std::lock_guard lock(mutex_);
            // No notify is needed here. A watcher still waiting for this deadline wakes later,
            // finds running_ false and goes back to the untimed wait.
            running_ = false;
        }
        return result;
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (!running_) {
                // The wait releases the mutex, so run and the destructor can change the fields.
                // Going round the loop again tests them afresh, which also covers a wake-up
                // without a notify.
                changed_.wait(lock);
                continue;
            }
            const auto deadline = started_ + limit_;
            // The wait below lets go of the mutex, so another query may have replaced what_ by the
            // time it returns. The copy lets the test tell a query with another name from the one
            // the deadline was taken for.
            const QByteArray what = what_;
            if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && running_ &&
                what_ == what && std::chrono::steady_clock::now() >= deadline) {
                std::fprintf(stderr, "FAIL! the query %s did not answer within %lld ms\n",
                             what_.constData(), static_cast<long long>(limit_.count()));
                std::fflush(stderr);
                // The blocked thread cannot be unwound, so the process ends here without
                // destructors or exit handlers. The message is flushed first because _Exit need
                // not flush streams.
                std::_Exit(1);
            }
        }
    }

    const std::chrono::milliseconds limit_;
    // Guards what_, started_, running_ and stopping_, which the test thread writes and the watcher
    // reads.
    std::mutex mutex_;
    std::condition_variable changed_;
    QByteArray what_;
    std::chrono::steady_clock::time_point started_;
    bool running_ = false;
    bool stopping_ = false;
    // Must stay the last member. Members are initialised in the order of declaration and the
    // thread starts reading the others at once, so they have to exist before it.
    std::thread watcher_;
};

// A text query's answer.
struct Item {
    // An Item left as it is built, (-1, -1, ""), is also what the tests expect for an offset the
    // text does not have. That differs from an empty item at a real place, such as (2, 2, "") at
    // the end of "ab".
    int start = -1;
    int end = -1;
    QString text;
    friend bool operator==(const Item&, const Item&) = default;
};

// Writes a line break as a visible \n to keep a failure message on one line: start 2, end 4 and
// "b" with its break give (2, 4, "b\n"). The text is filled in last, so a "%1" inside it is not
// taken for a place marker by a later arg.
QByteArray describe(const Item& item) {
    return QStringLiteral("(%1, %2, \"%3\")")
        .arg(item.start)
        .arg(item.end)
        .arg(QString(item.text).replace(QLatin1Char('\n'), QStringLiteral("\\n")))
        .toUtf8();
}

// QCOMPARE finds this overload through Item's namespace and prints both values with it. QTest
// frees the result with delete[], which is why it is a qstrdup copy and not a pointer into the
// temporary.
char* toString(const Item& item) {
    return qstrdup(describe(item).constData());
}

// The text interface of a control, each query under the time limit.
class TextQueries {
public:
    // Keeps a reference to the limit and a pointer to an interface that Qt owns. The limit and the
    // control must therefore outlive this object, and the interface must not be deleted here.
    TextQueries(QWidget& control, QueryTimeLimit& limit)
        : name_(control.objectName().toUtf8())
        , text_(QAccessible::queryAccessibleInterface(&control)->textInterface())
        , limit_(limit) {
        QVERIFY(text_ != nullptr);
    }

    [[nodiscard]] Item item(Side side, Boundary boundary, int offset) const {
        // Built before the clock starts, so that a timeout can name the query, for example: Edit1
        // at 2 by word in "ab".
        const QByteArray what = name_ + ' ' + nameOf(side) + ' ' + QByteArray::number(offset) +
                                " by " + nameOf(boundary) + " in \"" + whole().toUtf8() + '"';
        return limit_.run(what, [&] {
            // Qt writes the bounds through the two pointers. They start at -1, so a call that
            // leaves them alone does not look like an answer at offset 0.
            Item item;
            switch (side) {
            case Side::Before:
                item.text = text_->textBeforeOffset(offset, boundary, &item.start, &item.end);
                break;
            case Side::At:
                item.text = text_->textAtOffset(offset, boundary, &item.start, &item.end);
                break;
            case Side::After:
                item.text = text_->textAfterOffset(offset, boundary, &item.start, &item.end);
                break;
            }
            return item;
        });
    }

    [[nodiscard]] Item at(Boundary boundary, int offset) const {
        return item(Side::At, boundary, offset);
    }

    [[nodiscard]] int length() const { return text_->characterCount(); }
    [[nodiscard]] QString whole() const { return text_->text(0, text_->characterCount()); }
    // Calls made through this reference are not timed unless the caller wraps them in
    // QueryTimeLimit::run.
    [[nodiscard]] QAccessibleTextInterface& interface() const { return *text_; }

private:
    QByteArray name_;
    QAccessibleTextInterface* text_ = nullptr;
    QueryTimeLimit& limit_;
};

// The limit holds for one query and starts anew with each, so a test with thousands of queries may
// run far longer in all.
constexpr std::chrono::milliseconds perQuery{2000};

// NoBoundary is not in the list, so the checks that go through it cover the five kinds that split
// a text into items.
const QList<Boundary> everyBoundary{QAccessible::CharBoundary, QAccessible::WordBoundary,
                                    QAccessible::SentenceBoundary, QAccessible::LineBoundary,
                                    QAccessible::ParagraphBoundary};

// What the control's text is as a screen reader reads it: line breaks as "\n".
QString asRead(const QString& text) {
    // Expected offsets have to be counted in this form: "a\r\n\r\nb" has 6 characters, but reads
    // as 4. The replacement works on a copy because replace changes its string in place.
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Puts text into the named control, as the window holds it once typed or loaded.
QWidget& holding(WindowDriver& driver, const QString& control, const QString& text) {
    // Sets the text directly and not by key events, so it also works on a control that is not
    // shown. A name other than Edit1 or Memo1 means Memo2.
    if (control == QLatin1String("Edit1")) {
        driver.Edit1()->setText(text);
        return *driver.Edit1();
    }
    QPlainTextEdit& box = control == QLatin1String("Memo1") ? *driver.Memo1() : *driver.Memo2();
    box.setPlainText(text);
    return box;
}

} // namespace

// What a screen reader reads of the entry field and the two text boxes: every
// query at every offset answers, within a time limit, with a part of the text
// that fits the other answers.
class AccessibleTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt 6.4's own interface never answers these: the word or sentence at the
    // very end of the field's text.
    void entryFieldAnswersAtTheEndOfItsText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("boundary");
        QTest::addColumn<Item>("expected");
        const auto row = [](const char* text, Boundary boundary, Item expected) {
            QTest::addRow("%s by %s", text, nameOf(boundary))
                << QString::fromUtf8(text) << int(boundary) << expected;
        };
        row("ab", QAccessible::WordBoundary, {0, 2, QStringLiteral("ab")});
        row("ab", QAccessible::SentenceBoundary, {0, 2, QStringLiteral("ab")});
        // The queried offset is the length of the text, here 4, one past the last character. The
        // answer is still the last word, from 3 to 4.
        row("ab c", QAccessible::WordBoundary, {3, 4, QStringLiteral("c")});
        row("reg.txt", QAccessible::WordBoundary, {4, 7, QStringLiteral("txt")});
        row("nosuch/r", QAccessible::WordBoundary, {7, 8, QStringLiteral("r")});
        row("nosuch/r", QAccessible::SentenceBoundary, {0, 8, QStringLiteral("nosuch/r")});
        row("a.b", QAccessible::WordBoundary, {2, 3, QStringLiteral("b")});
        row("ab.", QAccessible::WordBoundary, {2, 3, QStringLiteral(".")});
        // No character lies at the end, so the character query gives an empty item placed there,
        // while the word and line queries give the last item.
        row("ab", QAccessible::CharBoundary, {2, 2, QString()});
        row("ab", QAccessible::LineBoundary, {0, 2, QStringLiteral("ab")});
    }

    void entryFieldAnswersAtTheEndOfItsText() {
        QFETCH(QString, text);
        QFETCH(int, boundary);
        QFETCH(Item, expected);
        WindowDriver driver;
        driver.click(driver.Button2()); // File: the field is shown
        // Typing leaves the caret behind the last character, and the query at -2 below depends on
        // that.
        driver.type(text);
        QueryTimeLimit limit(perQuery);
        const TextQueries field(*driver.Edit1(), limit);
        QCOMPARE(field.at(Boundary(boundary), int(text.size())), expected);
        QCOMPARE(field.at(Boundary(boundary), -1), expected); // -1 is the end
        QCOMPARE(field.at(Boundary(boundary), -2), expected); // -2 is the caret, at the end
    }

    // Every query, at every offset from before the start to past the end, in
    // every control: it answers, and its answer is a part of the text that
    // fits the items around it.
    void everyQueryFitsTheText_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        const QStringList oneLine{
            QString(),
            QStringLiteral("ab"),
            QStringLiteral("ab c"),
            QStringLiteral("reg.txt"),
            QStringLiteral("nosuch/r"),
            QStringLiteral("a.b"),
            QStringLiteral("ab."),
            QStringLiteral("  two  spaces  "),
            QStringLiteral("First one. Second one! Third?"),
            QStringLiteral("/home/user/toys 2024.txt"),
            QString::fromUtf16(u"a\U0001F600b"),  // a surrogate pair
            QString::fromUtf16(u"e\u0301x"),      // a combining mark
            QString::fromUtf16(u"\xDC80z\xDCFF"), // bytes that are not UTF-8
        };
        // The box turns each CR LF into one break. The texts cover an empty line in the middle, a
        // text that is only a break, and a final break that leaves an empty last line.
        const QStringList lines{
            QStringLiteral("Preschool-1: kukly \r\nPreschool-2: lego \r\n"),
            QStringLiteral("a\r\n\r\nb"),
            QStringLiteral("\r\n"),
            QStringLiteral("one\r\n"),
            QStringLiteral("Full toys list in all preschool \r\n kubiky konstructor kukly mashinky "
                           "lego piramidy velosiped piramidy kubiky \r\n"),
        };
        for (const QString& control :
             {QStringLiteral("Edit1"), QStringLiteral("Memo1"), QStringLiteral("Memo2")}) {
            for (const QString& text : oneLine) {
                QTest::addRow("%s \"%s\"", qPrintable(control), qPrintable(text))
                    << control << text;
            }
            // The entry field holds a single line, so the texts with breaks are for the two boxes
            // alone.
            if (control == QLatin1String("Edit1")) {
                continue;
            }
            for (const QString& text : lines) {
                // Breaks appear as "|" to keep the row name on one line: "a\r\n\r\nb" is named
                // a||b.
                QTest::addRow(
                    "%s \"%s\"", qPrintable(control),
                    qPrintable(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("|"))))
                    << control << text;
            }
        }
    }

    void everyQueryFitsTheText() {
        QFETCH(QString, control);
        QFETCH(QString, text);
        WindowDriver driver;
        driver.click(driver.Button3()); // Show: the answer box is shown
        QueryTimeLimit limit(perQuery);
        const TextQueries queries(holding(driver, control, text), limit);
        const QString read = asRead(text);
        // Lengths and offsets count UTF-16 units, as QString does, so "a", a surrogate pair and
        // "b" make 4.
        const int length = int(read.size());
        QCOMPARE(queries.length(), length);
        QCOMPARE(queries.whole(), read);

        for (const Boundary boundary : everyBoundary) {
            const auto at = [&](int offset) {
                return queries.at(boundary, offset);
            };
            // At either edge the neighbour is an empty item at that edge, not the (-1, -1) given
            // for offsets outside the text.
            const Item nothingBefore{0, 0, QString()};
            const Item nothingAfter{length, length, QString()};
            for (int offset = 0; offset <= length; ++offset) {
                const Item item = at(offset);
                // A part of the text, where the text has it.
                QVERIFY2(0 <= item.start && item.start <= item.end && item.end <= length,
                         describe(item).constData());
                // The text must match its own bounds, so an answer with the right words but
                // shifted offsets fails as well.
                QCOMPARE(item.text, read.mid(item.start, item.end - item.start));
                if (offset < length) {
                    // Every offset inside the text lies in an item of every kind.
                    QVERIFY2(item.start <= offset && offset < item.end, describe(item).constData());
                } else if (boundary == QAccessible::CharBoundary || read.endsWith(u'\n') ||
                           length == 0) {
                    // The end lies in no character, nor in anything of an empty last line.
                    QCOMPARE(item, (Item{length, length, QString()}));
                } else {
                    // ...but in the last word, sentence, line or paragraph.
                    QCOMPARE(item.end, length);
                    QVERIFY2(item.start < length, describe(item).constData());
                }
                // Items follow one another without gap or overlap.
                const Item before = queries.item(Side::Before, boundary, offset);
                const Item after = queries.item(Side::After, boundary, offset);
                // After the checks above an item can be empty only at the end of the text. For
                // "ab" by character at offset 2 the item is (2, 2, ""), and the one before it is
                // the item at offset 1, (1, 2, "b").
                if (item.start == item.end) {
                    QCOMPARE(before, offset > 0 ? at(offset - 1) : nothingBefore);
                    QCOMPARE(after, nothingAfter);
                } else {
                    // The neighbours are looked up from the item's own bounds. In "ab c" by word
                    // at offset 3 the item is (3, 4, "c"); the one before it must equal the item
                    // at 2, (2, 3, " "), and the one after it is the empty item at 4.
                    QCOMPARE(before, item.start > 0 ? at(item.start - 1) : nothingBefore);
                    QCOMPARE(after, item.end < length ? at(item.end) : nothingAfter);
                }
            }
            // Offsets the text does not have give nothing; -1 is the end.
            for (const int outside : {-3, -100, length + 1, length + 7}) {
                for (const Side side : {Side::Before, Side::At, Side::After}) {
                    QCOMPARE(queries.item(side, boundary, outside), (Item{-1, -1, QString()}));
                }
            }
            for (const Side side : {Side::Before, Side::At, Side::After}) {
                QCOMPARE(queries.item(side, boundary, -1), queries.item(side, boundary, length));
            }
        }
    }

    // Lines are the lines the box shows, as its own caret moves over them, and
    // paragraphs its blocks; a line and a paragraph end with their break.
    void boxLinesAreTheShownLines_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("Memo1") << QStringLiteral("Memo1");
        QTest::newRow("Memo2") << QStringLiteral("Memo2");
    }

    void boxLinesAreTheShownLines() {
        QFETCH(QString, control);
        WindowDriver driver;
        // Each box has its own way to be shown. The test needs a visible box, since where a long
        // line wraps depends on its real width.
        if (control == QLatin1String("Memo1")) {
            driver.click(driver.Button1()); // toy selection shows the register
            driver.type(QStringLiteral("1"));
            driver.enter();
        } else {
            driver.click(driver.Button3());
        }
        QueryTimeLimit limit(perQuery);
        // Written with "\n" and not CR LF, so that indexes into this string are also offsets in
        // the box. It replaces whatever the steps above left there.
        const QString text = QStringLiteral(
            "Full toys list in all preschool \n kubiky konstructor kukly mashinky lego piramidy "
            "velosiped kubiky konstructor kukly mashinky \n\nlast");
        auto& box = static_cast<QPlainTextEdit&>(holding(driver, control, text));
        QVERIFY(box.isVisible());
        settle(); // shown: laid out as painted
        const TextQueries queries(box, limit);
        QTextDocument& document = *box.document();
        int wrappedLines = 0;
        for (int offset = 0; offset <= queries.length(); ++offset) {
            QTextCursor cursor(&document);
            cursor.setPosition(offset);
            // Taken before the cursor moves, so it is the block of the queried offset.
            const QTextBlock block = cursor.block();
            const Item line = queries.at(QAccessible::LineBoundary, offset);
            // StartOfLine goes to the start of the line as laid out, not of the block, and so
            // gives the expected start even within a wrapped paragraph.
            cursor.movePosition(QTextCursor::StartOfLine);
            QCOMPARE(line.start, cursor.position());
            const Item paragraph = queries.at(QAccessible::ParagraphBoundary, offset);
            QCOMPARE(paragraph.start, block.position());
            // A block's length counts its separator, which belongs to the paragraph. The last
            // block has no break in the text, so one is taken off: "last" has length 5 but ends 4
            // past its start.
            QCOMPARE(paragraph.end,
                     block.position() + block.length() - (block.next().isValid() ? 0 : 1));
            // Counts each line start that lies inside a block, which only wrapping can produce.
            // Without such a line the comparisons above would not tell lines from paragraphs.
            if (line.start > block.position() && line.start == offset) {
                ++wrappedLines;
            }
        }
        // The long line is shown on more than one line.
        QVERIFY(wrappedLines > 0);
        QCOMPARE(queries.at(QAccessible::LineBoundary, 0).text,
                 QStringLiteral("Full toys list in all preschool \n"));
        QCOMPARE(queries.at(QAccessible::LineBoundary, int(text.size())).text,
                 QStringLiteral("last"));
        // One past the first of the two breaks is the empty line, and its whole content is its own
        // break.
        QCOMPARE(queries.at(QAccessible::LineBoundary, int(text.indexOf(u"\n\n")) + 1).text,
                 QStringLiteral("\n"));
    }

    // The characters, words and sentences a screen reader moves over.
    void itemsAreGraphemesWordsAndSentences_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("boundary");
        QTest::addColumn<QStringList>("items");
        const auto row = [](const char* name, const QString& text, Boundary boundary,
                            const QStringList& items) {
            QTest::addRow("%s by %s", name, nameOf(boundary)) << text << int(boundary) << items;
        };
        row("ab c", QStringLiteral("ab c"), QAccessible::WordBoundary,
            {QStringLiteral("ab"), QStringLiteral(" "), QStringLiteral("c")});
        row("path", QStringLiteral("nosuch/r.txt"), QAccessible::WordBoundary,
            {QStringLiteral("nosuch"), QStringLiteral("/"), QStringLiteral("r"),
             QStringLiteral("."), QStringLiteral("txt")});
        // Punctuation and spaces are items of their own, so the items joined together give back
        // the whole text.
        row("record", QStringLiteral("Preschool-12: kukly lego "), QAccessible::WordBoundary,
            {QStringLiteral("Preschool"), QStringLiteral("-"), QStringLiteral("12"),
             QStringLiteral(":"), QStringLiteral(" "), QStringLiteral("kukly"), QStringLiteral(" "),
             QStringLiteral("lego"), QStringLiteral(" ")});
        // A sentence keeps the space that follows it, which leaves no gap before the next one.
        row("sentences", QStringLiteral("One. Two! Three"), QAccessible::SentenceBoundary,
            {QStringLiteral("One. "), QStringLiteral("Two! "), QStringLiteral("Three")});
        row("surrogate pair", QString::fromUtf16(u"a\U0001F600b"), QAccessible::CharBoundary,
            {QStringLiteral("a"), QString::fromUtf16(u"\U0001F600"), QStringLiteral("b")});
        row("combining mark", QString::fromUtf16(u"e\u0301x"), QAccessible::CharBoundary,
            {QString::fromUtf16(u"e\u0301"), QStringLiteral("x")});
        // A surrogate without its partner counts as one character and is not joined to the "z"
        // behind it.
        row("lone surrogates", QString::fromUtf16(u"\xDC80z"), QAccessible::CharBoundary,
            {QString::fromUtf16(u"\xDC80"), QStringLiteral("z")});
    }

    void itemsAreGraphemesWordsAndSentences() {
        QFETCH(QString, text);
        QFETCH(int, boundary);
        QFETCH(QStringList, items);
        WindowDriver driver;
        driver.click(driver.Button3());
        QueryTimeLimit limit(perQuery);
        for (const QString& control : {QStringLiteral("Edit1"), QStringLiteral("Memo2")}) {
            const TextQueries queries(holding(driver, control, text), limit);
            QStringList found;
            // Each step goes on from the end of the item just read, so an overlap or a gap shows
            // up as a wrong list. The walk moves forward only if every item ends past the offset
            // it was asked for.
            for (int offset = 0; offset < queries.length();) {
                const Item item = queries.at(Boundary(boundary), offset);
                found << item.text;
                offset = item.end;
            }
            QCOMPARE(found, items);
        }
    }

    // A word starts wherever the control's own caret stops when moved by words
    // (Ctrl+Left), so the word a screen reader reads there is the whole word.
    void wordsStartWhereTheCaretStopsByWord_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("Edit1") << QStringLiteral("Edit1");
        QTest::newRow("Memo2") << QStringLiteral("Memo2");
    }

    void wordsStartWhereTheCaretStopsByWord() {
        QFETCH(QString, control);
        WindowDriver driver;
        // The control has to be shown to take the focus and the key presses below, and each of the
        // two is shown by another button.
        driver.click(control == QLatin1String("Edit1") ? driver.Button2() : driver.Button3());
        QueryTimeLimit limit(perQuery);
        const QString text = QStringLiteral("/home/user/reg.txt  Preschool-12: kukly a.b, c");
        QWidget& shown = holding(driver, control, text);
        shown.setFocus();
        const TextQueries queries(shown, limit);
        // The walk begins at the very end, and the check below makes sure that the key press
        // reached the control.
        QTest::keyClick(&shown, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(queries.interface().cursorPosition(), int(text.size()));
        int stops = 0;
        // Goes back one Ctrl+Left at a time until the caret is at 0. Each stop must be the exact
        // start of a word that is not blank, so a stop inside a word or on a space fails.
        while (queries.interface().cursorPosition() > 0) {
            QTest::keyClick(&shown, Qt::Key_Left, Qt::ControlModifier);
            const int caret = queries.interface().cursorPosition();
            const Item word = queries.at(QAccessible::WordBoundary, caret);
            QCOMPARE(word.start, caret);
            QVERIFY2(!word.text.trimmed().isEmpty(), describe(word).constData());
            ++stops;
        }
        // Keeps the test from passing on almost nothing: a caret that jumped straight to the start
        // would make one stop only.
        QVERIFY(stops > 5);
    }

    // Orca builds what it speaks of a field from its attribute runs: one run
    // over the whole text, so the last character is read too.
    void attributesRunOverTheWholeText() {
        WindowDriver driver;
        driver.click(driver.Button2());
        QueryTimeLimit limit(perQuery);
        holding(driver, QStringLiteral("Memo2"), QStringLiteral("a\nbc"));
        driver.type(QStringLiteral("nosuch/r.txt"));
        for (QWidget* control :
             {static_cast<QWidget*>(driver.Edit1()), static_cast<QWidget*>(driver.Memo2())}) {
            const TextQueries queries(*control, limit);
            for (int offset = 0; offset <= queries.length(); ++offset) {
                // Preset to values that differ from the expected 0 and length, so a call that
                // writes nothing fails. The check past the end below presets 0 for the same
                // reason, as it expects -1.
                int start = -1;
                int end = -1;
                queries.interface().attributes(offset, &start, &end);
                QCOMPARE(start, 0);
                QCOMPARE(end, queries.length());
            }
            int start = 0;
            int end = 0;
            queries.interface().attributes(queries.length() + 1, &start, &end);
            QCOMPARE(start, -1);
            QCOMPARE(end, -1);
        }
    }

    // A screen reader's edit goes through the control's own editing: one step
    // that Ctrl+Z takes back; a control that is not shown takes none.
    void screenReaderEditsOnlyWhatIsShown() {
        WindowDriver driver;
        driver.click(driver.Button1());
        driver.type(QStringLiteral("12"));
        driver.enter(); // toy selection: the register is shown
        QAccessibleEditableTextInterface* const records =
            QAccessible::queryAccessibleInterface(driver.Memo1())->editableTextInterface();
        QAccessibleEditableTextInterface* const answers =
            QAccessible::queryAccessibleInterface(driver.Memo2())->editableTextInterface();
        QAccessibleEditableTextInterface* const field =
            QAccessible::queryAccessibleInterface(driver.Edit1())->editableTextInterface();
        QVERIFY(records != nullptr && answers != nullptr && field != nullptr);

        // At this step only the register takes edits. The two inserts must leave the results empty
        // and the field at the typed "12".
        answers->insertText(0, QStringLiteral("unseen"));
        field->insertText(0, QStringLiteral("unseen"));
        QCOMPARE(driver.results(), QString());
        QCOMPARE(driver.Edit1()->text(), QStringLiteral("12"));

        // "Preschool-12:" has 13 characters, so the text goes in between the colon and the break.
        // The U+2028 in it must become an ordinary line break, because records() turns only
        // paragraph separators into CR LF.
        records->insertText(13, QString::fromUtf16(u" kukly\u2028x"));
        QCOMPARE(driver.records(), QStringLiteral("Preschool-12: kukly\r\nx\r\n"));
        // Both bounds lie outside the text and are cut to it, so the whole register is replaced.
        records->replaceText(-5, 1000, QStringLiteral("whole"));
        QCOMPARE(driver.records(), QStringLiteral("whole"));
        // One undo must bring back the full text from before the replacement, and the next one
        // takes back the insertion, break included. An edit made in several steps would stop at a
        // state in between.
        driver.Memo1()->undo();
        QCOMPARE(driver.records(), QStringLiteral("Preschool-12: kukly\r\nx\r\n"));
        driver.Memo1()->undo();
        QCOMPARE(driver.records(), QStringLiteral("Preschool-12:\r\n"));
    }

    // Queries about places and selections answer at any offset too.
    void placeAndSelectionQueriesAnswerAnywhere() {
        WindowDriver driver;
        driver.click(driver.Button3());
        QueryTimeLimit limit(perQuery);
        holding(driver, QStringLiteral("Memo2"), QStringLiteral("ab\ncd"));
        for (QWidget* control :
             {static_cast<QWidget*>(driver.Edit1()), static_cast<QWidget*>(driver.Memo2())}) {
            const TextQueries queries(*control, limit);
            QAccessibleTextInterface& text = queries.interface();
            for (const int offset : {-100, -2, -1, 0, 1, 2, 3, 4, 5, 6, 1000}) {
                const QByteArray what = "place at " + QByteArray::number(offset);
                // Nothing has been typed, so the entry field is empty and no offset is inside it.
                // In the box, which holds 5 characters, 0 to 4 are inside.
                const bool inside = offset >= 0 && offset < queries.length();
                const QRect rect = limit.run(what, [&] { return text.characterRect(offset); });
                QCOMPARE(rect.isValid(), inside && control->isVisible());
                // Lower offsets are skipped because the end bound may then carry a special
                // meaning: for -2 it would be -1, which stands for the end of the text, as the
                // last check of this test shows.
                if (offset >= -1) {
                    QCOMPARE(text.text(offset, offset + 1),
                             inside ? queries.whole().mid(offset, 1) : QString());
                }
                int start = 0;
                int end = 0;
                // The first argument is the number of a selection, not a place. None exists at
                // this point in any round, as the round before removed its own, so each number
                // gives 0, 0.
                text.selection(offset, &start, &end);
                QCOMPARE(start, 0);
                QCOMPARE(end, 0);
                // The range may lie partly or wholly outside the text. The test asks only that the
                // stored selection is in order and within bounds, not which part was chosen.
                text.setSelection(0, offset, offset + 2);
                text.selection(0, &start, &end);
                QVERIFY(0 <= start && start <= end && end <= queries.length());
                text.removeSelection(0);
                QCOMPARE(text.selectionCount(), 0);
                text.setCursorPosition(offset);
                QVERIFY(0 <= text.cursorPosition() && text.cursorPosition() <= queries.length());
            }
            const QRect shown = control->rect();
            for (const QPoint point : {shown.center(), shown.topLeft(), QPoint(-50, -50)}) {
                // offsetAtPoint takes screen coordinates, hence the mapping. The point at (-50,
                // -50) lies outside the control, and -1 is accepted as an answer.
                const int offset = text.offsetAtPoint(control->mapToGlobal(point));
                QVERIFY(-1 <= offset && offset <= queries.length());
            }
            // A start behind the end gives an empty text and is not swapped, while a negative
            // start counts as 0 and an end of -1 as the end of the text.
            QCOMPARE(text.text(3, 1), QString());
            QCOMPARE(text.text(-4, -1), queries.whole());
        }
    }
};

// The test class is declared in this .cpp file, so the moc code for its Q_OBJECT has to be
// included after it, as below.
QTEST_MAIN(AccessibleTextTest)
#include "tst_accessible_text.moc"
