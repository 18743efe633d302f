#include "qlprhooks.h"
#include "dialogs/qmodalloops.h"

#include "app/qhuxfiledialog.h"
#include "dialogs/qviewhooks.h"
#include "qhuxutils.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>

namespace QLprHooks {

namespace {
MenuRunner& menuRunner()
{
    static MenuRunner r;
    return r;
}
TextPrompt& textPrompt()
{
    static TextPrompt p;
    return p;
}
MessageBox& messageBox()
{
    static MessageBox b;
    return b;
}
SaveFileChooser& chooser()
{
    static SaveFileChooser c;
    return c;
}
DialogRunner& dialogRunner()
{
    static DialogRunner r;
    return r;
}
ProgressObserver& progressObserver()
{
    static ProgressObserver o;
    return o;
}
} // namespace

void setMenuRunner(MenuRunner runner) { menuRunner() = std::move(runner); }
QAction* runMenu(QMenu* menu, const QPoint& pos)
{
    return menuRunner() ? menuRunner()(menu, pos) : QModalLoops::execMenu(menu, pos);
}

void setTextPrompt(TextPrompt prompt) { textPrompt() = std::move(prompt); }
bool askText(QWidget* parent, const QString& title, const QString& label, QString& text)
{
    if (textPrompt())
        return textPrompt()(parent, title, label, text);
    return QViewHooks::showTextPrompt(parent, title, label, text);
}

void setMessageBox(MessageBox box) { messageBox() = std::move(box); }
QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons)
{
    if (messageBox())
        return messageBox()(icon, parent, title, text, buttons);
    return QHuxUtils::showMessage(icon, parent, title, text, buttons);
}

void setSaveFileChooser(SaveFileChooser c) { chooser() = std::move(c); }
QString saveFileName(QWidget* parent, const QString& caption, const QString& filter, const QString& extension)
{
    if (chooser())
        return chooser()(parent, caption, filter);
    return QHuxFileDialog::getSaveFileName(parent, caption,
        QHuxUtils::exportFilePath(QStringLiteral("lprEvents"), extension), filter, nullptr,
        QFileDialog::Options(), 0);
}

void setDialogRunner(DialogRunner runner) { dialogRunner() = std::move(runner); }
int runDialog(QDialog* dialog)
{
    return dialogRunner() ? dialogRunner()(dialog) : QModalLoops::execDialog(dialog);
}

void setProgressObserver(ProgressObserver observer) { progressObserver() = std::move(observer); }
void progressStep(QProgressDialog* dialog, int page)
{
    if (progressObserver())
        progressObserver()(dialog, page);
}

} // namespace QLprHooks
