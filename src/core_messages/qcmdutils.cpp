#include "qcmdutils.h"

#include <QtCore/QCoreApplication>

QString QCmdUtils::statusText(int status)
{
    switch (status) {
    case 1:
        return QCoreApplication::translate("QCmdUtils", "The operation completed successfully.");
    case 3:
        return QCoreApplication::translate("QCmdUtils", "Command execution was cancelled!");
    case 4:
        return QCoreApplication::translate("QCmdUtils", "Permission denied!");
    case 5:
        return QCoreApplication::translate("QCmdUtils", "Invalid argument provided!");
    case 6:
        return QCoreApplication::translate("QCmdUtils", "Command execution timeout!");
    case 7:
        return QCoreApplication::translate("QCmdUtils", "Unrecognized command!");
    case 8:
        return QCoreApplication::translate("QCmdUtils", "Communication error!");
    case 9:
        return QCoreApplication::translate("QCmdUtils", "Command not supported!");
    case 10:
        return QCoreApplication::translate("QCmdUtils", "Destination object does not exist!");
    case 11:
        return QCoreApplication::translate("QCmdUtils", "Server is busy! Try later.");
    default:
        return QCoreApplication::translate("QCmdUtils", "Unknown error!");
    }
}
