#pragma once

#include "tasks/qcoretask.h"
#include "qkolsarchivereader.h"
#include "qkolsarchivesocket.h"
#include "qkolsconnectionutils.h"

#include <QtCore/QString>

#include <memory>

class IfApp;
class IfKolsArchiveReaderCmd;
class IfVideoChannelService;
class QKolsArchive;
class QKolsArchiveStreamBase;
class QObjectProxyObserver;

// One socket of a recording server's archive port for one stream of one recorded camera, or for the
// server's audio (channel 5000). It connects only while its reader is open: the reader's commands
// arrive on the command object "object.kolsArchiveReader.<device>.<archive>.<channel>.<stream>" and
// become archive-port requests; the replies go back to the reader and to the playback stream.
// Runs on the archive set's queue, which is also the socket's thread; no locks.
class QKolsArchiveConnection1 : public QKolsArchiveSocket
{
public:
    QKolsArchiveConnection1(
        QKolsArchive* archive, int channel, int streamNumber, const QString& deviceId, int archiveNum);
    ~QKolsArchiveConnection1() override;
    QKolsArchiveConnection1(const QKolsArchiveConnection1&) = delete;
    QKolsArchiveConnection1& operator=(const QKolsArchiveConnection1&) = delete;

    static QString commandObjectName(const QString& deviceId, int archiveNum, int channel, int streamNumber);


    // The reader-command handler.
    void readerCommand(int key, IfKolsArchiveReaderCmd* cmd);

    IfApp* app() const;
    QKolsArchive* archive() const { return m_archive; }
    int channel() const { return m_channel; }
    int streamNumber() const { return m_streamNumber; }
    int archiveNumber() const { return m_archiveNum; }
    bool isAudio() const;
    QString deviceId() const { return m_deviceId; }
    QString commandObject() const { return m_commandObject; }
    // The object name of the playback channel this connection feeds.
    QString channelObject() const { return m_channelObject; }
    QKolsArchiveReader* reader() const { return m_reader.get(); }
    QKolsArchiveStreamBase* stream() const { return m_stream.get(); }
    bool isLoggedIn() const { return m_loggedIn; }
    bool isConnectPending() const { return m_connectPending; }
    QString logSource() const;

private:
    void armConnect(qint64 delay);
    void connectRun();
    void socketStateChanged(int state, const QString& text) override;
    void loginResult(int status) override;
    void recordReceived(quint32 kind, const char* data, quint32 size) override;
    void onFrame(const char* data, quint32 size);
    void publish(const QString& text);

    const int m_channel;
    const int m_streamNumber;
    const int m_archiveNum;
    const QString m_deviceId;
    const QString m_commandObject;
    QString m_channelObject;
    bool m_loggedIn = false;
    bool m_connectPending = false;
    // Monotonic ms of the last keep-alive sent ahead of a seek; none yet while negative.
    qint64 m_lastKeepAlive = -1;
    std::unique_ptr<QObjectProxyObserver> m_commands;
    std::unique_ptr<QKolsArchiveReader> m_reader;
    std::unique_ptr<QKolsArchiveStreamBase> m_stream;
    bool m_streamRegistered = false;
    IfVideoChannelService* m_videoChannel = nullptr;
    QCoreTask m_task;
    QKolsFrameConverter m_converter;
};
