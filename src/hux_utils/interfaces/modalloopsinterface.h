#pragma once

class QAction;
class QDialog;
class QMenu;
class QPoint;

// The GUI's seam of nested loops for libraries that link no Hux library (Quillpad): a dialog run
// or menu run here is a loop the closing, the logout and the disconnection know from its start to its return,
// and end (reject) before any view goes. The dialog's parent may be deleted under the loop, the
// dialog with it: the caller holds both by QPointer across the call.
class ModalLoopsInterface
{
public:
    // dialog->exec() as a loop of the seam: its result code.
    virtual int execDialog(QDialog* dialog) = 0;
    // menu->exec(globalPos) as a loop of the seam: the action chosen, null when ended.
    virtual QAction* execMenu(QMenu* menu, const QPoint& globalPos) = 0;

protected:
    ~ModalLoopsInterface() = default;
};
