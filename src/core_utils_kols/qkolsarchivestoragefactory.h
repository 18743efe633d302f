#pragma once

#include "capplogwrapper.h"
#include "cframeallocatorwrapper.h"
#include "interfaces/ifarchivestorage.h"

#include <QtCore/QString>

#include <memory>

class IArchiveFactory;
class IDllBase;
class IfAppLog;
class IfFrameAllocator;
class QLibrary;

// The engine's door to the storage library: loads libstrongbox.so from the program's folder by its
// absolute path (a bare name would follow the loader's search order, which neither finds the
// program's folder nor keeps out a library planted elsewhere), initialises its module, and makes
// storage and builder adapters over the library's objects. Owns the allocator and log adapters the
// library calls back through, so everything made through it must be gone before it is destroyed.
// The library is never unloaded.
class QKolsArchiveStorageFactory final : public IfArchiveStorageFactory
{
public:
    // folder: where the library is looked for; empty means the program's folder.
    QKolsArchiveStorageFactory(IfFrameAllocator* allocator, IfAppLog* log, const QString& folder = QString());
    ~QKolsArchiveStorageFactory() override;
    QKolsArchiveStorageFactory(const QKolsArchiveStorageFactory&) = delete;
    QKolsArchiveStorageFactory& operator=(const QKolsArchiveStorageFactory&) = delete;

    // Loads and initialises the library; once. A library file or folder that others may write is
    // refused.
    bool load();

    bool queryInterface(const QGuid& iid, void** out) override;
    IfArchiveStorage* createStorage() override;
    IfArchiveStorageBuilder* createBuilder() override;

    bool isLoaded() const { return m_factory != nullptr; }
    CFrameAllocatorWrapper* allocatorAdapter() { return &m_allocator; }
    CAppLogWrapper* logAdapter() { return &m_log; }

private:
    void fail(const QString& reason);

    IDllBase* m_module = nullptr;
    IArchiveFactory* m_factory = nullptr;
    bool m_attempted = false;
    bool m_initialised = false;
    CFrameAllocatorWrapper m_allocator;
    CAppLogWrapper m_log;
    std::unique_ptr<QLibrary> m_library;
    const QString m_folder;
};
