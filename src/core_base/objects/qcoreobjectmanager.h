#pragma once

#include "interfaces/ifobjectmanager.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <mutex>
#include <vector>

// The engine's registry of named objects. Providers and consumers meet in it by name; the factories
// registered under a type name ("object", "video", ...) make the objects of unregistered names below
// it on their first lookup. It carries the engine's life-cycle stages to the objects that want them
// and drops, after save and exit, the objects that nobody else holds.
class QCoreObjectManager : public IfObjectManager
{
public:
    QCoreObjectManager() = default;
    // Releases every remaining object.
    ~QCoreObjectManager() override;
    QCoreObjectManager(const QCoreObjectManager&) = delete;
    QCoreObjectManager& operator=(const QCoreObjectManager&) = delete;

    using IfObjectManager::object;

    // IfUnknownInterface and IfObjectManager; adds no reference.
    bool queryInterface(const QGuid& iid, void** out) override;

    QStringList names() const override;
    bool contains(const QString& name) const override;
    bool registerObject(const QString& name, IfUnknownObject* object) override;
    // The exact name, else the object that the factory of the longest registered prefix makes for
    // it. When two threads make the same object at once, both get the one registered first.
    bool object(const QString& name, const QGuid& iid, void** out) override;

    // The engine root's stages; save and exit also drop what only the registry holds.
    void init();
    void start();
    void load();
    void save();
    void stop();
    void exit();

    // The number of the last stage broadcast, 0 before init.
    int stage() const;
    // A registered name is made only of A-Z, a-z, 0-9, "." and "_" and is not empty.
    static bool isValidName(const QString& name);

private:
    void broadcast(int stage);
    // Removes the entries nobody else holds; the caller releases them once the lock is free.
    std::vector<IfUnknownObject*> takeUnused();
    void cleanup();
    bool registerLocked(const QString& name, IfUnknownObject* object);
    static void catchUp(IfUnknownObject* object, int stage);

    // Not recursive: factories and stage calls must not call back into the registry.
    mutable std::mutex m_mutex;
    int m_stage = 0;
    QHash<QString, IfUnknownObject*> m_objects;
};
