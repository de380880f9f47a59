#include "window/recordbox/RecordBoxIndex.hpp"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <vector>

namespace {

// Reading one block's text costs a few searches in the document's trees, about
// three times what each block costs in one copy of the whole text; past this
// share of the blocks the whole text is cheaper.
constexpr int readAloneShare = 3;
// Below this many blocks a change is read block by block at any size.
constexpr int alwaysReadAlone = 64;

// What each block holds of a document whose raw text (QTextDocument::toRawText)
// this is: the blocks are the pieces between the separators, the last one
// included even when it is empty. Adds the pieces' characters to characters.
std::vector<registry::LineFacts> blockFacts(QStringView rawText, qsizetype blocks,
                                            qsizetype& characters) {
    std::vector<registry::LineFacts> facts;
    facts.reserve(static_cast<std::size_t>(blocks));
    for (qsizetype start = 0;;) {
        const qsizetype stop = rawText.indexOf(QChar::ParagraphSeparator, start);
        const QStringView line = rawText.sliced(start, (stop < 0 ? rawText.size() : stop) - start);
        facts.push_back(registry::factsOf(line));
        characters += line.size();
        if (stop < 0) {
            return facts;
        }
        start = stop + 1;
    }
}

} // namespace

RecordBoxIndex::RecordBoxIndex(QPlainTextEdit& box)
    : QObject(&box)
    , box_(box) {
    // Once the event loop runs again.
    catchUpTimer_.setSingleShot(true);
    catchUpTimer_.setInterval(0);
    connect(&catchUpTimer_, &QTimer::timeout, this, [this]() noexcept {
        try {
            catchUp();
        } catch (...) {
            // Left to be read when the lines are next asked for.
        }
    });
    follow();
    catchUp();
}

QTextDocument& RecordBoxIndex::follow() {
    QTextDocument* const current = box_.document();
    if (watched_ != current) {
        if (watched_ != nullptr) {
            disconnect(watched_, nullptr, this, nullptr);
        }
        watched_ = current;
        connect(current, &QTextDocument::contentsChange, this, &RecordBoxIndex::documentChanged);
        stale_ = true;
    }
    return *current;
}

qsizetype RecordBoxIndex::lineCount() const {
    // An empty last block is the break that ends the last line, not a line.
    const bool endsWithBreak = watched_->lastBlock().length() == 1;
    return watched_->blockCount() - (endsWithBreak ? 1 : 0);
}

registry::ToyPresence RecordBoxIndex::presence() {
    catchUp();
    return lines_.presence(lineCount());
}

qsizetype RecordBoxIndex::lastStartingWith(QStringView header) {
    const registry::HeaderKey key = registry::headerKeyOf(header);
    catchUp();
    for (qsizetype before = lineCount();;) {
        const qsizetype candidate = lines_.lastWithHeader(key, before);
        if (candidate < 0 ||
            watched_->findBlockByNumber(static_cast<int>(candidate)).text().startsWith(header)) {
            return candidate;
        }
        before = candidate;
    }
}

void RecordBoxIndex::documentChanged(int position, int charsRemoved, int charsAdded) noexcept {
    if (openSteps_ > 0 || stale_) {
        return;
    }
    try {
        readChange(position, charsRemoved, charsAdded);
    } catch (...) {
        // Nothing may leave a slot that Qt's edit calls; the lines are read
        // again when next asked for, and a failure then is reported.
        stale_ = true;
    }
}

