// The hardware channel map's load over arbitrary stored key/value sets: every loaded entry must be
// in range, and no two entries of a channel type may hold one device channel.

#include "interfaces/ifsettings.h"
#include "qhardwarechannelmap.h"

#include <QtCore/QSet>

#include <cstdint>
#include <cstdlib>

namespace {

// One in-memory section; the map reads and writes only its subgroup's values.
class MemorySettings : public QRefCounted<IfSettings>
{
public:
    bool queryInterface(const QGuid&, void**) override { return false; }
    bool isValid() const override { return true; }
    QString groupName() const override { return QStringLiteral("hardwareManager"); }
    QStringList subgroups() const override { return {}; }
    bool subgroup(const QString&, IfSettings** out) override
    {
        if (!out)
            return false;
        m_sub.addRef();
        *out = &m_sub;
        return true;
    }
    void removeSubgroup(const QString&) override { m_sub.m_values.clear(); }
    void removeAll() override { m_values.clear(); }
    void setValue(const QString& key, const QVariant& value) override { m_values.insert(key, value); }
    QVariant value(const QString& key, const QVariant& d) const override { return m_values.value(key, d); }
    void setValues(const QVariantHash& values) override { m_values = values; }
    QVariantHash values() const override { return m_values; }
    void remove(const QString& key) override { m_values.remove(key); }
    bool sync() override { return true; }

    QVariantHash m_values;

    struct SubSettings : QRefCounted<IfSettings>
    {
        bool queryInterface(const QGuid&, void**) override { return false; }
        bool isValid() const override { return true; }
        QString groupName() const override { return QStringLiteral("hardwareManager.HardwareChannelMap"); }
        QStringList subgroups() const override { return {}; }
        bool subgroup(const QString&, IfSettings**) override { return false; }
        void removeSubgroup(const QString&) override { }
        void removeAll() override { m_values.clear(); }
        void setValue(const QString& key, const QVariant& value) override { m_values.insert(key, value); }
        QVariant value(const QString& key, const QVariant& d) const override
        {
            return m_values.value(key, d);
        }
        void setValues(const QVariantHash& values) override { m_values = values; }
        QVariantHash values() const override { return m_values; }
        void remove(const QString& key) override { m_values.remove(key); }
        bool sync() override { return true; }
        QVariantHash m_values;
    } m_sub;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Lines of "key=value"; keys and values are any text.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    // Both live on the stack: the extra references keep the counts from reaching zero.
    MemorySettings group;
    group.addRef();
    group.m_sub.addRef();
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            group.m_sub.m_values.insert(line.left(eq), line.mid(eq + 1));
    }
    QHardwareChannelMap map;
    map.load(&group);
    QSet<QString> held;
    for (const QHardwareChannelConnection& c : map.connections()) {
        if (c.deviceChannel < 0 || c.deviceChannel > QHardwareChannelMap::MaxChannel || c.hardwareChannel < 0
            || c.hardwareChannel > QHardwareChannelMap::MaxChannel || c.channelType.isEmpty()
            || c.hardwareId.isEmpty())
            std::abort();
        const QString slot = c.channelType + QLatin1Char('@') + QString::number(c.deviceChannel);
        if (held.contains(slot))
            std::abort();
        held.insert(slot);
    }
    // What it saves loads back the same.
    map.save(&group);
    QHardwareChannelMap back;
    back.load(&group);
    if (back.size() != map.size() || back.connections().size() != map.connections().size())
        std::abort();
    return 0;
}
