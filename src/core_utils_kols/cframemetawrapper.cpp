#include "cframemetawrapper.h"

#include "cstrongboxguid.h"
#include "interfaces/ifframe.h"
#include "qassert.h"
#include "channels/qframemetadatablock.h"
#include "texts/qtimestamp.h"

#include <strongbox/sbguids.h>

#include <cstdlib>
#include <limits>
#include <string>

using namespace strongbox;

namespace {

constexpr int TextFlag = 0x8;

} // namespace

CFrameMetaWrapper::CFrameMetaWrapper(IfFrameMeta* meta, IfFrameAllocator* allocator)
    : m_meta(meta)
    , m_allocator(allocator)
{
    Q_ASSERTL(m_meta);
}

HRESULT CFrameMetaWrapper::QueryInterface(const GUID& iid, void** out) noexcept
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IFrameMeta) {
        *out = static_cast<IFrameMeta*>(this);
        return S_OK;
    }
    if (iid == IID_EngineFrameMeta && m_meta) {
        *out = m_meta;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

void CFrameMetaWrapper::SetWidth(int32_t width) noexcept
{
    if (m_meta)
        m_meta->setCx(width);
}

void CFrameMetaWrapper::SetHeight(int32_t height) noexcept
{
    if (m_meta)
        m_meta->setCy(height);
}

void CFrameMetaWrapper::SetFieldA(int32_t value) noexcept
{
    if (m_meta)
        m_meta->setDeviceChannel(value);
}

namespace {

// The UTC time of a local file time. Every local-time conversion re-reads the zone, and the library
// sets the time of every frame it reads: within one local hour that holds no zone change the offset
// is that of its first millisecond, so it is worked out once per hour (per thread and zone setting).
qint64 utcOfLocalFileTime(int64_t fileTime)
{
    constexpr qint64 HourMs = 3600000;
    constexpr qint64 EpochMs = 11644473600000LL; // 1601-01-01 to 1970-01-01
    if (fileTime < 0)
        return QTimestamp::fromWindowsTime(fileTime);
    const qint64 local = fileTime / 10000 - EpochMs;
    if (local < 0)
        return QTimestamp::fromWindowsTime(fileTime);
    thread_local qint64 hour = -1;
    thread_local qint64 offset = 0;
    thread_local bool steady = false;
    thread_local std::string lastZone;
    const char* zone = std::getenv("TZ");
    const qint64 h = local / HourMs;
    if (h != hour || lastZone != (zone ? zone : "")) {
        const qint64 first = QTimestamp::localToUtc(h * HourMs);
        const qint64 last = QTimestamp::localToUtc(h * HourMs + HourMs - 1);
        steady = last - first == HourMs - 1;
        offset = first - h * HourMs;
        hour = h;
        lastZone = zone ? zone : "";
    }
    return steady ? local + offset : QTimestamp::fromWindowsTime(fileTime);
}

} // namespace

void CFrameMetaWrapper::SetTime(int64_t fileTime) noexcept
{
    if (m_meta)
        m_meta->setTime(utcOfLocalFileTime(fileTime));
}

void CFrameMetaWrapper::SetType(int32_t nCodec, int32_t frameType) noexcept
{
    if (!m_meta)
        return;
    int codec = nCodec;
    int picture = 1;
    bool codecMustBeZero = false;
    switch (frameType) {
    case 0:
        picture = 0;
        break;
    case FrameKey:
        break;
    case FramePredicted:
        picture = 2;
        break;
    case FrameBidirectional:
        picture = 3;
        break;
    case FrameText:
    case FrameTextAlt:
        codec = IfFrame::VideoText;
        codecMustBeZero = true;
        m_meta->setFlags(frameType == FrameTextAlt ? m_meta->flags() | TextFlag : m_meta->flags() & ~TextFlag);
        break;
    case FrameRawVideo:
        codec = IfFrame::RawVideo;
        codecMustBeZero = true;
        break;
    case FrameAudio:
        codec = -nCodec;
        break;
    case FrameRawAudio:
        codec = IfFrame::RawAudio;
        codecMustBeZero = true;
        break;
    case FrameMetadata:
        codec = IfFrame::MetaData;
        codecMustBeZero = true;
        break;
    default:
        Q_ASSERTL(0);
        return;
    }
    if (codecMustBeZero)
        Q_ASSERTL(nCodec == 0);
    m_meta->setCodec(codec);
    m_meta->setFrameType(picture);
}

void CFrameMetaWrapper::SetMarker(int32_t marker) noexcept
{
    if (m_meta)
        m_meta->setRecord(marker != 0);
}

void CFrameMetaWrapper::SetFlags(int32_t flags) noexcept
{
    if (m_meta)
        m_meta->setFlags(flags & 0xFF);
}

void CFrameMetaWrapper::SetFieldB(int32_t value) noexcept
{
    if (m_meta)
        m_meta->setSamples(value);
}

void CFrameMetaWrapper::SetFieldC(int32_t value) noexcept
{
    if (m_meta)
        m_meta->setSampleRate(value);
}

void CFrameMetaWrapper::SetMetaItems(const uint8_t* bytes, int32_t length) noexcept
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_meta || !bytes || length <= 0)
        return;
    metaFromBytes(m_allocator, m_meta,
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), length));
}

