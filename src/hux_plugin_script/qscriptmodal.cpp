#include "qscriptmodal.h"

#include "interfaces/modalloopsinterface.h"

#include <QtCore/QPointer>
#include <QtWidgets/QInputDialog>

namespace QScriptModal {

int run(ModalLoopsInterface* loops, QDialog* dialog, const std::function<void(QDialog*)>& read)
{
    QPointer<QDialog> guard = dialog;
    const int result = loops ? loops->execDialog(dialog) : dialog->exec();
    if (!guard)
        return QDialog::Rejected;
    if (read)
        read(guard.data());
    delete guard.data();
    return result;
}

QMessageBox::StandardButton box(ModalLoopsInterface* loops, QMessageBox* box)
{
    QMessageBox::StandardButton pressed = QMessageBox::NoButton;
    run(loops, box, [&pressed](QDialog* dialog) {
        auto* shown = static_cast<QMessageBox*>(dialog);
        pressed = shown->standardButton(shown->clickedButton());
    });
    return pressed;
}

QMessageBox::StandardButton box(ModalLoopsInterface* loops, QMessageBox::Icon icon, QWidget* parent,
    const QString& title, const QString& text, QMessageBox::StandardButtons buttons)
{
    return box(loops, new QMessageBox(icon, title, text, buttons, parent));
}

bool getText(ModalLoopsInterface* loops, QWidget* parent, const QString& title, const QString& label,
    QString& text)
{
    auto* dialog = new QInputDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setTextValue(text);
    bool ok = false;
    run(loops, dialog, [&](QDialog* shown) {
        ok = shown->result() == QDialog::Accepted;
        if (ok)
            text = static_cast<QInputDialog*>(shown)->textValue();
    });
    return ok;
}

} // namespace QScriptModal
