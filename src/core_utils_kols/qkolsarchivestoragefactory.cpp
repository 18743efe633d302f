#include "qkolsarchivestoragefactory.h"

#include "qkolsarchivestorage.h"
#include "qkolsstorageadapters.h"

#include <strongbox/sbarchive.h>
#include <strongbox/sbguids.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>

namespace {

const char* const Source = "KolsArchive";


} // namespace

QKolsArchiveStorageFactory::QKolsArchiveStorageFactory(
    IfFrameAllocator* allocator, IfAppLog* log, const QString& folder)
    : m_allocator(allocator)
    , m_log(log)
    , m_folder(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder)
{
}

QKolsArchiveStorageFactory::~QKolsArchiveStorageFactory()
{
    // Once for every initialise that succeeded, whether or not the module gave a factory.
    if (m_module && m_initialised)
        m_module->Deinitialize();
    m_library.reset(); // the loader goes; the library stays mapped
}

bool QKolsArchiveStorageFactory::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfArchiveStorageFactory, IfUnknownInterface>(this, iid, out);
}

void QKolsArchiveStorageFactory::fail(const QString& reason)
{
    m_log.warning(0, "Can't load library!", Source, nullptr);
    if (!reason.isEmpty())
        m_log.warning(0, reason.toLocal8Bit().constData(), Source, nullptr);
}

bool QKolsArchiveStorageFactory::load()
{
    if (m_attempted)
        return m_initialised;
    m_attempted = true;
    const QString base = QDir(m_folder).absoluteFilePath(QStringLiteral("strongbox"));
    const QFileInfo folderInfo(QFileInfo(base).absolutePath());
    const QFileInfo fileInfo(QDir(m_folder).absoluteFilePath(QStringLiteral("libstrongbox.so")));
    if (folderInfo.permission(QFileDevice::WriteOther) || fileInfo.permission(QFileDevice::WriteOther)) {
        fail(QStringLiteral("%1 is writable by others").arg(
            folderInfo.permission(QFileDevice::WriteOther) ? folderInfo.absoluteFilePath()
                                                           : fileInfo.absoluteFilePath()));
        return false;
    }
    m_library = std::make_unique<QLibrary>(base);
    if (!m_library->load())
        fail(m_library->errorString());
    using Entry = IDllBase* (*)();
    auto entry = reinterpret_cast<Entry>(m_library->isLoaded() ? m_library->resolve("GetDllIfBase") : nullptr);
    if (entry) {
        m_module = entry();
        if (m_module && m_module->Initialize() != 0) {
            m_initialised = true;
            m_factory = static_cast<IArchiveFactory*>(m_module->GetInterface(strongbox::IID_IArchiveFactory));
            return true;
        }
    }
    m_library.reset();
    return false;
}

IfArchiveStorage* QKolsArchiveStorageFactory::createStorage()
{
    if (!m_factory)
        return nullptr;
    auto* storage = static_cast<IArchiveStorage*>(m_factory->Create(IArchiveFactory::ArchiveStorage, &m_allocator));
    return storage ? new QKolsArchiveStorage(storage, &m_allocator, &m_log) : nullptr;
}

IfArchiveStorageBuilder* QKolsArchiveStorageFactory::createBuilder()
{
    if (!m_factory)
        return nullptr;
    auto* builder = static_cast<IArchiveBuilder*>(m_factory->Create(IArchiveFactory::ArchiveBuilder, &m_allocator));
    return new QKolsArchiveStorageBuilder(&m_log, builder);
}
