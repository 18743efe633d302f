#include "channel/cimplarchivechannel.h"

#include "location/carchlocation.h"
#include "maps/cimplarchivemap.h"
#include "reader/cimplarchivereader.h"
#include "text.h"
#include "writer/cimplarchivewriter.h"

namespace strongbox {

namespace {
constexpr uint64_t CodeClosed = 0;
constexpr uint64_t CodeOpened = 1;
constexpr const char* LinkedKey = "LINKED_CHANNELS";
constexpr const char* NameKey = "NAME";

template <class T>
T* owned(T* object)
{
    if (object) {
        object->m_base.m_owned = 1;
        object->AddRef();
    }
    return object;
}
} // namespace

CImplArchiveChannel::CImplArchiveChannel(IUnknown* storage, CArchLocation* location, int32_t number,
                                         CArchIoPort* port, const std::string& settingsFolder)
    : m_number(number), m_location(location), m_storage(storage)
{
    m_writer = new CImplArchiveWriter(static_cast<IArchiveChannel*>(this), number, location, port, settingsFolder);
    if (m_location) {
        m_location->OpenNotifier().Callbacks()->Register(this, CodeOpened);
        m_location->CloseNotifier().Callbacks()->Register(this, CodeClosed);
        if (m_location->IsOpen())
            load();
    }
}

CImplArchiveChannel::~CImplArchiveChannel()
{
    if (m_location) {
        m_location->OpenNotifier().Callbacks()->Unregister(this, CodeOpened);
        m_location->CloseNotifier().Callbacks()->Unregister(this, CodeClosed);
    }
    delete m_writer;
}

IArchiveLocation* CImplArchiveChannel::Location() noexcept { return m_location; }

void CImplArchiveChannel::SetName(const char16_t* name) noexcept
{
    try {
        std::u16string text = name ? std::u16string(name) : std::u16string();
        {
            std::lock_guard<std::mutex> g(m_nameLock);
            m_name = text;
        }
        if (m_location)
            m_location->SetChannelValue(m_number, NameKey, archiveos::utf16ToUtf8(text));
    } catch (...) {
    }
}

void CImplArchiveChannel::GetName(IStringW* name) noexcept
{
    if (!name)
        return;
    try {
        std::u16string copy;
        {
            std::lock_guard<std::mutex> g(m_nameLock);
            copy = m_name;
        }
        name->Set(copy.c_str());
    } catch (...) {
    }
}

void CImplArchiveChannel::SetParam(const char* key, const char16_t* value) noexcept
{
    if (!key || !m_location)
        return;
    try {
        m_location->SetChannelValue(m_number, key, value ? archiveos::utf16ToUtf8(value) : std::string());
    } catch (...) {
    }
}

void CImplArchiveChannel::GetParam(const char* key, IStringW* value) noexcept
{
    if (!value)
        return;
    try {
        std::string text = key && m_location ? m_location->ChannelValue(m_number, key) : std::string();
        value->Set(archiveos::utf8ToUtf16(text).c_str());
    } catch (...) {
    }
}

int32_t CImplArchiveChannel::IsEmpty() noexcept
{
    if (!m_location)
        return 1;
    return m_location->Index()->ChannelHasFiles(m_number) ? 0 : 1;
}

IArchiveWriter* CImplArchiveChannel::Writer() noexcept { return m_writer; }

IArchiveMapWriter* CImplArchiveChannel::MapWriter() noexcept
{
    return m_location ? m_location->Maps()->MapWriter(m_number) : nullptr;
}

int32_t CImplArchiveChannel::CreateReader(IArchiveReader** out, int32_t merging) noexcept
{
    if (!out)
        return 0;
    *out = CreateArchiveReader(static_cast<IArchiveChannel*>(this), m_number, m_location, merging != 0);
    return 0;
}

int32_t CImplArchiveChannel::CreateMapReader(IArchiveMapReader** out, int32_t merging) noexcept
{
    if (!out)
        return 0;
    *out = nullptr;
    IUnknown* self = static_cast<IArchiveChannel*>(this);
    std::string root = m_location ? m_location->Folder() : std::string();
    CArchDayMapFile::Refused refused = m_location ? m_location->MapSet().RefusedReport() : CArchDayMapFile::Refused();
    if (merging && m_number < AlternateChannelOffset) {
        CImplArchiveMapReader* main = owned(new (std::nothrow) CImplArchiveMapReader(self, m_number, root, refused, m_location));
        CImplArchiveMapReader* alternate = owned(
            new (std::nothrow) CImplArchiveMapReader(nullptr, m_number + AlternateChannelOffset, root, refused, m_location));
        if (main)
            *out = createObject<CImplArchiveMapReaderEx, IArchiveMapReader>(
                new (std::nothrow) CImplArchiveMapReaderEx(self, m_number, main, alternate), IID_IArchiveMapReader);
        // The merging reader holds its own references.
        if (main)
            main->Release();
        if (alternate)
            alternate->Release();
        return 0;
    }
    *out = createObject<CImplArchiveMapReader, IArchiveMapReader>(
        new (std::nothrow) CImplArchiveMapReader(self, m_number, root, refused, m_location), IID_IArchiveMapReader);
    return 0;
}

void CImplArchiveChannel::SetLinkedChannels(IMaskRO* mask) noexcept
{
    if (!mask)
        return;
    m_links.Assign(mask);
    if (m_location) {
        try {
            m_location->SetChannelValue(m_number, LinkedKey, archiveos::utf16ToUtf8(m_links.Text()));
        } catch (...) {
        }
    }
}

void CImplArchiveChannel::Notify(int64_t, uint64_t context, int64_t, int64_t) noexcept
{
    if (context == CodeOpened)
        load();
    else if (context == CodeClosed)
        unload();
}

void CImplArchiveChannel::load()
{
    try {
        std::u16string name = archiveos::utf8ToUtf16(m_location->ChannelName(m_number));
        std::u16string links = archiveos::utf8ToUtf16(m_location->ChannelValue(m_number, LinkedKey));
        {
            std::lock_guard<std::mutex> g(m_nameLock);
            m_name = name;
        }
        m_links.FromString(links.c_str());
    } catch (...) {
    }
}

void CImplArchiveChannel::unload()
{
    {
        std::lock_guard<std::mutex> g(m_nameLock);
        m_name.clear();
    }
    m_links.Clear();
}

HRESULT CImplArchiveChannel::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveChannel*>(this), iid, out, {IID_IUnknown, IID_IArchiveChannel});
}

} // namespace strongbox
