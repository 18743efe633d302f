#pragma once

#include "ifunknown.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

// The engine's command-line and core options (core.ini [CORE] and the command line), as
// cmdLine() of the engine root hands them out. Read-only once filled; any thread may read.
class IfCmdLine : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{0ACCC9C1-0229-4A04-A941-643705661987}")

    // Whether the option was given (an option given without a value counts). Stored values are never
    // invalid variants, which lets simple tables answer through value().
    virtual bool contains(const QString& key) const { return value(key).isValid(); }
    // The option's value, or defaultValue when the option is not given.
    virtual QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const = 0;
};
