#pragma once

#include <QPlainTextEdit>

// A multi-line text box whose every line break is a real line: Shift+Enter
// breaks the line as Enter does (QPlainTextEdit would insert U+2028, a break
// inside one line), and Tab moves the focus instead of typing a tab. Ctrl+Y
// redoes, as Ctrl+Shift+Z does. A dropped file is refused (the plain box
// would insert its URL as text); dropped text is inserted as usual. In text
// pasted, dropped, typed or put in by an input method, U+2028 breaks the line
// too, so the box never shows a line break inside a line.
class TextBox final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TextBox(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void showEvent(QShowEvent* event) override;
    [[nodiscard]] bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void keepFrameLinesWhole();
};