void RecordBoxIndex::readChange(int position, int charsRemoved, int charsAdded) {
    // Everything before position is as it was, and so is everything after the
    // block that holds position + charsAdded: the blocks between stand where
    // the kept lines between stood, as many fewer or more as the document
    // now has fewer or more blocks.
    const QTextBlock first = watched_->findBlock(position);
    if (!first.isValid()) {
        readEverythingLater();
        return;
    }
    const int firstNumber = first.blockNumber();
    // Text only added or only taken away, with no block come or gone, as a
    // keystroke does it, stays in one block; else the change's end is looked up.
    const bool oneWay = charsRemoved == 0 || charsAdded == 0;
    int count = 1;
    if ((!oneWay || watched_->blockCount() != lines_.size()) &&
        position + charsAdded >= first.position() + first.length()) {
        const QTextBlock last = watched_->findBlock(position + charsAdded);
        count =
            (last.isValid() ? last.blockNumber() : watched_->blockCount() - 1) - firstNumber + 1;
    }
    const qsizetype replaced = count - (watched_->blockCount() - lines_.size());
    readBlocks(first, firstNumber, count, replaced);
}

void RecordBoxIndex::readBlocks(const QTextBlock& first, int firstNumber, int count,
                                qsizetype replaced) {
    if (count <= 0 || replaced < 0 || replaced > lines_.size() - firstNumber) {
        // Not a change of the lines kept: better read them all again than trust them.
        readEverythingLater();
        return;
    }
    if (count == 1) {
        const registry::LineFacts facts = registry::factsOf(first.text());
        lines_.replace(firstNumber, replaced, {&facts, 1});
        return;
    }
    if (count > alwaysReadAlone && count > watched_->blockCount() / readAloneShare) {
        readEverythingLater();
        return;
    }
    std::vector<registry::LineFacts> facts;
    facts.reserve(static_cast<std::size_t>(count));
    QTextBlock block = first;
    for (int read = 0; read < count; ++read, block = block.next()) {
        facts.push_back(registry::factsOf(block.text()));
    }
    lines_.replace(firstNumber, replaced, facts);
}

void RecordBoxIndex::readEverythingLater() {
    stale_ = true;
    if (!catchUpTimer_.isActive()) {
        catchUpTimer_.start();
    }
}

void RecordBoxIndex::catchUp() {
    follow();
    if (!stale_) {
        return;
    }
    qsizetype characters = 0;
    lines_.assign(blockFacts(watched_->toRawText(), watched_->blockCount(), characters));
    stale_ = false;
}

void RecordBoxIndex::readFrom(QStringView rawText) {
    follow();
    qsizetype characters = 0;
    const std::vector<registry::LineFacts> facts =
        blockFacts(rawText, watched_->blockCount(), characters);
    // A text the document does not hold line for line (one it broke into lines
    // at some other character, or another text altogether) is read from the
    // document after all. Each block counts one character for its break.
    const auto lines = static_cast<qsizetype>(facts.size());
    if (lines != watched_->blockCount() || characters + lines != watched_->characterCount()) {
        readEverythingLater();
        return;
    }
    lines_.assign(facts);
    stale_ = false;
}

RecordBoxIndex::ProgramEdits::ProgramEdits(RecordBoxIndex& index)
    : index_(index) {
    index_.follow();
    ++index_.openSteps_;
}

RecordBoxIndex::ProgramEdits::~ProgramEdits() {
    --index_.openSteps_;
    if (index_.lines_.size() != index_.follow().blockCount()) {
        index_.stale_ = true;
        try {
            index_.readEverythingLater();
        } catch (...) {
            // Read when next asked for.
        }
    }
}

void RecordBoxIndex::edited(int first, int blocksBefore) noexcept {
    if (stale_) {
        return;
    }
    try {
        readEdit(first, blocksBefore);
    } catch (...) {
        stale_ = true;
    }
}

void RecordBoxIndex::replaced(int line, QStringView text) noexcept {
    if (stale_) {
        return;
    }
    try {
        const registry::LineFacts facts = registry::factsOf(text);
        lines_.replace(line, 1, {&facts, 1});
    } catch (...) {
        stale_ = true;
    }
}

void RecordBoxIndex::readEdit(int first, int blocksBefore) {
    // The edit changed its own block and, when it added blocks, those after it.
    const int blocks = watched_->blockCount();
    const int added = blocks - blocksBefore;
    const int count = std::min(std::max(added, 0) + 1, blocks - first);
    readBlocks(watched_->findBlockByNumber(first), first, count, count - added);
}
