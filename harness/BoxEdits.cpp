#include "harness/BoxEdits.hpp"

#include "harness/BoxNotation.hpp"
#include "harness/WalkedAnswers.hpp"
#include "registry/FixedLists.hpp"
#include "registry/RecordEntry.hpp"
#include "registry/ToyQueries.hpp"
#include "window/recordbox/RecordBoxFill.hpp"
#include "window/recordbox/RecordBoxIndex.hpp"
#include "window/recordbox/RecordBoxLines.hpp"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <array>

namespace harness {

void fillAsALoad(QPlainTextEdit& box, QStringView text, QWidget& window,
                 const std::function<bool()>& stopRequested) {
    StepProgress progress(window, QStringLiteral("Loading the register..."));
    fillRecordBox(box, text, progress, stopRequested);
}

namespace {

// Pieces of text the edits are made of: whole toys, toys in halves, the
// parts of a record line, every kind of line break the box takes, and a
// break that stays inside a line (U+2028).
const std::array<QStringView, 24> pieces{
    u"kubiky",    u"konstructor", u"kukly", u"mashinky", u"lego", u"piramidy",
    u"velosiped", u"ku",          u"kly",   u"le",       u"go",   u"velo",
    u"siped",     u"Preschool-",  u"1",     u"2",        u":",    u" ",
    u"\n",        u"\r\n",        u"\r",    u"\u2029",   u"x",    u"\u2028",
};

// Numbers a record is opened by: new ones, ones already written, pieces of
// them, and ones with colons, whose headers other headers begin like.
const std::array<QStringView, 9> numbers{u"1",         u"2",   u"12", u"", u"lego",
                                         u"Preschool", u"1:2", u"2:", u"x"};

QString textOf(ByteSource& source, int maxPieces) {
    QString text;
    const int count = 1 + source.below(maxPieces);
    for (int piece = 0; piece < count; ++piece) {
        text += pieces[static_cast<std::size_t>(source.below(int(pieces.size())))];
    }
    return text;
}

// Lines as a load gives them to the box, U+2029 after each.
QString registerOf(ByteSource& source) {
    QString text;
    const int lines = source.below(6);
    for (int line = 0; line < lines; ++line) {
        text += textOf(source, 6).remove(u'\n').remove(u'\r').remove(QChar::ParagraphSeparator);
        text += QChar::ParagraphSeparator;
    }
    if (source.below(2) == 0) {
        text += QStringLiteral("kukly"); // a last line without a break
    }
    return text;
}

int positionIn(const QTextDocument& document, ByteSource& source) {
    // characterCount() counts the break after the last block, where no cursor goes.
    return source.below(document.characterCount());
}

void sendKey(QPlainTextEdit& box, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&box, &release);
}

void typeText(QPlainTextEdit& box, QStringView text) {
    for (const QChar character : text) {
        if (character == u'\n' || character == u'\r' || character == QChar::ParagraphSeparator) {
            sendKey(box, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        } else {
            sendKey(box, Qt::Key_unknown, Qt::NoModifier, QString(character));
        }
    }
}

void placeCaret(QPlainTextEdit& box, int position, int anchor = -1) {
    QTextCursor caret(box.document());
    caret.setPosition(anchor < 0 ? position : anchor);
    if (anchor >= 0) {
        caret.setPosition(position, QTextCursor::KeepAnchor);
    }
    box.setTextCursor(caret);
}

QString programStep(QPlainTextEdit& box, RecordBoxIndex& toys, ByteSource& source) {
    RecordBoxLines records(box, toys);
    switch (source.below(3)) {
    case 0:
        registry::startRecord(records);
        return QStringLiteral("Add");
    case 1: {
        const QStringView number =
            numbers[static_cast<std::size_t>(source.below(int(numbers.size())))];
        registry::openRecord(records, number);
        return QStringLiteral("number %1 entered").arg(number);
    }
    default: {
        const QStringView toy = registry::ToyNames[static_cast<std::size_t>(
            source.below(int(registry::ToyNames.size())))];
        registry::appendToy(records, toy);
        return QStringLiteral("toy '%1' picked").arg(toy);
    }
    }
}

} // namespace

int ByteSource::below(int bound) {
    if (bound <= 256) {
        return byte() % bound;
    }
    const int wide = byte() << 8 | byte();
    return wide % bound;
}

QString applyEdit(QPlainTextEdit& box, RecordBoxIndex& toys, QWidget& window, ByteSource& source) {
    const auto kind = static_cast<Kind>(source.below(int(Kind::kindCount)));
    return applyEdit(kind, box, toys, window, source);
}

QString applyEdit(Kind kind, QPlainTextEdit& box, RecordBoxIndex& toys, QWidget& window,
                  ByteSource& source) {
    QTextDocument& document = *box.document();
    switch (kind) {
    case Kind::Insert: {
        QTextCursor cursor(&document);
        cursor.setPosition(positionIn(document, source));
        const QString text = textOf(source, 8);
        cursor.insertText(text);
        return QStringLiteral("inserted at %1: %2").arg(cursor.position() - text.size()).arg(text);
    }
    case Kind::Delete: {
        const int from = positionIn(document, source);
        const int to = positionIn(document, source);
        QTextCursor cursor(&document);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return QStringLiteral("deleted %1 to %2").arg(from).arg(to);
    }
    case Kind::Type: {
        placeCaret(box, positionIn(document, source));
        QString typed;
        const int keys = 1 + source.below(6);
        for (int key = 0; key < keys; ++key) {
            switch (source.below(4)) {
            case 0:
                sendKey(box, Qt::Key_Backspace, Qt::NoModifier, QString());
                typed += QStringLiteral("<bs>");
                break;
            case 1:
                sendKey(box, Qt::Key_Delete, Qt::NoModifier, QString());
                typed += QStringLiteral("<del>");
                break;
            default: {
                const QString text = textOf(source, 1);
                typeText(box, text);
                typed += text;
                break;
            }
            }
        }
        return QStringLiteral("typed %1").arg(typed);
    }
    case Kind::TypeOver: {
        const int from = positionIn(document, source);
        const int to = positionIn(document, source);
        placeCaret(box, to, from);
        const QString text = textOf(source, 2);
        typeText(box, text);
        return QStringLiteral("typed over %1 to %2: %3").arg(from).arg(to).arg(text);
    }
    case Kind::Paste:
    case Kind::PasteMany: {
        placeCaret(box, positionIn(document, source));
        QString text = textOf(source, 12);
        if (kind == Kind::PasteMany) {
            // More lines than half the box holds, so that the paste is read as a
            // whole; a box grown large is pasted over whole instead, so that it
            // does not go on growing.
            const int blocks = document.blockCount();
            if (blocks > 2000) {
                placeCaret(box, document.characterCount() - 1, 0);
            }
            const int lines = (blocks > 2000 ? 0 : blocks / 2) + 65 + source.below(64);
            text = (text + QStringLiteral("\n")).repeated(lines);
        }
        QGuiApplication::clipboard()->setText(text);
        box.paste();
        return QStringLiteral("pasted %1 units").arg(text.size());
    }
    case Kind::ProgramStep:
        return programStep(box, toys, source);
    case Kind::Undo:
        if (source.below(2) == 0) {
            sendKey(box, Qt::Key_Z, Qt::ControlModifier, QString());
        } else {
            box.undo();
        }
        return QStringLiteral("undo");
    case Kind::Redo:
        if (source.below(2) == 0) {
            sendKey(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString());
        } else {
            box.redo();
        }
        return QStringLiteral("redo");
    case Kind::Load: {
        const QString text = registerOf(source);
        switch (source.below(3)) {
        case 0:
            // As the window loads a file: the index reads the lines from the text.
            fillAsALoad(box, text, window);
            toys.readFrom(text);
            break;
        case 1:
            fillAsALoad(box, text, window);
            break;
        default:
            box.setPlainText(text);
            break;
        }
        return QStringLiteral("loaded %1").arg(text);
    }
    case Kind::ClearAll:
        box.clear();
        return QStringLiteral("cleared");
    case Kind::kindCount:
        break;
    }
    return QStringLiteral("nothing");
}

QString keptDiffers(QPlainTextEdit& box, RecordBoxIndex& index) {
    const registry::ToyPresence presence = index.presence();
    const harness::InMemoryLines lines = harness::copiedLines(*box.document());
    for (qsizetype s = 1; s <= 3; ++s) {
        const auto kept = registry::askQuery(s, presence);
        const registry::QueryAnswer walked = harness::walkedAnswer(s, lines);
        if (kept->answer != walked.answer) {
            return QStringLiteral("question %1: kept '%2', walk '%3'")
                .arg(s)
                .arg(kept->answer, walked.answer);
        }
    }
    const RecordBoxLines indexed(box, index);
    for (const QStringView number : numbers) {
        const QString header = registry::recordHeader(number);
        const qsizetype kept = indexed.findLastStartingWith(header);
        const qsizetype walked = lines.findLastStartingWith(header);
        if (kept != walked) {
            return QStringLiteral("record %1: kept line %2, walk line %3")
                .arg(number)
                .arg(kept)
                .arg(walked);
        }
    }
    return {};
}

} // namespace harness
