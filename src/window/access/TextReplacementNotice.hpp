#pragma once

#include <QPointer>
#include <QString>

class QPlainTextEdit;

// While one lives, the text events that Qt sends a screen reader for each
// change of the box's document (every one carrying the text it inserted,
// whole, and a move of the caret, which the screen reader then asks about)
// are held back; when it ends without an exception, one text event tells
// that the box's text was replaced, carrying only the start of the old and
// the new text. A load that puts a long register in piece by piece thus
// sends a few hundred characters over the accessibility bus, not the whole
// register a piece at a time, and the screen reader stays free to speak the
// progress meanwhile. Other events, of the box and of every other control,
// pass as they come; those of the events handled in unheld() pass untouched
// (a list's model change is then not taken twice by Qt). One lives at a time.
class TextReplacementNotice {
public:
    // At most this many characters of the old and the new text are told.
    static constexpr int toldCharacters = 256;

    explicit TextReplacementNotice(QPlainTextEdit& box);
    ~TextReplacementNotice();
    TextReplacementNotice(const TextReplacementNotice&) = delete;
    TextReplacementNotice& operator=(const TextReplacementNotice&) = delete;

    // Runs step (the event loop, say) with no event held back.
    template <typename Step> void unheld(Step step) {
        const Unheld unheld(*this);
        step();
    }

private:
    class Unheld {
    public:
        explicit Unheld(const TextReplacementNotice& notice);
        ~Unheld();
        Unheld(const Unheld&) = delete;
        Unheld& operator=(const Unheld&) = delete;

    private:
        bool holding_;
    };

    void tell();

    QPointer<QPlainTextEdit> box_;
    QString oldStart_;
    int exceptionsAtStart_;
};
