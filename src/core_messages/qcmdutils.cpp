#include "qcmdutils.h"

#include "ifmsg.h"

#include <QtCore/QObject>

// Translated in the context QObject, told apart by the class name, where the catalogues hold them.
QString QCmdUtils::statusText(int status)
{
    switch (status) {
    case 1:
        return QObject::tr("The operation completed successfully.", "QCmdUtils");
    case 3:
        return QObject::tr("Command execution was cancelled!", "QCmdUtils");
    case 4:
        return QObject::tr("Permission denied!", "QCmdUtils");
    case 5:
        return QObject::tr("Invalid argument provided!", "QCmdUtils");
    case 6:
        return QObject::tr("Command execution timeout!", "QCmdUtils");
    case 7:
        return QObject::tr("Unrecognized command!", "QCmdUtils");
    case 8:
        return QObject::tr("Communication error!", "QCmdUtils");
    case 9:
        return QObject::tr("Command not supported!", "QCmdUtils");
    case 10:
        return QObject::tr("Destination object does not exist!", "QCmdUtils");
    case 11:
        return QObject::tr("Server is busy! Try later.", "QCmdUtils");
    default:
        return QObject::tr("Unknown error!", "QCmdUtils");
    }
}

QString QCmdUtils::outcomeText(const IfCmdBase* cmd)
{
    if (!cmd)
        return statusText(IfCmdBase::Failed);
    const int state = cmd->state();
    const QString line = state == IfCmdBase::Success ? QString() : cmd->errorText();
    return line.isEmpty() ? statusText(state) : line;
}
