#pragma once

#include "window/desktop/Dialogs.hpp"

#include <QString>
#include <vector>

namespace harness {

// Boxes answered at once and remembered, for what drives the window without a
// user: tests, benchmarks and the screenshot maker.
class RecordingDialogs final : public Dialogs {
public:
    struct Shown {
        QString kind; // "error" or "message"
        QString title;
        QString text;
    };

    void showError(QWidget* owner, const QString& title, const QString& text) override;
    void showMessage(QWidget* owner, const QString& caption, const QString& text) override;

    std::vector<Shown> shown;
};

} // namespace harness
