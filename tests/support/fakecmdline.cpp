#include "fakecmdline.h"

FakeCmdLine::FakeCmdLine(std::initializer_list<std::pair<QString, QVariant>> values)
{
    for (const auto& value : values)
        m_values.insert(value.first, value.second);
}

bool FakeCmdLine::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfCmdLine, IfUnknownInterface>(this, iid, out);
}

bool FakeCmdLine::contains(const QString& key) const { return m_values.contains(key); }

QVariant FakeCmdLine::value(const QString& key, const QVariant& defaultValue) const
{
    return m_values.value(key, defaultValue);
}
