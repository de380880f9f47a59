#include "window/recordbox/RecordBoxFill.hpp"

#include "registry/files/MemoryFit.hpp"
#include "window/StepGuard.hpp"
#include "window/access/TextReplacementNotice.hpp"
#include "window/controls/LinearWrapLayout.hpp"

#include <QCoreApplication>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>
#include <utility>

namespace {

// Where the piece that starts at start ends: never between the two halves of
// a surrogate pair.
qsizetype pieceEnd(QStringView text, qsizetype start) {
    qsizetype end = std::min(text.size(), start + recordBoxFillPiece);
    if (end == text.size()) {
        return end;
    }
    if (text[end - 1].isHighSurrogate() && text[end].isLowSurrogate()) {
        --end;
    }
    return end;
}

// An empty document laid out and shown as the kept one was, with the
// layout that wraps long lines in linear time.
QTextDocument* newDocumentLike(const QTextDocument& kept, QPlainTextEdit& box) {
    auto* const document = new QTextDocument(&box);
    auto* const layout = new LinearWrapLayout(document);
    if (const auto* keptLayout =
            qobject_cast<const QPlainTextDocumentLayout*>(kept.documentLayout())) {
        layout->setCursorWidth(keptLayout->cursorWidth());
    }
    layout->setPaintDevice(box.viewport());
    document->setDocumentLayout(layout);
    document->setDefaultFont(kept.defaultFont());
    document->setDefaultTextOption(kept.defaultTextOption());
    document->setDocumentMargin(kept.documentMargin());
    document->setUndoRedoEnabled(false);
    return document;
}

// The box's own register, taken out of the box while a new one fills, with
// where its caret and view were; given back unless the new one is kept. A
// small one is kept as its document, undo history and all. A large one is
// kept as its text alone and its document goes before the new one fills, so
// that the box never holds two large registers at once; given back, it is
// built again, without its undo history.
class KeptRegister {
public:
    explicit KeptRegister(QPlainTextEdit& box)
        : box_(box)
        , document_(box.document())
        , caret_(box.textCursor())
        , position_(caret_.position())
        , anchor_(caret_.anchor())
        , scroll_(box.verticalScrollBar()->value()) {
        if (registry::registerMemoryCost(document_->blockCount(), document_->characterCount())
                .resident > registry::registerKeptWhole) {
            text_ = document_->toRawText();
        }
        // The box deletes a document of its own making when it is given another.
        document_->setParent(nullptr);
    }
    ~KeptRegister() {
        if (document_ != nullptr) {
            giveBack();
        } else if (!text_.isNull()) {
            giveBackText();
        }
    }
    KeptRegister(const KeptRegister&) = delete;
    KeptRegister& operator=(const KeptRegister&) = delete;

    // The box shows the new document from now on: a register kept as its
    // text lets its own document go.
    void replacedBy(QTextDocument& document) {
        box_.setDocument(&document);
        if (!text_.isNull()) {
            caret_ = QTextCursor();
            delete std::exchange(document_, nullptr);
        }
    }

    // The new document stays: the kept register goes.
    void drop() {
        delete std::exchange(document_, nullptr);
        text_ = QString();
    }

private:
    void giveBack() {
        document_->setParent(&box_);
        QTextDocument* const replaced = box_.document();
        if (replaced != document_) {
            box_.setDocument(document_);
            delete replaced;
        }
        document_ = nullptr;
        box_.setTextCursor(caret_);
        box_.verticalScrollBar()->setValue(scroll_);
    }

    // The new document goes before the old text is built again in its place.
    void giveBackText() noexcept {
        QTextDocument* const replaced = box_.document();
        QTextDocument* const document = newDocumentLike(*replaced, box_);
        box_.setDocument(document);
        delete replaced;
        QTextCursor(document).insertText(text_);
        text_ = QString();
        document->setUndoRedoEnabled(true);
        QTextCursor caret(document);
        caret.setPosition(std::min(anchor_, document->characterCount() - 1));
        caret.setPosition(std::min(position_, document->characterCount() - 1),
                          QTextCursor::KeepAnchor);
        box_.setTextCursor(caret);
        box_.verticalScrollBar()->setValue(scroll_);
    }

    QPlainTextEdit& box_;
    QTextDocument* document_;
    QTextCursor caret_;
    int position_;
    int anchor_;
    int scroll_;
    QString text_; // the register, where it is kept as its text
};

} // namespace

void fillRecordBox(QPlainTextEdit& box, QStringView rawText, StepProgress& progress,
                   const std::function<bool()>& stopRequested) {
    // A screen reader is told once, after the fill, not sent the text as it goes in.
    TextReplacementNotice notice(box);
    if (rawText.size() <= recordBoxFillInOnePiece) {
        box.setPlainText(rawText.toString());
        return;
    }
    // The box is hidden in File mode, so the new document is laid out only as it
    // fills, a piece at a time, and shown once it is whole.
    KeptRegister kept(box);
    QTextDocument& document = *newDocumentLike(*box.document(), box);
    kept.replacedBy(document);

    QTextCursor cursor(&document);
    progress.setValue(0);
    qint64 progressShownAt = progress.elapsed();
    for (qsizetype start = 0; start < rawText.size();) {
        const qsizetype end = pieceEnd(rawText, start);
        cursor.insertText(rawText.sliced(start, end - start).toString());
        start = end;
        const bool showNow = start < rawText.size() && !progress.isShown() && progress.due();
        // The bar moves on now and then, not at every piece: a screen reader
        // asks about each move, and would be busy with them instead of
        // speaking the dialog.
        if (showNow || progress.elapsed() - progressShownAt >= recordBoxFillProgressStep.count()) {
            progress.setValue(int(start * stepProgressSteps / rawText.size()));
            progressShownAt = progress.elapsed();
        }
        if (showNow) {
            notice.unheld([&progress] { progress.show(); });
        }
        // The window and the dialog repaint, and Cancel is heard.
        notice.unheld([] { QCoreApplication::processEvents(); });
        if (progress.canceled() || stopRequested()) {
            notice.unheld([&progress] { progress.hide(); });
            throw StepStopped{};
        }
    }
    // Gone before the last long step, dropping the old register, so that it is
    // never left on screen unpainted.
    notice.unheld([&progress] {
        progress.hide();
        QCoreApplication::processEvents();
    });
    document.setUndoRedoEnabled(true);
    kept.drop();
    // What the dialog covered is painted before the caller's own last steps.
    QWidget* const window = box.window();
    notice.unheld([window] {
        QCoreApplication::processEvents();
        window->repaint();
    });
}

bool documentHolds(const QTextDocument& document, QStringView rawText) {
    if (document.characterCount() - 1 != rawText.size()) {
        return false;
    }
    qsizetype start = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (rawText.sliced(start, text.size()) != text) {
            return false;
        }
        start += text.size() + 1;
    }
    return true;
}
