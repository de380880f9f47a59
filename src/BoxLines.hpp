#pragma once

#include "LineList.hpp"

class QPlainTextEdit;
class QTextBlock;

// The lines of a text box, edited block by block in place so that one change
// costs the same on a register of a million lines as on one of ten. Each block
// of the document is one line; an empty last block is the break that ends the
// line before it.
class BoxLines final : public LineList {
public:
    explicit BoxLines(QPlainTextEdit& box);

    [[nodiscard]] qsizetype count() const override;
    [[nodiscard]] QString line(qsizetype index) const override;
    void replace(qsizetype index, const QString& text) override;
    void append(const QString& text) override;
    void remove(qsizetype index) override;
    void clear() override;

    [[nodiscard]] qsizetype
    findLast(const std::function<bool(QStringView)>& matches) const override;
    void forEachLine(const std::function<void(QStringView)>& visit) const override;

private:
    [[nodiscard]] QTextBlock blockAt(qsizetype index) const;
    // Puts the box's caret after an edit and scrolls to it, as typing there would.
    void showEditAt(int position);

    QPlainTextEdit& box_;
};
