#include "Dialogs.hpp"

#include <QMessageBox>

namespace {

void showModal(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void MessageBoxDialogs::showError(QWidget* owner, const QString& title, const QString& text) {
    showModal(owner, QMessageBox::Critical, title, text);
}

void MessageBoxDialogs::showMessage(QWidget* owner, const QString& caption, const QString& text) {
    showModal(owner, QMessageBox::NoIcon, caption, text);
}
