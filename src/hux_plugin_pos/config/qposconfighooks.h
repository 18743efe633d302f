#pragma once

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "qmsgbase.h"

#include <QtWidgets/QMessageBox>

#include <functional>

class QDialog;
class QWidget;

// The boxes, prompts and modal dialogs of the terminal and protocol configuration screens, each
// through one replaceable function so that tests answer them without a screen. Process-wide;
// reset restores Qt's own.
namespace QPosConfigHooks {

struct Hooks
{
    std::function<QMessageBox::StandardButton(QMessageBox::Icon, QWidget*, const QString& title,
        const QString& text, QMessageBox::StandardButtons)>
        message;
    // true and the text when confirmed
    std::function<bool(QWidget*, const QString& title, const QString& label, QString& text)> text;
    // true and the number when confirmed
    std::function<bool(QWidget*, const QString& title, const QString& label, int& value, int min, int max)> number;
    std::function<int(QDialog*)> dialog;
};
void set(const Hooks& hooks);
void reset();

QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget* parent, const QString& title,
    const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok);
bool askText(QWidget* parent, const QString& title, const QString& label, QString& text);
bool askNumber(QWidget* parent, const QString& title, const QString& label, int& value, int min, int max);
int runDialog(QDialog* dialog);

} // namespace QPosConfigHooks

// Hands the command to the object and waits behind the wait dialog; true on success.
inline bool runPosCmd(IfObjectProxy* proxy, IfCmdBase* cmd, IfMsgBase* message, QWidget* parent,
    AppLogInterface* log, const QString& failure)
{
    if (!proxy || !cmd)
        return false;
    proxy->send(message);
    return executeCmd(cmd, parent, log, failure);
}

template <class I> bool runPosCmd(IfObjectProxy* proxy, const QIfPtr<I>& cmd, QWidget* parent, AppLogInterface* log,
    const QString& failure = QStringLiteral("DEFAULT_MESSAGE"))
{
    return runPosCmd(proxy, cmd.get(), cmd.get(), parent, log, failure);
}
