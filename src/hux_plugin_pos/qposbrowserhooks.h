#pragma once

#include <QtCore/QString>
#include <QtWidgets/QMessageBox>

#include <functional>

class QProgressDialog;
class QWidget;

// What the POS browser's tests answer in place of the user, for every part of the browser; unset
// members use the real dialogs. Its prompts, menus and dialogs are the views' seams (QViewHooks).
struct QPosBrowserHooks
{
    std::function<QString(QWidget* parent, const QString& title, const QString& filter)> saveFileName;
    std::function<QMessageBox::StandardButton(
        QMessageBox::Icon, const QString& title, const QString& text, QMessageBox::StandardButtons)>
        message;
    std::function<void(const QString& mimeText)> drag;
    std::function<void(QProgressDialog* progress, int page)> progress;

    static QPosBrowserHooks& store();
    // A box over the parent: the hook's answer, else the real box's.
    static QMessageBox::StandardButton showMessage(QWidget* parent, QMessageBox::Icon icon,
        const QString& title, const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok);
};
