#pragma once

#include <QtCore/QString>
#include <QtWidgets/QMessageBox>

#include <functional>

class ModalLoopsInterface;
class QDialog;
class QWidget;

// Quillpad's boxes, prompts and dialogs, each on the heap and run through the host's seam of modal
// loops (HuxInterface::modalLoops), so that the closing, the logout and the disconnection know the
// loop and end it before any view goes. Without a host seam (the plugin's own tests) the dialog runs
// its own loop. Either way a dialog that went with its parent under the loop counts as rejected and
// is not touched again; the caller holds itself by QPointer where it goes on afterwards.
namespace QScriptModal {

// Runs dialog; read sees it after the loop while it still exists; it is deleted then. The result
// code, Rejected for a dialog that went.
int run(ModalLoopsInterface* loops, QDialog* dialog, const std::function<void(QDialog*)>& read = nullptr);

// The box's button pressed (NoButton when ended or gone).
QMessageBox::StandardButton box(ModalLoopsInterface* loops, QMessageBox* box);
QMessageBox::StandardButton box(ModalLoopsInterface* loops, QMessageBox::Icon icon, QWidget* parent,
    const QString& title, const QString& text, QMessageBox::StandardButtons buttons);

// QInputDialog::getText's prompt: true and the text when confirmed.
bool getText(ModalLoopsInterface* loops, QWidget* parent, const QString& title, const QString& label,
    QString& text);

} // namespace QScriptModal
