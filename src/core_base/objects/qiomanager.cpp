#include "objects/qiomanager.h"

#include "qassert.h"

#include <QtCore/QDebug>

namespace {
// Names arrive from peers (message frames, the HTTP API): control characters are shown escaped and
// an oversized name is cut, so that a name can neither forge log lines nor flood the log.
QByteArray printableName(const QByteArray& name)
{
    constexpr int MaxLength = 256;
    QByteArray text;
    const int length = qMin(name.size(), MaxLength);
    for (int i = 0; i < length; ++i) {
        const uchar c = uchar(name.at(i));
        if (c < 0x20 || c == 0x7f)
            text += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
        else
            text += char(c);
    }
    if (name.size() > MaxLength)
        text += "...";
    return text;
}
} // namespace

QIoManager::~QIoManager()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (IfIoAllocator* allocator : qAsConst(m_owned))
        delete allocator;
    m_owned.clear();
    m_byId.clear();
    m_byName.clear();
}

bool QIoManager::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfIoManager, IfUnknownInterface>(this, iid, out);
}

QByteArrayList QIoManager::names() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_byName.keys();
}

void QIoManager::add(const QGuid& iid, const char* name, IfIoAllocator* allocator)
{
    if (!allocator)
        return;
    const QByteArray key(name ? name : "");
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_byId.contains(iid) && !m_byName.contains(key)) {
        m_byId.insert(iid, allocator);
        m_byName.insert(key, allocator);
        m_owned.insert(allocator);
        return;
    }
    // A refused allocator is never used again; one that is already registered stays ours.
    if (!m_owned.contains(allocator))
        delete allocator;
}

bool QIoManager::create(const char* name, IfMsgBase** out)
{
    Q_ASSERTL(m_init);
    const QByteArray key(name ? name : "");
    IfIoAllocator* allocator = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        allocator = m_byName.value(key);
    }
    if (!allocator) {
        qWarning() << "Can't create message: " << printableName(key).constData();
        return false;
    }
    return createWith(allocator, out);
}

bool QIoManager::create(const QGuid& iid, IfMsgBase** out)
{
    Q_ASSERTL(m_init);
    IfIoAllocator* allocator = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        allocator = m_byId.value(iid);
    }
    if (!allocator) {
        qWarning() << "Can't create message: " << iid.toString();
        return false;
    }
    return createWith(allocator, out);
}

void QIoManager::init(IfApp* context)
{
    m_context.store(context);
    m_init.store(1);
}

void QIoManager::exit() { m_init.store(0); }

bool QIoManager::createWith(IfIoAllocator* allocator, IfMsgBase** out)
{
    // Outside the lock: an allocator may itself use the registry.
    return allocator->create(out, m_context.load());
}
