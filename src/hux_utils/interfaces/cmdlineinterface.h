#pragma once

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariant>

// The GUI's application parameters: group [Hux] of hux.ini in the program's folder, then the
// "-name value" arguments, which win. Read-only once built.
class CmdLineInterface
{
public:
    virtual ~CmdLineInterface() = default;
    virtual QHash<QString, QVariant> parameters() const = 0;
    // The stored value, or defaultValue (unchanged, also its type) when the name is absent.
    virtual QVariant value(const QString& name, const QVariant& defaultValue = QVariant()) const = 0;
};
