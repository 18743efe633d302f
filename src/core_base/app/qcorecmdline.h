#pragma once

#include "interfaces/ifcmdline.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

// The start-up options: group [CORE] of core.ini in the program's folder, then "-key value" arguments,
// which win. Filled once by read() before other threads use it; read-only afterwards.
class QCoreCmdLine : public IfCmdLine
{
public:
    // arguments as the program received them, the first being the program itself.
    QCoreCmdLine(const QString& appFolder, const QStringList& arguments);

    bool queryInterface(const QGuid& iid, void** out) override;
    bool contains(const QString& key) const override;
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const override;

    void read();

    QString appFolder() const { return m_appFolder; }

private:
    void readFile();
    void readArguments();

    QString m_appFolder;
    QStringList m_arguments;
    QHash<QString, QVariant> m_options;
};
