#pragma once

#include "interfaces/ifdvreventinfo.h"

#include <QtCore/QHash>
#include <QtCore/QMap>

// A provider of system-event types with names and per-source-type lists set by the test.
class FakeEventInfo : public IfDvrEventInfo
{
public:
    // Adds a type with its name to the lists of sourceType and of all types.
    void add(int type, const QString& name, const QString& sourceType)
    {
        m_names.insert(type, name);
        m_bySource[sourceType].append(type);
        m_all.append(type);
    }

    QString typeName(int type) const override { return m_names.value(type); }
    QList<int> types(const QString& sourceType) const override { return m_bySource.value(sourceType); }
    QList<int> types() const override { return m_all; }

private:
    QHash<int, QString> m_names;
    QMap<QString, QList<int>> m_bySource;
    QList<int> m_all;
};
