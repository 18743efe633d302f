#pragma once

// Header-only: the codec interfaces belong to core_media, which only its tests link.
#include "interfaces/ifframe.h"
#include "ifmediabackend.h"
#include "ifmediaobject.h"

#include <atomic>
#include <functional>
#include <set>

// A codec that hands every input on with one more reference, counting what it processed. A test may
// install a hook that runs inside process (to hold a pool thread there).
class FakeCodec : public IfMediaObject
{
public:
    explicit FakeCodec(std::atomic<int>* alive = nullptr) : m_alive(alive)
    {
        if (m_alive)
            ++*m_alive;
    }
    ~FakeCodec() override
    {
        if (m_alive)
            --*m_alive;
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfMediaObject, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
    }
    void destroy() override { delete this; }
    bool process(IfFrame* input, IfFrame** output) override
    {
        if (hook)
            hook();
        ++processed;
        input->addRef();
        *output = input;
        return true;
    }
    bool flush(IfFrame**) override { return false; }
    void reset() override { ++resets; }
    bool hasError() const override { return false; }

    std::function<void()> hook;
    int processed = 0;
    int resets = 0;

private:
    std::atomic<int>* m_alive;
};

// A back end with a chosen identifier that makes FakeCodec objects for a chosen set of codecs.
class FakeBackend : public IfMediaBackend
{
public:
    FakeBackend(QString id, std::set<int> decoders, std::set<int> encoders = {}, bool hardware = false,
                bool* destroyed = nullptr)
        : m_id(std::move(id)), m_decoders(std::move(decoders)), m_encoders(std::move(encoders)),
          m_hardware(hardware), m_destroyed(destroyed)
    {
    }
    ~FakeBackend() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    QString id() const override { return m_id; }
    QString title() const override { return QStringLiteral("Fake ") + m_id; }
    bool isHardware() const override { return m_hardware; }
    IfMediaObject* createDecoder(const QMediaCodecInfo& info, IfFrameAllocator*) override
    {
        ++decodersMade;
        lastInfo = info;
        return m_decoders.count(info.codec) ? new FakeCodec(&alive) : nullptr;
    }
    IfMediaObject* createEncoder(const QMediaCodecInfo& info, IfFrameAllocator*) override
    {
        lastInfo = info;
        return m_encoders.count(info.codec) ? new FakeCodec(&alive) : nullptr;
    }

    std::atomic<int> alive { 0 };
    int decodersMade = 0;
    QMediaCodecInfo lastInfo;

private:
    QString m_id;
    std::set<int> m_decoders;
    std::set<int> m_encoders;
    bool m_hardware;
    bool* m_destroyed;
};
