#pragma once

#include <QtCore/QString>

class IfCmdBase;

class QCmdUtils
{
public:
    // The translated text of a command status (IfCmdBase::Status); "Unknown error!" for any code
    // without a text of its own, failure (2) and Ready included.
    static QString statusText(int status);
    // What a completed command tells of its outcome: the line of the failure that completed it
    // (why its input was refused) when it has one, else the text of its status.
    static QString outcomeText(const IfCmdBase* cmd);
};
