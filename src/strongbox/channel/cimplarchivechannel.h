#pragma once

// One channel of a storage: its writer, readers and map objects, its name and parameters in
// location.ini ([CHANNEL%03d]) and its linked channels. The name and the links follow the
// location: loaded when it opens, emptied when it closes.

#include <mutex>
#include <string>

#include <strongbox/sbarchive.h>

#include "base/cobject.h"
#include "channel/cmask.h"

namespace strongbox {

class CArchLocation;
class CArchIoPort;
class CImplArchiveWriter;

class CImplArchiveChannel final : public TObject<IArchiveChannel>, public ICallback, public IArchive {
public:
    // `storage` is the owner (no reference); `port` the storage's completion port, handed to the writer.
    CImplArchiveChannel(IUnknown* storage, CArchLocation* location, int32_t number, CArchIoPort* port,
                        const std::string& settingsFolder = std::string());
    ~CImplArchiveChannel() override;
    CImplArchiveChannel(const CImplArchiveChannel&) = delete;
    CImplArchiveChannel& operator=(const CImplArchiveChannel&) = delete;

    // The first interface's base answers for both.
    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override
    {
        return TObject<IArchiveChannel>::QueryInterface(iid, out);
    }
    uint32_t AddRef() noexcept override { return TObject<IArchiveChannel>::AddRef(); }
    uint32_t Release() noexcept override { return TObject<IArchiveChannel>::Release(); }

    IArchiveLocation* Location() noexcept override;
    void SetName(const char16_t* name) noexcept override;
    void GetName(IStringW* name) noexcept override;
    void SetParam(const char* key, const char16_t* value) noexcept override;
    void GetParam(const char* key, IStringW* value) noexcept override;
    int32_t Number() noexcept override { return m_number; }
    int32_t IsEmpty() noexcept override;
    IArchiveWriter* Writer() noexcept override;
    IArchiveMapWriter* MapWriter() noexcept override;
    int32_t CreateReader(IArchiveReader** out, int32_t merging) noexcept override;
    int32_t CreateMapReader(IArchiveMapReader** out, int32_t merging) noexcept override;
    void SetLinkedChannels(IMaskRO* mask) noexcept override;
    IMaskRW* LinkedChannels() noexcept override { return &m_links; }
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    // ICallback: context 1 after the location opened, 0 when it closes.
    void Notify(int64_t first, uint64_t context, int64_t second, int64_t third) noexcept override;

    CImplArchiveWriter* WriterImpl() { return m_writer; }
    IUnknown* Storage() { return m_storage; }

private:
    void load();
    void unload();

    int32_t m_number;
    std::mutex m_nameLock; // the name is set by the caller and by the location's notifications
    std::u16string m_name;
    CMaskNorm m_links;
    CArchLocation* m_location;
    IUnknown* m_storage;
    CImplArchiveWriter* m_writer = nullptr;
};

} // namespace strongbox
