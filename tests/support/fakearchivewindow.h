#pragma once

#include "interfaces/ifarchive.h"
#include "qnotify.h"

#include <QtCore/QList>

// The archive service with one reader: the time window a player shows (what the recorder's map and
// bookmark sessions ask for) and the streams registered with it.
class FakeArchiveWindow : public IfArchive, public IfArchiveReader
{
public:
    bool queryInterface(const QGuid&, void**) override { return false; }
    int readerCount() const override { return 1; }
    IfArchiveReader* reader(int index) override { return index == 0 ? this : nullptr; }
    QString name() const override { return QStringLiteral("Remote archives"); }
    void setRange(qint64 b, qint64 e) override
    {
        begin = b;
        end = e;
        range.notify(nullptr, 0);
    }
    qint64 rangeBegin() const override { return begin; }
    qint64 rangeEnd() const override { return end; }
    IfNotify* rangeNotifier() override { return &range; }
    IfMediaStream* videoStream() override { return nullptr; }
    IfMediaStream* audioStream() override { return nullptr; }
    bool registerVideoStream(IfMediaStream* s) override
    {
        streams << s;
        return true;
    }
    bool unregisterVideoStream(IfMediaStream* s) override { return streams.removeOne(s); }
    bool registerAudioStream(IfMediaStream* s) override { return registerVideoStream(s); }
    bool unregisterAudioStream(IfMediaStream* s) override { return unregisterVideoStream(s); }
    bool registerStream(IfMediaStream* s) override { return registerVideoStream(s); }
    bool unregisterStream(IfMediaStream* s) override { return unregisterVideoStream(s); }

    qint64 begin = 0;
    qint64 end = 0;
    QNotify range;
    QList<IfMediaStream*> streams;
};
