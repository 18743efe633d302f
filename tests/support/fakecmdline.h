#pragma once

#include "interfaces/ifcmdline.h"

#include <QtCore/QHash>

// Options from a table the test fills; nothing is read from files or arguments.
class FakeCmdLine : public IfCmdLine
{
public:
    FakeCmdLine() = default;
    FakeCmdLine(std::initializer_list<std::pair<QString, QVariant>> values);

    bool queryInterface(const QGuid& iid, void** out) override;
    bool contains(const QString& key) const override;
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const override;

    void set(const QString& key, const QVariant& value) { m_values.insert(key, value); }
    void remove(const QString& key) { m_values.remove(key); }

private:
    QHash<QString, QVariant> m_values;
};