const uint8_t* CFrameMetaWrapper::MetaItems() noexcept
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_meta || !metaToBytes(m_meta, m_block) || m_block.isEmpty()) {
        m_block.clear();
        return nullptr;
    }
    return reinterpret_cast<const uint8_t*>(m_block.constData());
}

int32_t CFrameMetaWrapper::MetaItemsSize() noexcept
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_meta)
        return 0;
    const int size = metaBlockSize(m_meta);
    return size > 0 ? size : 0;
}

int64_t CFrameMetaWrapper::Time() noexcept
{
    if (!m_meta)
        return 0;
    // The library asks a frame's time several times on its way to disk, and every local-time
    // conversion re-reads the zone (a stat of /etc/localtime): the last answer of this thread is
    // kept, keyed by the engine time and the zone setting it was made under.
    thread_local qint64 lastMs = std::numeric_limits<qint64>::min();
    thread_local int64_t lastTicks = 0;
    thread_local std::string lastZone;
    const qint64 ms = m_meta->time();
    const char* zone = std::getenv("TZ");
    if (ms != lastMs || lastZone != (zone ? zone : "")) {
        lastTicks = QTimestamp::toWindowsTime(ms);
        lastMs = ms;
        lastZone = zone ? zone : "";
    }
    return lastTicks;
}

int32_t CFrameMetaWrapper::FieldA() noexcept { return m_meta ? m_meta->deviceChannel() : 0; }

int32_t CFrameMetaWrapper::Codec() noexcept
{
    if (!m_meta)
        return 0;
    const int codec = m_meta->codec();
    if (codec == IfFrame::RawVideo || codec == IfFrame::VideoText || codec == IfFrame::RawAudio
        || codec == IfFrame::MetaData)
        return 0;
    return std::abs(codec);
}

int32_t CFrameMetaWrapper::FrameType() noexcept
{
    if (!m_meta)
        return FrameKey;
    const int codec = m_meta->codec();
    if (codec == IfFrame::MetaData)
        return FrameMetadata;
    if (codec == IfFrame::RawAudio)
        return FrameRawAudio;
    if (codec == IfFrame::RawVideo)
        return FrameRawVideo;
    if (codec == IfFrame::VideoText)
        return (m_meta->flags() & TextFlag) ? FrameTextAlt : FrameText;
    if (codec < 0)
        return FrameAudio;
    switch (m_meta->frameType()) {
    case 2:
        return FramePredicted;
    case 3:
        return FrameBidirectional;
    default:
        return FrameKey;
    }
}

int32_t CFrameMetaWrapper::Width() noexcept { return m_meta ? m_meta->cx() : 0; }
int32_t CFrameMetaWrapper::Height() noexcept { return m_meta ? m_meta->cy() : 0; }
int32_t CFrameMetaWrapper::Marker() noexcept { return m_meta && m_meta->record() ? 1 : 0; }
int32_t CFrameMetaWrapper::Flags() noexcept { return m_meta ? m_meta->flags() : 0; }
int32_t CFrameMetaWrapper::FieldB() noexcept { return m_meta ? m_meta->samples() : 0; }
int32_t CFrameMetaWrapper::FieldC() noexcept { return m_meta ? m_meta->sampleRate() : 0; }

int32_t CFrameMetaWrapper::CopyFrom(IFrameMeta* source) noexcept
{
    if (!source || !m_meta)
        return 0;
    void* engine = nullptr;
    if (source->QueryInterface(IID_EngineFrameMeta, &engine) == S_OK && engine) {
        m_meta->copy(static_cast<IfFrameMeta*>(engine));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_block.clear();
        return 1;
    }
    SetWidth(source->Width());
    SetHeight(source->Height());
    SetFieldA(source->FieldA());
    SetTime(source->Time());
    SetType(source->Codec(), source->FrameType());
    SetMarker(source->Marker());
    SetFlags(source->Flags());
    SetFieldB(source->FieldB());
    SetFieldC(source->FieldC());
    const uint8_t* items = source->MetaItems();
    SetMetaItems(items, items ? source->MetaItemsSize() : 0);
    return 1;
}
