#include "window/access/AccessibleTextItems.hpp"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace accessible_text {

namespace {

// The items of one kind in one paragraph, found around an offset relative to
// its start: graphemes, words and sentences through a boundary finder, which
// costs time in proportion to the paragraph once and to an item after that;
// lines and the paragraph itself from a short list.
class ParagraphItems {
public:
    ParagraphItems(const Paragraph& paragraph, QAccessible::TextBoundaryType boundary)
        : length_(int(paragraph.text.size())) {
        switch (boundary) {
        case QAccessible::LineBoundary:
            listed_ = paragraph.lines;
            return;
        case QAccessible::ParagraphBoundary:
        case QAccessible::NoBoundary:
            listed_ = {Range{0, length_}};
            return;
        case QAccessible::WordBoundary:
            finder_.emplace(QTextBoundaryFinder::Word, paragraph.text);
            return;
        case QAccessible::SentenceBoundary:
            finder_.emplace(QTextBoundaryFinder::Sentence, paragraph.text);
            return;
        case QAccessible::CharBoundary:
            finder_.emplace(QTextBoundaryFinder::Grapheme, paragraph.text);
            graphemes_ = true;
            return;
        }
    }

    // The item that holds offset, if any does. The end of the paragraph (the
    // end of the text) lies in its last item, but in no grapheme; an empty
    // paragraph has one empty line and no grapheme, word or sentence.
    [[nodiscard]] std::optional<Range> holding(int offset) const {
        if (!finder_) {
            const auto item =
                std::upper_bound(listed_.begin(), listed_.end(), offset,
                                 [](int wanted, const Range& line) { return wanted < line.end; });
            if (item != listed_.end()) {
                return *item;
            }
            return last();
        }
        if (offset >= length_) {
            if (graphemes_ || length_ == 0) {
                return std::nullopt;
            }
            offset = length_ - 1;
        }
        if (offset < 0) {
            return std::nullopt;
        }
        // Every stretch between two boundaries is an item: a word, the spaces or
        // marks between two words, a sentence with its trailing spaces, a grapheme.
        finder_->setPosition(offset);
        const qsizetype start = finder_->isAtBoundary() ? offset : finder_->toPreviousBoundary();
        finder_->setPosition(offset);
        const qsizetype end = finder_->toNextBoundary();
        return Range{int(std::max<qsizetype>(start, 0)), end < 0 ? length_ : int(end)};
    }

    [[nodiscard]] std::optional<Range> first() const {
        if (!finder_) {
            return listed_.empty() ? std::nullopt : std::optional(listed_.front());
        }
        return length_ > 0 ? holding(0) : std::nullopt;
    }
    [[nodiscard]] std::optional<Range> last() const {
        if (!finder_) {
            return listed_.empty() ? std::nullopt : std::optional(listed_.back());
        }
        return length_ > 0 ? holding(length_ - 1) : std::nullopt;
    }

    [[nodiscard]] std::optional<Range> before(Range item) const {
        return item.start > 0 ? holding(item.start - 1) : std::nullopt;
    }
    [[nodiscard]] std::optional<Range> after(Range item) const {
        return item.end < length_ ? holding(item.end) : std::nullopt;
    }

private:
    int length_ = 0;
    bool graphemes_ = false;
    std::vector<Range> listed_;
    // Moved over the text by each look-up.
    mutable std::optional<QTextBoundaryFinder> finder_;
};

Range absolute(const Paragraph& paragraph, Range item) {
    return Range{paragraph.start + item.start, paragraph.start + item.end};
}

} // namespace

Paragraph SingleLine::paragraphAt(int /*offset*/, bool withLines) const {
    Paragraph paragraph{0, text_, {}};
    if (withLines) {
        paragraph.lines.push_back(Range{0, length()});
    }
    return paragraph;
}

QString SingleLine::text(Range range) const {
    return text_.mid(range.start, range.end - range.start);
}

std::optional<Range> itemRange(const Paragraphs& text, int offset,
                               QAccessible::TextBoundaryType boundary, Side side) {
    const int length = text.length();
    if (offset < 0 || offset > length) {
        return std::nullopt;
    }
    if (boundary == QAccessible::NoBoundary) {
        // The whole text is the one item, given in its first piece.
        if (side == Side::At) {
            return clampedPiece(0, length, length);
        }
        return side == Side::Before ? Range{0, 0} : Range{length, length};
    }
    const bool withLines = boundary == QAccessible::LineBoundary;
    const Paragraph paragraph = text.paragraphAt(offset, withLines);
    const ParagraphItems items(paragraph, boundary);
    const std::optional<Range> holding = items.holding(offset - paragraph.start);

    switch (side) {
    case Side::At:
        return holding ? absolute(paragraph, *holding) : Range{offset, offset};
    case Side::Before: {
        // With no item holding the offset (the end of the text), the last one is before it.
        if (const auto item = holding ? items.before(*holding) : items.last()) {
            return absolute(paragraph, *item);
        }
        // The last item of the paragraph before, which ends in its break.
        if (paragraph.start > 0) {
            const Paragraph previous = text.paragraphAt(paragraph.start - 1, withLines);
            if (const auto item = ParagraphItems(previous, boundary).last()) {
                return absolute(previous, *item);
            }
        }
        return Range{0, 0};
    }
    case Side::After: {
        if (!holding) {
            return Range{length, length};
        }
        if (const auto item = items.after(*holding)) {
            return absolute(paragraph, *item);
        }
        // The first item of the next paragraph, if there is one: it starts
        // where this one's break ends (the empty last one at the very end).
        const int nextStart = paragraph.start + int(paragraph.text.size());
        if (paragraph.text.endsWith(QLatin1Char('\n')) && nextStart <= length) {
            const Paragraph next = text.paragraphAt(nextStart, withLines);
            if (const auto item = ParagraphItems(next, boundary).first();
                item && next.start == nextStart) {
                return absolute(next, *item);
            }
        }
        return Range{length, length};
    }
    }
    return std::nullopt;
}

QString itemText(const Paragraphs& text, int caret, int offset,
                 QAccessible::TextBoundaryType boundary, Side side, int* startOffset,
                 int* endOffset) {
    if (offset == -1) {
        offset = text.length();
    } else if (offset == -2) {
        offset = caret;
    }
    const std::optional<Range> range = itemRange(text, offset, boundary, side);
    if (!range) {
        *startOffset = *endOffset = -1;
        return {};
    }
    *startOffset = range->start;
    *endOffset = range->end;
    return text.text(*range);
}

Range clampedRange(int start, int end, int length) {
    if (end < 0 || end > length) {
        end = length;
    }
    start = std::clamp(start, 0, end);
    return Range{start, end};
}

Range clampedPiece(int start, int end, int length) {
    const Range range = clampedRange(start, end, length);
    return Range{range.start, range.start + std::min(range.end - range.start, longestPiece)};
}

QString TextItemQueries::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const {
    return itemText(*paragraphs(), cursorPosition(), offset, boundaryType, Side::Before,
                    startOffset, endOffset);
}

QString TextItemQueries::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                      int* startOffset, int* endOffset) const {
    return itemText(*paragraphs(), cursorPosition(), offset, boundaryType, Side::At, startOffset,
                    endOffset);
}

QString TextItemQueries::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
    return itemText(*paragraphs(), cursorPosition(), offset, boundaryType, Side::After, startOffset,
                    endOffset);
}

} // namespace accessible_text
