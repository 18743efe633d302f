#pragma once

#include "fakeapp.h"
#include "fakeaudiobackmixer.h"
#include "fakeaudiochannel.h"
#include "fakechannelregistry.h"
#include "fakeclockscheduler.h"
#include "fakelog.h"
#include "fakesoundbackchannel.h"
#include "fakevideochannel.h"
#include "qaudiobackmixerfactory.h"
#include "qcorepluginnetworkrtsp.h"
#include "qmediaframeallocator.h"
#include "rtsptesting.h"
#include "rtsptestserverprocess.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

// The RTSP plugin on a fake engine: its main thread is drained by the test, its channel objects
// are fakes registered as "video", "audio" and "back".
class RtspEngine
{
public:
    static constexpr const char* Python = "/usr/bin/python3";

    RtspEngine()
    {
        app.setLog(&log);
        app.setObjects(&objects);
        app.setMainThread(&mainThread);
        app.setFrameAllocator(&allocator);
        objects.add(QStringLiteral("video"), static_cast<IfVideoChannel*>(video.get()));
        objects.add(QStringLiteral("audio"), static_cast<IfAudioChannel*>(audio.get()));
        objects.add(QStringLiteral("back"), static_cast<IfAudioBackChannel*>(back.get()));
        plugin.init(&app, QString());
        plugin.start();
    }
    ~RtspEngine()
    {
        plugin.stop();
        plugin.exit();
        objects.clear();
    }

    bool pump(const std::function<bool()>& condition, int timeoutMsec = 10000)
    {
        return rtsptesting::waitFor(
            condition, [this] { mainThread.runPending(); }, timeoutMsec);
    }
    int videoFrames(int codec) const
    {
        int n = 0;
        for (const FakeVideoChannel::Sent& s : video->sentFrames())
            n += s.frame && s.frame->meta() && s.frame->meta()->codec() == codec ? 1 : 0;
        return n;
    }
    int audioFrames(int codec) const
    {
        int n = 0;
        for (const QIfPtr<IfFrame>& f : audio->frames())
            n += f && f->meta() && f->meta()->codec() == codec ? 1 : 0;
        return n;
    }
    int logIndex(const QString& text, const QString& source = QString(), int from = 0) const
    {
        const QList<FakeLog::Line> lines = log.lines();
        for (int i = from; i < lines.size(); ++i)
            if (lines[i].text == text && (source.isEmpty() || lines[i].source == source))
                return i;
        return -1;
    }

    // Members in destruction order: frames held by the channels go back before the allocator.
    QMediaFrameAllocator allocator;
    FakeLog log;
    FakeChannelRegistry objects;
    QFakeClockScheduler mainThread;
    // The engine root answers the real mixer factory, so a real back channel can mix.
    QAudioBackMixerFactory mixers { &app };
    FakeMixingApp app { &mixers };
    QIfPtr<FakeVideoChannel> video = FakeVideoChannel::create();
    QIfPtr<FakeAudioChannel> audio = FakeAudioChannel::create();
    QIfPtr<FakeSoundBackChannel> back = FakeSoundBackChannel::create();
    QCorePluginNetworkRtsp plugin;
};

