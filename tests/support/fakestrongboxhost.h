#pragma once

// A fake host for the Strongbox library: frames with metadata and plane layout from an allocator
// that counts them, a log that keeps its lines and events, and a progress callback that cancels at
// a chosen report. Like the engine's adapters, only frames count references; the allocator, log and
// progress objects answer 1 to add-reference and release and belong to the test.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <strongbox/strongbox.h>

class FakeSbFrameMeta final : public IFrameMeta {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    void SetWidth(int32_t v) noexcept override { width = v; }
    void SetHeight(int32_t v) noexcept override { height = v; }
    void SetFieldA(int32_t v) noexcept override { fieldA = v; }
    void SetTime(int64_t v) noexcept override { time = v; }
    void SetType(int32_t c, int32_t t) noexcept override { codec = c, frameType = t; }
    void SetMarker(int32_t v) noexcept override { marker = v ? 1 : 0; }
    void SetFlags(int32_t v) noexcept override { flags = v & 0xFF; }
    void SetFieldB(int32_t v) noexcept override { fieldB = v; }
    void SetFieldC(int32_t v) noexcept override { fieldC = v; }
    void SetMetaItems(const uint8_t* bytes, int32_t length) noexcept override;
    const uint8_t* MetaItems() noexcept override { return items.empty() ? nullptr : items.data(); }
    int32_t MetaItemsSize() noexcept override { return int32_t(items.size()); }
    int64_t Time() noexcept override { return time; }
    int32_t FieldA() noexcept override { return fieldA; }
    int32_t Codec() noexcept override { return codec; }
    int32_t FrameType() noexcept override { return frameType; }
    int32_t Width() noexcept override { return width; }
    int32_t Height() noexcept override { return height; }
    int32_t Marker() noexcept override { return marker; }
    int32_t Flags() noexcept override { return flags; }
    int32_t FieldB() noexcept override { return fieldB; }
    int32_t FieldC() noexcept override { return fieldC; }
    int32_t CopyFrom(IFrameMeta* source) noexcept override;

    int32_t width = 0, height = 0, fieldA = 0, codec = 0, frameType = 0, marker = 0, flags = 0, fieldB = 0, fieldC = 0;
    int64_t time = 0;
    std::vector<uint8_t> items;
};

class FakeSbFrameRaw final : public IFrameRaw {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    void SetPlaneOffset(int32_t p, int32_t v) noexcept override { if (p >= 0 && p < 3) offset[p] = v; }
    int32_t PlaneOffset(int32_t p) noexcept override { return p >= 0 && p < 3 ? offset[p] : 0; }
    void SetPlanePitch(int32_t p, int32_t v) noexcept override { if (p >= 0 && p < 3) pitch[p] = v; }
    int32_t PlanePitch(int32_t p) noexcept override { return p >= 0 && p < 3 ? pitch[p] : 0; }
    int32_t CopyFrom(IFrameRaw* source) noexcept override;

    int32_t offset[3] = {}, pitch[3] = {};
};

class FakeSbFrameAllocator;

class FakeSbFrame final : public IFrame {
public:
    FakeSbFrame(FakeSbFrameAllocator* owner, int32_t size);
    ~FakeSbFrame() override;
    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override;
    uint32_t Release() noexcept override;
    uint8_t* Data() noexcept override { return data.data(); }
    int32_t Size() noexcept override { return int32_t(data.size()); }
    int32_t Capacity() noexcept override { return int32_t(data.capacity()); }
    IFrameRaw* Raw() noexcept override { return &raw; }
    IFrameMeta* Meta() noexcept override { return &meta; }

    int32_t refs() const { return m_refs.load(); }

    std::vector<uint8_t> data;
    FakeSbFrameMeta meta;
    FakeSbFrameRaw raw;

private:
    FakeSbFrameAllocator* m_owner;
    std::atomic<int32_t> m_refs{1};
};

// Same limits as the engine allocator: refuses 0 bytes and more than 0x8000000.
class FakeSbFrameAllocator final : public IFrameAllocator {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    IFrame* Allocate(int32_t size) noexcept override;
    IFrame* Copy(IFrame* source) noexcept override;
    int32_t FramesInUse() noexcept override { return live.load(); }
    int32_t IdleFrames() noexcept override { return 0; }
    int64_t PoolBytes() noexcept override { return 0; }
    int32_t Purge() noexcept override { return 0; }

    std::atomic<int32_t> live{0};
    std::atomic<int32_t> allocations{0};
    bool refuse = false;
};

class FakeSbLog final : public IAppLog {
public:
    struct EventRecord {
        int32_t kind;
        std::u16string text;
        int32_t severity;
        std::string source;
    };
    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    int32_t Write(int32_t level, const char* text, const char* source, const char* detail) noexcept override;
    int32_t Event(int32_t kind, const char16_t* text, int32_t severity, const char* source, int32_t, int32_t,
                  int32_t, int32_t, int32_t, int32_t, int32_t) noexcept override;

    std::vector<std::string> lines() const;
    int count(const std::string& line) const;
    std::vector<EventRecord> events() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
    std::vector<EventRecord> m_events;
};

// Answers 1 until report number `cancelAt` (counted from 1; 0 never cancels), which gets 0; or 0 to
// the first report the predicate picks.
class FakeSbProgress final : public IProgressCallback {
public:
    struct Report {
        int64_t current, minimum, maximum;
    };
    explicit FakeSbProgress(int cancelAt = 0) : m_cancelAt(cancelAt) {}
    explicit FakeSbProgress(std::function<bool(const Report&)> cancelWhen) : m_cancelAt(0), m_cancelWhen(std::move(cancelWhen)) {}
    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    int32_t Progress(int32_t context, int64_t current, int64_t minimum, int64_t maximum) noexcept override;

    std::vector<Report> reports() const;

private:
    int m_cancelAt;
    std::function<bool(const Report&)> m_cancelWhen;
    mutable std::mutex m_lock;
    std::vector<Report> m_reports;
};
