#pragma once

#include "interfaces/ifcmdwait.h"

#include <QtCore/QPoint>
#include <QtGui/QMovie>
#include <QtWidgets/QDialog>

class AppLogInterface;
class HuxInterface;
class IfCmd;
class IfCmdBase;
class QFrame;
class QLabel;
class QPushButton;

// The modal wait for one command: a silent wait first, then a small frameless dialog with an
// animation, "Executing: <name>" and Cancel, polled until the command finishes; then the result
// line in the log and, on failure, a message box with the status text.
class QCmdDialog : public QDialog, public IfCmdWait
{
    Q_OBJECT

public:
    static constexpr int DefaultSilentWait = 1000;
    static constexpr int DefaultPollInterval = 100;

    QCmdDialog(QWidget* parent, AppLogInterface* log);
    ~QCmdDialog() override;

    // True only when the command finished with success. One command at a time: a nested call from
    // inside the dialog's own loop is refused.
    bool execCmd(IfCmdBase* cmd, const QString& errorText);
    bool wait(IfCmdBase* cmd) override;
    // What executeCmd does: the same wait, result line and failure box, with the dialog built only
    // when the command is still running after the silent wait.
    static bool execute(IfCmdBase* cmd, QWidget* parent, AppLogInterface* log, const QString& errorText);

    // Tests shorten the two delays; process-wide.
    static void setDelays(int silentWaitMs, int pollIntervalMs);
    // Whether the dark animation is used (one of the built-in styles is active); set by the style.
    static void setBuiltInStyle(bool builtIn);

    QLabel* commandLabel() const { return m_commandLabel; }
    QPushButton* cancelButton() const { return m_cancelButton; }

protected slots:
    void cancelCmd();

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void buildForm();
    // The dialog's part of a wait for m_cmd, after the silent wait.
    bool showWhileRunning(const QString& errorText);
    // The command cancelled if it still runs, its result logged and a failure shown.
    static bool finishCmd(
        IfCmdBase* cmd, QWidget* parent, AppLogInterface* log, const QString& errorText, QDialog* shown);

    int m_timerId = 0;
    QMovie m_movie;
    AppLogInterface* m_log = nullptr;
    IfCmdBase* m_cmd = nullptr;
    QPoint m_dragPosition;
    QFrame* m_frame = nullptr;
    QLabel* m_waitLabel = nullptr;
    QLabel* m_pleaseWait = nullptr;
    QLabel* m_commandLabel = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

// The text of the failure box: the caller's text and a line break (not for "DEFAULT_MESSAGE"),
// then the status text of the command's state.
QString cmdErrorText(IfCmdBase* cmd, const QString& errorText);
// The failure box, unless the command is null or succeeded, or the text is empty.
void showCmdError(IfCmdBase* cmd, QWidget* parent, const QString& errorText);
// Waits for a command already sent, behind a dialog of its own.
bool executeCmd(IfCmdBase* cmd, QWidget* parent, AppLogInterface* log,
    const QString& errorText = QStringLiteral("DEFAULT_MESSAGE"));
// Sends the command to the named engine object and waits for it.
bool executeObjectCmd(const QString& objectName, IfCmd* cmd, QWidget* parent, HuxInterface* app,
    const QString& errorText = QStringLiteral("DEFAULT_MESSAGE"));
