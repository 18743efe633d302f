#pragma once

#include "interfaces/ifobjectmanager.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <mutex>

// A registry of named objects of any kind (channel fakes, settings objects): lookup asks the object
// for the interface, with the registry's fallback of stripping the last "."-separated section.
class FakeChannelRegistry : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        if (!out)
            return false;
        *out = nullptr;
        QIfPtr<IfUnknownObject> found;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            QString key = name;
            while (!key.isEmpty() && !found) {
                found = m_objects.value(key);
                const int dot = key.lastIndexOf(QLatin1Char('.'));
                if (found || dot < 0)
                    break;
                key.truncate(dot);
            }
        }
        return found && found->queryInterface(iid, out);
    }
    using IfObjectManager::object;

    void add(const QString& name, IfUnknownObject* object)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_objects.insert(name, QIfPtr<IfUnknownObject>(object));
    }
    void remove(const QString& name)
    {
        QIfPtr<IfUnknownObject> removed;
        std::lock_guard<std::mutex> lock(m_mutex);
        removed = m_objects.take(name);
    }
    void clear()
    {
        QHash<QString, QIfPtr<IfUnknownObject>> removed;
        std::lock_guard<std::mutex> lock(m_mutex);
        removed.swap(m_objects);
    }

private:
    std::mutex m_mutex;
    QHash<QString, QIfPtr<IfUnknownObject>> m_objects;
};
