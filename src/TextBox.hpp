#pragma once

#include <QPlainTextEdit>

// A multi-line text box whose every line break is a real line: Shift+Enter
// breaks the line as Enter does (QPlainTextEdit would insert U+2028, a break
// inside one line), and Tab moves the focus instead of typing a tab.
class TextBox final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TextBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void keepFrameLinesWhole();
};
