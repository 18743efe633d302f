#pragma once

#include "interfaces/cmdlineinterface.h"

#include <QtCore/QStringList>

// The GUI's parameters: group [Hux] of hux.ini in the program's folder, then the arguments after
// the program's own name, which win. "-name value"; a name without a value holds an empty string;
// "-5" is a value, not a name.
class QCmdLine : public CmdLineInterface
{
public:
    QCmdLine(const QString& programFolder, const QStringList& arguments);

    QHash<QString, QVariant> parameters() const override { return m_table; }
    QVariant value(const QString& name, const QVariant& defaultValue = QVariant()) const override;

private:
    QHash<QString, QVariant> m_table;
};
