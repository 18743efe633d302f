#pragma once

#include <QtCore/QString>

class QCmdUtils
{
public:
    // The translated text of a command status (IfCmdBase::Status); "Unknown error!" for any code
    // without a text of its own, failure (2) and Ready included.
    static QString statusText(int status);
};
