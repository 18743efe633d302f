#include "backup/cimplarchivebackup.h"
#include "base/cobject.h"
#include "builder/cimplarchivebuilder.h"
#include "files/cimplarchivefiles.h"
#include "repair/cimplarchiverepair.h"
#include "storage/cimplarchivestorage.h"

using namespace strongbox;

CImplArchiveFactory::CImplArchiveFactory() noexcept = default;

CImplArchiveFactory::CImplArchiveFactory(const CImplArchiveFactory& other) noexcept
{
    *this = other;
}

CImplArchiveFactory& CImplArchiveFactory::operator=(const CImplArchiveFactory& other) noexcept
{
    m_base.m_refs.store(other.m_base.m_refs.load());
    m_base.m_hook = other.m_base.m_hook;
    m_base.m_outer = other.m_base.m_outer;
    m_base.m_owned = other.m_base.m_owned;
    m_base.m_delegate = other.m_base.m_delegate;
    return *this;
}

CImplArchiveFactory::~CImplArchiveFactory() = default;

HRESULT CImplArchiveFactory::QueryInterface(const GUID& iid, void** out) noexcept
{
    if (m_base.m_outer && m_base.m_delegate)
        return m_base.m_outer->QueryInterface(iid, out);
    return _QueryInterface(iid, out);
}

uint32_t CImplArchiveFactory::AddRef() noexcept { return baseAddRef(m_base); }

uint32_t CImplArchiveFactory::Release() noexcept
{
    bool end = false;
    IReleaseHook* hook = m_base.m_hook;
    uint32_t n = baseRelease(m_base, end);
    if (end) {
        if (hook)
            hook->FinalRelease(this);
        else
            delete this;
    }
    return n;
}

HRESULT CImplArchiveFactory::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveFactory*>(this), iid, out, {IID_IUnknown, IID_IArchiveFactory});
}

void* CImplArchiveFactory::Create(ARCHIVE_OBJECT kind, IFrameAllocator* allocator) noexcept
{
    switch (kind) {
    case ArchiveStorage: return CreateArchive(allocator);
    case ArchiveRepair: return CreateRepair(allocator);
    case ArchiveBuilder: return CreateBuilder(allocator);
    case ArchiveBackupSrcLocal: return CreateBackupSrcLocal(allocator);
    case ArchiveBackupDstLocal: return CreateBackupDstLocal(allocator);
    case ArchiveBackupDstSplit: return CreateBackupDstSplit();
    case ArchiveBackupFiles: return CreateBackupFiles();
    case ArchiveInfo: return CreateInfo();
    }
    return nullptr;
}

IArchiveStorage* CImplArchiveFactory::CreateArchive(IFrameAllocator* allocator) noexcept
{
    try {
        return createObject<CImplArchiveStorage, IArchiveStorage>(new CImplArchiveStorage(this, allocator),
                                                                   IID_IArchiveStorage);
    } catch (...) {
        return nullptr;
    }
}
IArchiveRepair* CImplArchiveFactory::CreateRepair(IFrameAllocator* allocator) noexcept
{
    try {
        return createObject<CImplArchiveRepair, IArchiveRepair>(new CImplArchiveRepair(this, allocator),
                                                                 IID_IArchiveRepair);
    } catch (...) {
        return nullptr;
    }
}
IArchiveBuilder* CImplArchiveFactory::CreateBuilder(IFrameAllocator* allocator) noexcept
{
    try {
        return createObject<CImplArchiveBuilder, IArchiveBuilder>(new CImplArchiveBuilder(this, allocator),
                                                                   IID_IArchiveBuilder);
    } catch (...) {
        return nullptr;
    }
}
IArchiveBackupSrc* CImplArchiveFactory::CreateBackupSrcLocal(IFrameAllocator* allocator) noexcept
{
    try {
        return createObject<CImplArchiveBackupSrcLocal, IArchiveBackupSrc>(
            new CImplArchiveBackupSrcLocal(this, allocator), IID_IArchiveBackupSrc);
    } catch (...) {
        return nullptr;
    }
}
IArchiveBackupDst* CImplArchiveFactory::CreateBackupDstLocal(IFrameAllocator* allocator) noexcept
{
    try {
        return createObject<CImplArchiveBackupDstLocal, IArchiveBackupDst>(
            new CImplArchiveBackupDstLocal(this, allocator), IID_IArchiveBackupDst);
    } catch (...) {
        return nullptr;
    }
}
IArchiveBackupDst* CImplArchiveFactory::CreateBackupDstSplit() noexcept
{
    try {
        return createObject<CImplArchiveBackupDstSplit, IArchiveBackupDst>(new CImplArchiveBackupDstSplit(),
                                                                           IID_IArchiveBackupDst);
    } catch (...) {
        return nullptr;
    }
}
IArchiveBackupFiles* CImplArchiveFactory::CreateBackupFiles() noexcept
{
    try {
        return createObject<CImplArchiveBackupFiles, IArchiveBackupFiles>(new CImplArchiveBackupFiles(),
                                                                          IID_IArchiveBackupFiles);
    } catch (...) {
        return nullptr;
    }
}
IArchiveInfo* CImplArchiveFactory::CreateInfo() noexcept
{
    try {
        return createObject<CImplArchiveInfo, IArchiveInfo>(new CImplArchiveInfo(this), IID_IArchiveInfo);
    } catch (...) {
        return nullptr;
    }
}

IUnknown* CImplArchiveFactory::this_IUnknown() noexcept { return this; }
CImplArchiveFactory::operator IUnknown*() noexcept { return this; }
