#pragma once

#include <QtCore/QString>
#include <QtWidgets/QMessageBox>

#include <functional>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QProgressDialog;
class QWidget;

// The plate views' menus, prompts, boxes, file choosers and modal dialogs, each through one
// replaceable function, so that tests drive them without popups. Process-wide; null restores the
// default.
namespace QLprHooks {

using MenuRunner = std::function<QAction*(QMenu* menu, const QPoint& globalPos)>;
void setMenuRunner(MenuRunner runner);
QAction* runMenu(QMenu* menu, const QPoint& globalPos);

using TextPrompt = std::function<bool(QWidget* parent, const QString& title, const QString& label, QString& text)>;
void setTextPrompt(TextPrompt prompt);
bool askText(QWidget* parent, const QString& title, const QString& label, QString& text);

using MessageBox = std::function<QMessageBox::StandardButton(
    QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons)>;
void setMessageBox(MessageBox box);
QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// The save-file chooser (caption, filter): the chosen name, empty when cancelled. The dialog starts
// on a file of the export's extension in the documents folder.
using SaveFileChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& filter)>;
void setSaveFileChooser(SaveFileChooser chooser);
QString saveFileName(
    QWidget* parent, const QString& caption, const QString& filter, const QString& extension);

using DialogRunner = std::function<int(QDialog* dialog)>;
void setDialogRunner(DialogRunner runner);
int runDialog(QDialog* dialog);

// Told of every step of an export's page walk (the progress dialog and the page index).
using ProgressObserver = std::function<void(QProgressDialog* dialog, int page)>;
void setProgressObserver(ProgressObserver observer);
void progressStep(QProgressDialog* dialog, int page);

} // namespace QLprHooks
