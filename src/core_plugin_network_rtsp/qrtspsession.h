#pragma once

#include "qaudioparserobserver.h"
#include "tasks/qcoretask.h"
#include "qrtspsessionlive555.h"
#include "qrtspsessionoptions.h"
#include "qvideoparserobserver.h"

#include <QtCore/QFile>
#include <QtCore/QHash>

#include <functional>
#include <memory>

class IfApp;
class IfAudioBackChannelService;
class IfAudioChannelService;
class IfMetadataObject;
class IfPlaybackChannel;
class IfPlaybackChannelService;
class IfVideoChannelService;
class QAudioParser;
class QRtspEnvironment;
class QRtspSessionManager;
class QRtspTaskScheduler;
class QVideoParser;

// The engine side of one RTSP session on its RTSP thread: it finds the channel objects the
// options name, keeps one connection alive (a watchdog replaces a dead one every second), turns
// the received frames into engine frames and reports its progress as status texts.
class QRtspSession : public QRtspLive555MediaSink,
                     public QRtspLive555SessionObserver,
                     public QVideoParserObserver,
                     public QAudioParserObserver
{
public:
    enum State { Running = 0, Closing = 1, ClosedState = 2 };
    static constexpr int ConnectionTag = 10;
    static constexpr int VideoTag = 11;
    static constexpr int AudioTag = 12;
    static constexpr int WatchdogMsec = 1000;
    static constexpr int CloseTimeoutMsec = 5000;
    static constexpr int MaxStatusLength = 120;

    QRtspSession(IfApp* app, int sessionId, QRtspSessionManager* manager, QRtspTaskScheduler* scheduler,
        QRtspEnvironment* env);
    ~QRtspSession() override;
    QRtspSession(const QRtspSession&) = delete;
    QRtspSession& operator=(const QRtspSession&) = delete;

    int sessionId() const { return m_sessionId; }
    // Returns at once; the session reaches the closed state after TEARDOWN or its close time-out.
    void close();
    bool isClosed() const { return m_state == ClosedState; }
    int state() const { return m_state; }
    bool isStreaming() const { return m_streaming; }
    bool hasConnection() const { return m_session != nullptr; }
    QRtspSessionLive555* connection() const { return m_session.get(); }
    const QHash<QString, int>& mimes() const { return m_mimes; }
    bool hasDumpFile() const { return m_dumpFile != nullptr; }

    // The media type map for a `media` option: 0 video rows, 1 audio rows, 2 both, else none.
    static QHash<QString, int> mimeMap(int media);
    // "Stream%1 : %2", cut to 120 characters and "..." when longer.
    static QString streamStatusText(int stream, const QString& text);
    // A connection failure as the camera's listed state, on one line: the reason (the system's
    // text, "Connection refused") and the library's detail after it in brackets, "Connection
    // refused (connect() failed)", each trimmed; a one-line text as it is.
    static QString listedFailureText(const QString& status);
    // The folder "VIDEO_DUMP_FILE" names a file in; only the file name of the setting is used.
    static QString dumpFolder(IfApp* app);
    // Replaces the default folder (empty: back to the default).
    static void setDumpFolder(const QString& folder);
    // A camera that stays down repeats the same texts every second: each one reaches the log the
    // first time, then at most once a minute with the count of those left out, until pictures come.
    static constexpr qint64 RepeatLogMsec = 60000;
    // The clock of that rule (milliseconds); null puts back the steady clock.
    using Clock = std::function<qint64()>;
    static void setLogClock(Clock clock);

    // QRtspLive555MediaSink
    void onState(int tag, int state, const QString& text) override;
    void onFrame(
        int tag, qint64 time, int codec, int clockRate, const unsigned char* data, int size) override;
    void onUnitEnd(int tag) override;
    // QRtspLive555SessionObserver
    void sessionClosed(QRtspSessionLive555* connection) override;
    // Parsers
    void videoFrame(IfFrame* frame) override;
    void audioFrame(IfFrame* frame) override;

private:
    void watchdog();
    void closeTimeout();
    void startConnection();
    void setStreaming(bool value);
    void postStatus(const QString& text);
    // Whether the text goes to the log now, and as which line.
    bool logStatus(const QString& text, QString* logged);
    bool streamVisible() const;
    void openDumpFile(const QString& setting);
    void finishClose();

    IfApp* const m_app;
    const int m_sessionId;
    bool m_streaming = true;
    bool m_checkVisibility = false;
    QRtspEnvironment* const m_env;
    QRtspTaskScheduler* const m_scheduler;
    QRtspSessionOptions m_options;
    QRtspSessionManager* const m_manager;
    std::unique_ptr<QRtspSessionLive555> m_session;
    QHash<QString, int> m_mimes;
    QCoreTask m_task;
    int m_state = Running;
    IfVideoChannelService* m_videoChannel = nullptr;
    IfAudioChannelService* m_audioChannel = nullptr;
    IfAudioBackChannelService* m_backChannel = nullptr;
    IfPlaybackChannelService* m_videoPlayback = nullptr;
    std::unique_ptr<QVideoParser> m_videoParser;
    int m_videoCodec = 0;
    qint64 m_videoTime = 0;
    std::unique_ptr<QAudioParser> m_audioParser;
    int m_audioCodec = 0;
    IfMetadataObject* m_metadata = nullptr;
    std::unique_ptr<QFile> m_dumpFile;
    struct Repeat
    {
        qint64 logged = 0;
        int left = 0;
    };
    // Texts logged since the last picture, with when and how often they were left out since.
    QHash<QString, Repeat> m_repeats;
};
