#include "objects/qcoreobjectmanager.h"

#include "qassert.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>

namespace {
template <class I> I* lookup(IfUnknownObject* object)
{
    I* found = nullptr;
    if (object && object->queryInterface(I::IID, reinterpret_cast<void**>(&found)) && found)
        return found;
    return nullptr;
}
} // namespace

QCoreObjectManager::~QCoreObjectManager()
{
    QHash<QString, IfUnknownObject*> objects;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        objects.swap(m_objects);
    }
    for (IfUnknownObject* object : qAsConst(objects))
        object->release();
}

bool QCoreObjectManager::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
}

QStringList QCoreObjectManager::names() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_objects.keys();
}

bool QCoreObjectManager::contains(const QString& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_objects.contains(name);
}

bool QCoreObjectManager::isValidName(const QString& name)
{
    static const QRegularExpression refused(QStringLiteral("[^A-Za-z0-9._]+"));
    return !name.isEmpty() && !name.contains(refused);
}

bool QCoreObjectManager::registerObject(const QString& name, IfUnknownObject* object)
{
    if (!Q_ASSERTL(object))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    return registerLocked(name, object);
}

bool QCoreObjectManager::registerLocked(const QString& name, IfUnknownObject* object)
{
    if (m_objects.contains(name) || !isValidName(name))
        return false;
    object->addRef();
    m_objects.insert(name, object);
    catchUp(object, m_stage);
    return true;
}

// A late object hears the start-up stages it missed, in order, and load while a connection is open;
// after stop it hears nothing.
void QCoreObjectManager::catchUp(IfUnknownObject* object, int stage)
{
    if (stage < IfObjectStage::Init || stage >= IfObjectStage::Stop)
        return;
    IfObjectStage* staged = lookup<IfObjectStage>(object);
    if (!staged)
        return;
    staged->setStage(IfObjectStage::Init);
    staged->setStage(IfObjectStage::Start);
    if (stage == IfObjectStage::Load)
        staged->setStage(IfObjectStage::Load);
    staged->release();
}

bool QCoreObjectManager::object(const QString& name, const QGuid& iid, void** out)
{
    if (!out)
        return false;
    IfUnknownObject* created = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (IfUnknownObject* found = m_objects.value(name))
            return found->queryInterface(iid, out);
        QString prefix = name;
        for (;;) {
            const int dot = prefix.lastIndexOf(QLatin1Char('.'));
            if (dot < 0)
                break;
            prefix.truncate(dot);
            if (prefix.isEmpty())
                break;
            IfObjectFactory* factory = lookup<IfObjectFactory>(m_objects.value(prefix));
            if (!factory)
                continue;
            const bool made = factory->create(name, &created) && created;
            factory->release();
            if (made)
                break;
            created = nullptr;
        }
    }
    if (!created)
        return false;
    // Registered with the lock released, as a factory may be slow; whoever registered first wins.
    IfUnknownObject* chosen = created;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!registerLocked(name, created)) {
            if (IfUnknownObject* registered = m_objects.value(name))
                chosen = registered;
        }
        chosen->addRef();
    }
    const bool ok = chosen->queryInterface(iid, out);
    chosen->release();
    // A loser of the race dies here, outside the lock.
    created->release();
    return ok;
}

int QCoreObjectManager::stage() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stage;
}

void QCoreObjectManager::broadcast(int stage)
{
    m_stage = stage;
    const QList<IfUnknownObject*> snapshot = m_objects.values();
    for (IfUnknownObject* object : snapshot) {
        if (IfObjectStage* staged = lookup<IfObjectStage>(object)) {
            staged->setStage(stage);
            staged->release();
        }
    }
}

std::vector<IfUnknownObject*> QCoreObjectManager::takeUnused()
{
    std::vector<IfUnknownObject*> unused;
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        IfUnknownObject* object = it.value();
        object->addRef();
        IfObjectFactory* factory = lookup<IfObjectFactory>(object);
        // The registry's reference and the temporary one: nobody else holds it, and it is no factory.
        const bool idle = object->refCount() == 2;
        if (factory)
            factory->release();
        if (idle) {
            qDebug() << "Cleanup: object" << it.key();
            // Both the temporary and the registry's reference go once the lock is free.
            unused.push_back(object);
            unused.push_back(object);
            it = m_objects.erase(it);
        } else {
            object->release();
            ++it;
        }
    }
    return unused;
}

// Destructors may reach back into the registry, so the objects die after the lock is released.
void QCoreObjectManager::cleanup()
{
    std::vector<IfUnknownObject*> unused;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        unused = takeUnused();
    }
    for (IfUnknownObject* object : unused)
        object->release();
}

void QCoreObjectManager::init()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    broadcast(IfObjectStage::Init);
}

void QCoreObjectManager::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    broadcast(IfObjectStage::Start);
}

void QCoreObjectManager::load()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    broadcast(IfObjectStage::Load);
}

void QCoreObjectManager::save()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        broadcast(IfObjectStage::Save);
    }
    cleanup();
}

void QCoreObjectManager::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    broadcast(IfObjectStage::Stop);
}

void QCoreObjectManager::exit()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        broadcast(IfObjectStage::Exit);
    }
    cleanup();
}
