#include "qlprimagecache.h"

#include "ifapp.h"
#include "interfaces/ifcmdline.h"
#include "interfaces/ifsettingsmanager.h"
#include "lpr/qlprmessages.h"
#include "qassert.h"
#include "texts/qfilenames.h"

QLprImageCache::QLprImageCache(IfApp* core)
    : m_core(core)
{
}

QLprImageCache::~QLprImageCache() = default;

QString QLprImageCache::deviceFolder(const QString& deviceId)
{
    // A device id from a server list may hold "/" or "..": it must not place a store elsewhere.
    QString name = deviceId;
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return qSafeFileName(name);
}

QString QLprImageCache::folder(const QString& deviceId) const
{
    QString root;
    if (m_core && m_core->cmdLine())
        root = m_core->cmdLine()->value(QStringLiteral("lpr.cache_path")).toString();
    if (root.isEmpty() && m_core && m_core->settings())
        root = m_core->settings()->corePath();
    return QStringLiteral("%1/LPRCache/%3").arg(root, deviceFolder(deviceId));
}

void QLprImageCache::setFreeSpaceSource(QLprSnapshotsManager::FreeSpaceSource source)
{
    m_freeSpace = std::move(source);
    for (const auto& s : m_stores)
        s->setFreeSpaceSource(m_freeSpace);
}

QLprSnapshotsManager* QLprImageCache::store(const QString& deviceId)
{
    auto it = m_stores.find(deviceId);
    if (it != m_stores.end())
        return it->get();
    auto made = std::make_shared<QLprSnapshotsManager>(m_core ? m_core->log() : nullptr);
    if (m_freeSpace)
        made->setFreeSpaceSource(m_freeSpace);
    made->setFolder(folder(deviceId));
    // Only this cache writes there: a load opens just the pictures the folder holds.
    made->setOwnsFolder(true);
    made->setMinFreeSpace(MinFreeSpace);
    m_stores.insert(deviceId, made);
    return made.get();
}

bool QLprImageCache::cached(const QString& dvrId, const char*) const
{
    if (!Q_ASSERTL(!dvrId.isEmpty()))
        return false;
    return dvrId != QLatin1String("kols");
}

void QLprImageCache::loadImages(const QString& dvrId, QLprEvent& event)
{
    if (!cached(dvrId, "load"))
        return;
    store(dvrId)->load(event, true, true);
}

void QLprImageCache::storeDetails(const QString& dvrId, IfLprGetDetails* cmd)
{
    if (!Q_ASSERTL(cmd) || !cached(dvrId, "store"))
        return;
    QLprEvent event;
    event.time = cmd->req().time;
    event.licenceNo = cmd->req().licenceNo;
    event.source = cmd->req().source;
    event.plateImg = cmd->res().plateImg;
    // The store reads back at most four vehicle pictures; more are not kept.
    event.screenshots = cmd->res().screenshots.mid(0, MaxScreenshots);
    store(dvrId)->store(event);
}

QString QLprImageCache::failure(const QString& dvrId) const
{
    const auto it = m_stores.find(dvrId);
    return it == m_stores.end() ? QString() : (*it)->failure();
}
