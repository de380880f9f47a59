#include "harness/RecordingDialogs.hpp"

namespace harness {

void RecordingDialogs::showError(QWidget* /*owner*/, const QString& title, const QString& text) {
    shown.push_back({QStringLiteral("error"), title, text});
}

void RecordingDialogs::showMessage(QWidget* /*owner*/, const QString& caption,
                                   const QString& text) {
    shown.push_back({QStringLiteral("message"), caption, text});
}

} // namespace harness
