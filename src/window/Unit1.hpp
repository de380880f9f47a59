#pragma once

#include "window/controls/EntryField.hpp"

#include <QWidget>
#include <array>
#include <cstdint>

class ChoiceListBox;
class Dialogs;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class RecordBoxIndex;
class ScreenReaderNotice;
class StepGuard;
class StepProgress;

// The program's one window: a prompt, three mode buttons, an entry field, a
// one-entry-high choice list, the record box and the result box. The record
// box's text is the register itself.
class TForm1 final : public QWidget {
    Q_OBJECT

public:
    // Shows its message boxes through the given dialogs, which must outlive the window.
    explicit TForm1(Dialogs& dialogs, QWidget* parent = nullptr);

protected:
    // Closing the window during a step waits until the step has stopped.
    void closeEvent(QCloseEvent* event) override;

private:
    // The modes the mode buttons choose.
    enum TWorkMode : std::uint8_t {
        modeAdd = 0,
        modeFile = 1,
        modeShow = 2,
    };

    // The controls, owned by the window; each control's objectName is its name here.
    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    EntryField* Edit1 = nullptr;
    ChoiceListBox* ListBox1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    // Which toys each line of Memo1 holds, kept as its document changes.
    RecordBoxIndex* recordIndex_ = nullptr;
    // Tells a screen reader each answer as a question appends it.
    ScreenReaderNotice* answerNotice_ = nullptr;

    // The handlers, each raised by its control's event through one error guard.
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Edit1KeyUp(quint16 Key, Qt::KeyboardModifiers Shift);
    void ListBox1Click();

    void buildControls();
    void connectHandlers();
    [[nodiscard]] int scaled(int designPixels) const;
    // Every control but the prompt, in the order Tab moves through them.
    [[nodiscard]] std::array<QWidget*, 7> controlsInTabOrder() const;

    // Runs a handler as a step of its own, unless another step is still running;
    // an error that escapes it ends it and is shown by the error report.
    template <typename Handler> void runGuarded(Handler handler) noexcept;
    void reportError(const QString& message) noexcept;

    void setPrompt(const QString& prompt);
    void showOnly(std::initializer_list<QWidget*> shown, std::initializer_list<QWidget*> hidden);
    void returnToMenu();
    // The first step of Add and File mode: the menu gives way to the emptied entry field.
    void showEntryField(const QString& prompt, const QString& fieldName, const QString& listName);

    // The window-side steps of each mode.
    void numberEntered();
    void toyChosen();
    void queryChosen();
    void fileNameEntered();
    void operationChosen();
    // The disk part of each operation, on a thread of its own while the window waits.
    void saveRegister();
    [[nodiscard]] QString readRegister(StepProgress& progress);
    void showFileNameEntry();
    // Shows the choice list for a step, filled anew, with its blank first entry in view.
    void showChoices(std::initializer_list<QWidget*> shown, std::initializer_list<QWidget*> hidden);

    Dialogs& dialogs_;
    StepGuard* steps_ = nullptr;
    // The mode the mode buttons chose last, and the file name confirmed last in File mode.
    TWorkMode WorkMode = modeAdd;
    QString RecordFileName;
    double scale_ = 1.0;
    int pixelStep_ = 1;
};
