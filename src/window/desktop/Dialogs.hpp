#pragma once

#include <QString>

class QWidget;

// The window's message boxes, behind one seam so tests can answer them.
class Dialogs {
public:
    Dialogs() = default;
    Dialogs(const Dialogs&) = delete;
    Dialogs& operator=(const Dialogs&) = delete;
    virtual ~Dialogs() = default;

    // A modal error box with an error icon.
    virtual void showError(QWidget* owner, const QString& title, const QString& text) = 0;
    // A modal box with one OK button and no icon.
    virtual void showMessage(QWidget* owner, const QString& caption, const QString& text) = 0;
};

// Real, modal QMessageBox dialogs.
class MessageBoxDialogs final : public Dialogs {
public:
    void showError(QWidget* owner, const QString& title, const QString& text) override;
    void showMessage(QWidget* owner, const QString& caption, const QString& text) override;
};
