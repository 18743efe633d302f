#include "fakestrongboxhost.h"

using namespace strongbox;

namespace {
template <class T>
HRESULT answer(T* self, const GUID& iid, void** out, const GUID& own)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == own) {
        *out = self;
        self->AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}
} // namespace

HRESULT FakeSbFrameMeta::QueryInterface(const GUID& iid, void** out) noexcept { return answer(this, iid, out, IID_IFrameMeta); }

void FakeSbFrameMeta::SetMetaItems(const uint8_t* bytes, int32_t length) noexcept
{
    if (bytes && length > 0)
        items.assign(bytes, bytes + length);
}

int32_t FakeSbFrameMeta::CopyFrom(IFrameMeta* s) noexcept
{
    if (!s)
        return 0;
    SetWidth(s->Width());
    SetHeight(s->Height());
    SetFieldA(s->FieldA());
    SetTime(s->Time());
    SetType(s->Codec(), s->FrameType());
    SetMarker(s->Marker());
    SetFlags(s->Flags());
    SetFieldB(s->FieldB());
    SetFieldC(s->FieldC());
    SetMetaItems(s->MetaItems(), s->MetaItemsSize());
    return 1;
}

HRESULT FakeSbFrameRaw::QueryInterface(const GUID& iid, void** out) noexcept { return answer(this, iid, out, IID_IFrameRaw); }

int32_t FakeSbFrameRaw::CopyFrom(IFrameRaw* s) noexcept
{
    if (!s)
        return 0;
    for (int p = 0; p < 3; ++p) {
        offset[p] = s->PlaneOffset(p);
        pitch[p] = s->PlanePitch(p);
    }
    return 1;
}

FakeSbFrame::FakeSbFrame(FakeSbFrameAllocator* owner, int32_t size) : data(size_t(size)), m_owner(owner)
{
    m_owner->live++;
}

FakeSbFrame::~FakeSbFrame() { m_owner->live--; }

HRESULT FakeSbFrame::QueryInterface(const GUID& iid, void** out) noexcept { return answer(this, iid, out, IID_IFrame); }

uint32_t FakeSbFrame::AddRef() noexcept
{
    m_refs.fetch_add(1);
    return 1;
}

uint32_t FakeSbFrame::Release() noexcept
{
    if (m_refs.fetch_sub(1) == 1) {
        delete this;
        return 0;
    }
    return 1;
}

HRESULT FakeSbFrameAllocator::QueryInterface(const GUID& iid, void** out) noexcept
{
    return answer(this, iid, out, IID_IFrameAllocator);
}

IFrame* FakeSbFrameAllocator::Allocate(int32_t size) noexcept
{
    if (refuse || size <= 0 || size > 0x8000000)
        return nullptr;
    allocations++;
    return new FakeSbFrame(this, size);
}

IFrame* FakeSbFrameAllocator::Copy(IFrame* source) noexcept
{
    if (!source)
        return nullptr;
    IFrame* f = Allocate(source->Size());
    if (!f)
        return nullptr;
    std::copy(source->Data(), source->Data() + source->Size(), f->Data());
    f->Meta()->CopyFrom(source->Meta());
    f->Raw()->CopyFrom(source->Raw());
    return f;
}

HRESULT FakeSbLog::QueryInterface(const GUID& iid, void** out) noexcept { return answer(this, iid, out, IID_IAppLog); }

int32_t FakeSbLog::Write(int32_t, const char* text, const char*, const char*) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_lines.emplace_back(text ? text : "");
    return 1;
}

int32_t FakeSbLog::Event(int32_t kind, const char16_t* text, int32_t severity, const char* source, int32_t, int32_t,
                         int32_t, int32_t, int32_t, int32_t, int32_t) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_events.push_back({kind, text ? text : u"", severity, source ? source : ""});
    return 0;
}

std::vector<std::string> FakeSbLog::lines() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lines;
}

int FakeSbLog::count(const std::string& line) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    int n = 0;
    for (const auto& l : m_lines)
        n += l == line;
    return n;
}

std::vector<FakeSbLog::EventRecord> FakeSbLog::events() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_events;
}

HRESULT FakeSbProgress::QueryInterface(const GUID& iid, void** out) noexcept
{
    return answer(this, iid, out, IID_IProgressCallback);
}

int32_t FakeSbProgress::Progress(int32_t, int64_t current, int64_t minimum, int64_t maximum) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_reports.push_back({current, minimum, maximum});
    if (m_cancelWhen)
        return m_cancelWhen(m_reports.back()) ? 0 : 1;
    return m_cancelAt != 0 && int(m_reports.size()) >= m_cancelAt ? 0 : 1;
}

std::vector<FakeSbProgress::Report> FakeSbProgress::reports() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_reports;
}
