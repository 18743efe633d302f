#pragma once

#include <QtCore/QString>
#include <QtWidgets/QMessageBox>

#include <functional>
#include <memory>

class QAction;
class QDialog;
class QInputDialog;
class QMenu;
class QObject;
class QPoint;
class QWidget;

// The views' timers, menus, prompts, boxes and modal dialogs, each through one replaceable
// function, so that tests drive them without popups, waits or real time. Process-wide; null restores
// the default. The defaults run their loops through QModalLoops, which the closing and the
// disconnection end before any view goes.
namespace QViewHooks {

// A running timer; destroying it stops it.
class Timer
{
public:
    virtual ~Timer() = default;
};
using TimerStarter
    = std::function<std::unique_ptr<Timer>(QObject* owner, int ms, bool repeat, std::function<void()> fire)>;
void setTimerStarter(TimerStarter starter);
std::unique_ptr<Timer> startTimer(QObject* owner, int ms, bool repeat, std::function<void()> fire);

using MenuRunner = std::function<QAction*(QMenu* menu, const QPoint& globalPos)>;
void setMenuRunner(MenuRunner runner);
QAction* runMenu(QMenu* menu, const QPoint& globalPos);

// A text prompt: true and the text when confirmed.
using TextPrompt
    = std::function<bool(QWidget* parent, const QString& title, const QString& label, QString& text)>;
void setTextPrompt(TextPrompt prompt);
bool askText(QWidget* parent, const QString& title, const QString& label, QString& text);
// The real prompt that askText shows when no other is set, wide enough for its title: for the
// prompts of views with hooks of their own.
bool showTextPrompt(QWidget* parent, const QString& title, const QString& label, QString& text);
// That prompt's dialog, made but not shown.
QInputDialog* makeTextPrompt(QWidget* parent, const QString& title, const QString& label, const QString& text);

// Question and information boxes: the button pressed.
using MessageBox = std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, QWidget* parent,
    const QString& title, const QString& text, QMessageBox::StandardButtons)>;
void setMessageBox(MessageBox box);
QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons);

// Runs a modal dialog (the wizard, the edit dialogs, the column dialog, the view host dialog).
using DialogRunner = std::function<int(QDialog* dialog)>;
void setDialogRunner(DialogRunner runner);
int runDialog(QDialog* dialog);

// One step of the connection check's wait (500 ms by default, QModalLoops::wait): false when the
// closing ended it or owner went meanwhile, and the check goes no further.
using StepWait = std::function<bool(QObject* owner, int ms)>;
void setStepWait(StepWait wait);
bool waitStep(QObject* owner, int ms);

} // namespace QViewHooks
