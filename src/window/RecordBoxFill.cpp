#include "RecordBoxFill.hpp"

#include "LinearWrapLayout.hpp"
#include "StepGuard.hpp"
#include "TextReplacementNotice.hpp"
#include "registry/MemoryFit.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <limits>
#include <memory>
#include <utility>

namespace {

constexpr int progressSteps = 1000;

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

// How long the window system is waited for, at most, to show or take away
// the progress dialog before the fill goes on.
constexpr std::chrono::milliseconds windowSystemWait{2000};

// Lets events through until done() holds or the wait is over.
void processEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    // Wakes the wait for events, should none come.
    QTimer wake;
    wake.start(5);
    while (!done() && clock.elapsed() < windowSystemWait.count()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Shows the progress whole from its first frame: laid out, then painted as
// soon as the window system has put it on screen, before the next piece.
void showProgress(QProgressDialog& progress) {
    progress.ensurePolished();
    progress.adjustSize();
    progress.show();
    // Escape reaches it, as it would a modal dialog.
    progress.activateWindow();
    processEventsUntil([&progress] {
        const QWindow* const shown = progress.windowHandle();
        return shown == nullptr || shown->isExposed();
    });
    progress.repaint();
}

// Hides the progress; the keyboard it had goes back to the window first, while
// the dialog still shows, so that keys typed on reach the window rather than
// no window at all: a dialog taken away with the keyboard leaves it nowhere
// until the window manager gives it to another window, and the keys typed
// meanwhile are lost. The work after it waits until the dialog is off the
// screen, so that its frame is never left there with nothing in it while the
// program is busy.
void hideProgress(QProgressDialog& progress, QWidget& window) {
    if (progress.isActiveWindow()) {
        window.activateWindow();
        processEventsUntil([&window] { return window.isActiveWindow(); });
    }
    progress.hide();
    processEventsUntil([&progress] {
        const QWindow* const shown = progress.windowHandle();
        return shown == nullptr || !shown->isExposed();
    });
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

void fillRecordBox(QPlainTextEdit& box, QStringView rawText, QWidget& window,
                   const std::function<bool()>& stopRequested) {
    // A screen reader is told once, after the fill, not sent the text as it goes in.
    TextReplacementNotice notice(box);
    if (rawText.size() <= recordBoxFillInOnePiece) {
        box.setPlainText(rawText.toString());
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // The box is hidden in File mode, so the new document is laid out only as it
    // fills, a piece at a time, and shown once it is whole.
    KeptRegister kept(box);
    QTextDocument& document = *newDocumentLike(*box.document(), box);
    kept.replacedBy(document);

    QProgressDialog progress(QStringLiteral("Loading the register..."), QStringLiteral("Cancel"), 0,
                             progressSteps, &window);
    progress.setWindowTitle(QStringLiteral("Preschool"));
    // Not modal: Qt would then drop a close of the window; the caller holds the window off.
    progress.setWindowModality(Qt::NonModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // Shown here after the delay, not when Qt guesses the fill will be long.
    progress.setMinimumDuration(std::numeric_limits<int>::max());
    // Cancel stays on screen until the keyboard is back with the window:
    // QProgressDialog::cancel would take it away at once.
    QObject::disconnect(&progress, &QProgressDialog::canceled, &progress, nullptr);
    bool canceled = false;
    const auto cancel = [&canceled] {
        canceled = true;
    };
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, cancel);
    QObject::connect(&progress, &QDialog::rejected, &progress, cancel);

    QTextCursor cursor(&document);
    qint64 progressShownAt = 0;
    for (qsizetype start = 0; start < rawText.size();) {
        const qsizetype end = pieceEnd(rawText, start);
        cursor.insertText(rawText.sliced(start, end - start).toString());
        start = end;
        const bool showNow = start < rawText.size() && !progress.isVisible() &&
                             clock.elapsed() >= recordBoxFillProgressDelay.count();
        // The bar moves on now and then, not at every piece: a screen reader
        // asks about each move, and would be busy with them instead of
        // speaking the dialog.
        if (showNow || clock.elapsed() - progressShownAt >= recordBoxFillProgressStep.count()) {
            progress.setValue(int(start * progressSteps / rawText.size()));
            progressShownAt = clock.elapsed();
        }
        if (showNow) {
            notice.unheld([&progress] { showProgress(progress); });
        }
        // The window and the dialog repaint, and Cancel is heard.
        notice.unheld([] { QCoreApplication::processEvents(); });
        if (canceled || stopRequested()) {
            notice.unheld([&progress, &window] { hideProgress(progress, window); });
            throw StepStopped{};
        }
    }
    // Gone before the last long step, dropping the old register, so that it is
    // never left on screen unpainted.
    notice.unheld([&progress, &window] {
        hideProgress(progress, window);
        QCoreApplication::processEvents();
    });
    document.setUndoRedoEnabled(true);
    kept.drop();
    // What the dialog covered is painted before the caller's own last steps.
    notice.unheld([&window] {
        QCoreApplication::processEvents();
        window.repaint();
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
