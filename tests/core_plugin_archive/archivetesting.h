#pragma once

// The pieces the archive plugin's tests share: frames whose metadata the test sets, and a live
// camera channel in a real object registry fed on a scheduler whose clock the test moves.

#include "archive/qarchivemessages.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakecmdline.h"
#include "fakedecoder.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "channels/qvideochannel.h"
#include "channels/qvideochannelobserver.h"

#include <QtCore/QByteArray>

#include <memory>

// An encoded picture: time, key or predicted, the event marker, and a payload that names it.
class ArchiveTestFrame : public QRefCounted<IfFrame>, public IfFrameMeta
{
public:
    static QIfPtr<ArchiveTestFrame> create(qint64 time, bool key, bool record = false, int size = 100)
    {
        return QIfPtr<ArchiveTestFrame>(new ArchiveTestFrame(time, key, record, size));
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfFrame, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    IfFrameMeta* meta() override { return this; }
    unsigned char* data() override { return reinterpret_cast<unsigned char*>(m_data.data()); }
    int size() const override { return m_data.size(); }
    int codec() const override { return IfFrame::VideoH264; }
    qint64 time() const override { return m_time; }
    int frameType() const override { return m_key ? IfFrameMeta::KeyFrame : 0; }
    bool record() const override { return m_record; }

private:
    ArchiveTestFrame(qint64 time, bool key, bool record, int size)
        : m_time(time)
        , m_key(key)
        , m_record(record)
        , m_data(size, char(time & 0x7f))
    {
    }
    qint64 m_time;
    bool m_key;
    bool m_record;
    QByteArray m_data;
};

// A real engine registry with one camera channel "video..live..0..hux..<n>" and its provider.
class ArchiveTestEngine
{
public:
    static constexpr qint64 FrameMs = 40; // 25 pictures a second

    ArchiveTestEngine()
    {
        registerArchiveMessages(&messages);
        messages.init(&app);
        app.setName(QStringLiteral("hux"));
        app.setIoManager(&messages);
        app.setCodecs(&codecs);
        app.setObjects(&registry);
        app.setCmdLine(&options);
        registry.registerObject(
            "video", QIfPtr<IfObjectFactory>(new QObjectFactory<QVideoChannel>(&app)).get());
    }
    ~ArchiveTestEngine()
    {
        for (auto& provider : providers)
            provider->disconnect();
        scheduler.clear();
        messages.exit();
    }

    // The provider of camera n, connected.
    QVideoChannelObserver1* camera(int n = 1)
    {
        auto provider = std::make_unique<QVideoChannelObserver1>(&scheduler, &app, 1, QStringLiteral("hux"));
        provider->connectEx(&registry, QStringLiteral("video..live..0..hux..%1").arg(n));
        scheduler.runPending();
        providers.push_back(std::move(provider));
        return providers.back().get();
    }
    IfVideoStream* stream(int n = 1)
    {
        IfVideoChannel* channel = nullptr;
        if (!registry.object(QStringLiteral("video..live..0..hux..%1").arg(n), &channel) || !channel)
            return nullptr;
        const QIfPtr<IfVideoChannel> held = QIfPtr<IfVideoChannel>::adopt(channel);
        return channel->stream(0);
    }

    FakeApp app;
    QIoManager messages;
    FakeCodecFactory codecs;
    FakeCmdLine options;
    QCoreObjectManager registry;
    QFakeClockScheduler scheduler;
    std::vector<std::unique_ptr<QVideoChannelObserver1>> providers;
};
