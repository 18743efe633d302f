#pragma once

#include "qcontextdata.h"

class ArchivePlayerInterface;
class HuxInterface;

// Where and how an item is shown (live or archive, which archive player, which window): the
// owner's context as base, with local overrides on top. Setting a key's empty value drops the
// override, so the base shows through again.
class QItemContext
{
public:
    QItemContext() = default;
    QItemContext(const QContextData& base)
        : m_base(base)
    {
    }

    void setBase(const QContextData& base) { m_base = base; }
    void setOverrides(const QContextData& overrides) { m_overrides = overrides; }
    QContextData overrides() const { return m_overrides; }

    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    // An invalid variant drops the override.
    void setValue(const QString& key, const QVariant& value);
    // The base with every override over it: what is handed on.
    QContextData data() const;

    // 0 live, 1 archive, -1 (or anything else) not decided.
    int archMode() const;
    void setArchMode(int mode);
    int archNumber() const;
    void setArchNumber(int number);
    // archNumber when the archive service has such a player, else 0.
    int validArchNumber(HuxInterface* app) const;
    ArchivePlayerInterface* archivePlayer(HuxInterface* app) const;
    QString window() const;
    void setWindow(const QString& window);
    int windowNumber() const;
    void setWindowNumber(int number);
    // A channel object name rebuilt as the live (mode 0) or archive (mode 1) channel of this
    // context; any other name, or another mode, is returned as given.
    QString channelName(const QString& channel) const;

private:
    QContextData m_base;
    QContextData m_overrides;
};
