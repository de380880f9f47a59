#pragma once

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// What a screen reader asks of a text control: the character, word, sentence,
// line or paragraph before, at or after an offset. Qt 6.4 workaround (no
// report: with Orca 43, QAccessibleTextInterface::textAtOffset with a word or
// sentence boundary looped for ever at the end of a text): this answer is
// found from the paragraph that holds the offset alone, so it comes at every
// offset in time proportional to that paragraph, however long the whole text
// is.
namespace accessible_text {

// The most characters a query gives of a stretch of text (the whole text,
// say) at once; a screen reader reads on from where the piece ended.
inline constexpr int longestPiece = 1 << 16;

// A stretch of the text, from start up to (not including) end.
struct Range {
    int start = 0;
    int end = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

// One paragraph of a text: its first character's offset in the whole text,
// its characters, ending in its break ("\n") unless it is the last one, and
// the lines it is shown on (relative to start, covering it), when asked for.
struct Paragraph {
    int start = 0;
    QString text;
    std::vector<Range> lines;
};

// A text seen as paragraphs. Every paragraph but the last ends in a break, so
// the last one is empty when the text ends in a break.
class Paragraphs {
public:
    Paragraphs() = default;
    Paragraphs(const Paragraphs&) = delete;
    Paragraphs& operator=(const Paragraphs&) = delete;
    virtual ~Paragraphs() = default;

    [[nodiscard]] virtual int length() const = 0;
    // The paragraph holding offset, 0 <= offset <= length(); the end of the text is in the last.
    [[nodiscard]] virtual Paragraph paragraphAt(int offset, bool withLines) const = 0;
    // The text from start to end, 0 <= start <= end <= length(), breaks as "\n".
    [[nodiscard]] virtual QString text(Range range) const = 0;
};

// A one-line text held whole: one paragraph, shown on one line.
class SingleLine final : public Paragraphs {
public:
    explicit SingleLine(QString text)
        : text_(std::move(text)) {}

    [[nodiscard]] int length() const override { return int(text_.size()); }
    [[nodiscard]] Paragraph paragraphAt(int offset, bool withLines) const override;
    [[nodiscard]] QString text(Range range) const override;

private:
    QString text_;
};

enum class Side { Before, At, After };

// The item of the given kind before, at or after offset: a grapheme, a word
// or the stretch between two words, a sentence, a shown line or a paragraph;
// a line and a paragraph include their break. The end of the text lies in
// its last word, sentence, line and paragraph, but in no character. Where no
// item holds the offset or none lies on that side, the range is empty: at the
// offset, or at the start or end of the text. An offset outside 0 to length()
// gives nothing.
[[nodiscard]] std::optional<Range> itemRange(const Paragraphs& text, int offset,
                                             QAccessible::TextBoundaryType boundary, Side side);

// The text interface's textBeforeOffset/textAtOffset/textAfterOffset over a
// text and its caret: offset -1 is the end of the text, -2 the caret. An
// offset with no answer gives an empty text and offsets of -1. The whole text
// (no boundary) is given as its first longestPiece characters.
QString itemText(const Paragraphs& text, int caret, int offset,
                 QAccessible::TextBoundaryType boundary, Side side, int* startOffset,
                 int* endOffset);

// The part of the text interface that both text controls share: the
// character, word, sentence, line and paragraph queries, answered from the
// control's paragraphs and caret.
class TextItemQueries : public QAccessibleTextInterface {
public:
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;

protected:
    [[nodiscard]] virtual std::unique_ptr<Paragraphs> paragraphs() const = 0;
};

// Offsets that a screen reader passes in, brought into 0 to length.
[[nodiscard]] Range clampedRange(int start, int end, int length);

// The same, and at most longestPiece characters from the start.
[[nodiscard]] Range clampedPiece(int start, int end, int length);

} // namespace accessible_text
