#pragma once

#include "tasks/qcoretask.h"
#include "qrtsplive555client.h"
#include "qrtsplive555rtpsink.h"
#include "qrtspsessionoptions.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVector>

#include <functional>
#include <memory>
#include <vector>

class IfAppLog;
class IfAudioBackChannelService;
class IfTaskScheduler;
class QRtspLive555BackChannelSource;
class QRtspSessionLive555;

namespace rtsp {
class MediaSession;
class MediaSubsession;
class UsageEnvironment;
} // namespace rtsp

// What a connection reports to its owner.
class QRtspLive555MediaSink
{
public:
    virtual ~QRtspLive555MediaSink() = default;
    // state 2 opening, 1 playing, 0 error or inactivity (text empty: the standard text applies).
    virtual void onState(int tag, int state, const QString& text) = 0;
    // time: milliseconds since 1970, or 0 when the frame carries none.
    virtual void onFrame(int tag, qint64 time, int codec, int clockRate, const unsigned char* data, int size)
        = 0;
    // After onFrame, when that frame ended an access unit (a whole picture) of the stream.
    virtual void onUnitEnd(int /*tag*/) { }
};

class QRtspLive555SessionObserver
{
public:
    virtual ~QRtspLive555SessionObserver() = default;
    virtual void sessionClosed(QRtspSessionLive555* connection) = 0;
};

// One RTSP connection to a camera: OPTIONS, DESCRIBE, one SETUP per chosen subsession and PLAY,
// kept alive with GET_PARAMETER or SET_PARAMETER, torn down with TEARDOWN. It is opened once; its
// owner replaces it when isActive turns false. Runs on one RTSP thread.
class QRtspSessionLive555 : public QRtspLive555ClientObserver, public QRtspLive555FrameSink
{
public:
    enum RequestState {
        SESSION_STOPPED = 0,
        SESSION_OPTIONS = 1,
        SESSION_DESCRIBE = 2,
        SESSION_SETUP_SUBSESSION = 3,
        SESSION_PLAY = 4,
        SESSION_SET_GET_PARAMETER = 5
    };
    // Monotonic milliseconds; liveness is judged on it, never on the wall clock.
    using Clock = std::function<qint64()>;
    static const char* const DefaultUserAgent;

    QRtspSessionLive555(int tag, IfTaskScheduler* scheduler, rtsp::UsageEnvironment* env,
        QRtspLive555MediaSink* owner, const QHash<QString, int>* mimes, IfAppLog* log);
    ~QRtspSessionLive555() override;
    QRtspSessionLive555(const QRtspSessionLive555&) = delete;
    QRtspSessionLive555& operator=(const QRtspSessionLive555&) = delete;

    int tag() const { return m_tag; }
    // Always true.
    bool Shutdown(QRtspLive555SessionObserver* observer);
    void configure(const QRtspSessionOptions& options);
    // Takes a reference; null drops the one held.
    void setBackChannel(IfAudioBackChannelService* backChannel);
    bool open(int videoTag, int audioTag, bool videoRawHook, bool audioRawHook, int videoRtpOffset,
        int audioRtpOffset);
    void close();
    bool isActive();
    QByteArray url() const;

    // QRtspLive555ClientObserver
    void onResponse(QRtspLive555Client* client, int resultCode, const QByteArray& resultText) override;
    void onTeardownResponse(
        QRtspLive555Client* client, int resultCode, const QByteArray& resultText) override;
    // QRtspLive555FrameSink
    void onFrame(int index, timeval presentationTime, const unsigned char* data, unsigned size) override;
    void onUnitEnd(int index) override;

    // Read-outs of what configure and the server chose.
    int requestState() const { return m_nSessionState; }
    int keepAliveInterval() const { return m_keepAliveInterval; }
    int keepAliveCommand() const { return m_keepAliveCommand; }
    int sessionTimeout() const { return m_sessionTimeout; }
    QByteArray setupExtraHeaders() const { return m_setupExtraHeaders; }
    QByteArray playExtraHeaders() const { return m_playExtraHeaders; }
    int videoSinkBuffer() const { return m_videoSinkBuffer; }
    int audioSinkBuffer() const { return m_audioSinkBuffer; }
    QByteArray replayStart() const { return m_replayStart; }
    QByteArray replayEnd() const { return m_replayEnd; }
    double scale() const { return m_scale; }
    quint64 frameCount() const { return m_frameCount; }
    // The chosen subsessions' names ("video/H264"), in set-up order.
    QStringList chosenSubsessions() const;
    bool hasBackChannelSource() const { return m_backSource != nullptr; }
    QRtspLive555BackChannelSource* backChannelSource() const { return m_backSource.get(); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Seconds between keep-alives of a connection without video whose server named no session
    // time-out (the standard's default of 60 s, less the usual 5 s).
    static constexpr int DefaultKeepAliveInterval = 55;
    void setDefaultKeepAliveInterval(int seconds) { m_defaultKeepAliveInterval = seconds; }
    // Answers to keep-alive requests so far (refusals included: the server is there).
    int keepAliveAnswers() const { return m_keepAliveAnswers; }

    // Header lines of a setting: each line a single "Name: value" (CR and LF never inside a line),
    // several allowed, the whole text within the library's limit; bad lines are dropped and named.
    static QByteArray validatedExtraHeaders(const QString& setting, QStringList* rejected);
    // The text of a negative (system error) or positive (RTSP status) result code.
    static QString errorText(int code, const QString& text);

private:
    struct Described
    {
        QString name;
        rtsp::MediaSubsession* subsession;
    };
    struct Chosen
    {
        std::unique_ptr<QRtspLive555RtpSink> sink;
        rtsp::MediaSubsession* pRtpSubsession = nullptr;
        qint64 lastFrame = 0;
        int codec = 0;
        int clockRate = 0;
        int tag = 0;
        int receiveBuffer = 0;
        bool useTimestamps = false;
        bool rawHook = false;
        quint64 rtcpSeen = 0;
        bool backChannel() const;
    };

    qint64 now() const;
    void trace(const QString& text) const;
    void traceAlways(const QString& text) const;
    void error(int code, const QString& text);
    bool sendOptions();
    bool sendDescribe();
    void onOptions(const QByteArray& text);
    void onDescribe(const QByteArray& text);
    void onSetup();
    void onPlay();
    void onParameter();
    void countAnswer();
    bool hasVideo() const;
    // Every receiving subsession had an RTCP BYE from its sender.
    bool allEnded() const;
    bool parseSdp(const QByteArray& sdp);
    void selectSubsessions();
    bool addSubsession(const Described& entry, const QHash<QString, int>& mimes, int tag, bool rawHook,
        int rtpOffset, bool useTimestamps, int sinkBuffer, int receiveBuffer);
    bool setupSubsession(int nSubsession);
    bool ConfigureSubsession(int nSubsession);
    bool play();
    void sendConfiguration(int index, rtsp::MediaSubsession* subsession);
    void sendConfigurationForTag(int tag);
    void scheduleKeepAlive();
    void keepAlive();
    bool sendParameter(bool get);
    void cancelTask();
    void stopBackChannelSinks();
    void startBackChannel();
    static void afterBackChannelPlaying(void* self);
    static void afterPlaying(void* self);
    static QString subsessionName(const rtsp::MediaSubsession* subsession);
    // Whether the connection's sign of life (frames, RTCP, answers) is recent enough.
    bool isAlive(qint64 last, qint64 now, qint64 limit) const;

    const int m_tag;
    int m_nSessionState = SESSION_STOPPED;
    int m_nCurrSubsessionSetup = 0;
    int m_videoTag = 0;
    int m_audioTag = 0;
    bool m_videoRawHook = false;
    bool m_audioRawHook = false;
    int m_videoRtpOffset = -1;
    int m_audioRtpOffset = -1;
    bool m_httpTunnel = false;
    bool m_udpUnicast = false;
    bool m_streamOverTcp = false;
    bool m_forceMulticast = false;
    int m_transport = 1;
    int m_verbosity = 0;
    quint64 m_frameCount = 0;
    int m_tunnelPort = 80;
    int m_rtspPort = 554;
    QString m_address;
    QString m_login;
    QString m_password;
    QString m_uri;
    QString m_userAgent;
    int m_sessionTimeout = 20;
    int m_keepAliveInterval = -1;
    int m_keepAliveCommand = -1;
    bool m_useTimestamps = false;
    int m_videoReceiveBuffer = 500000;
    int m_videoSinkBuffer = 500000;
    int m_audioReceiveBuffer = 0;
    int m_audioSinkBuffer = 5000;
    bool m_trace = false;
    IfAppLog* const m_log;
    QRtspLive555MediaSink* const m_owner;
    const QHash<QString, int>* const m_pMimes;
    QRtspLive555SessionObserver* m_closeObserver = nullptr;
    qint64 m_lastFrame = 0;
    qint64 m_openedAt = 0;
    // The last answer of the server (PLAY, keep-alive); the only sign of life of a back channel.
    qint64 m_lastAnswer = 0;
    int m_keepAliveAnswers = 0;
    int m_defaultKeepAliveInterval = DefaultKeepAliveInterval;
    bool m_byeLogged = false;
    QCoreTask m_task;
    IfAudioBackChannelService* m_backChannel = nullptr;
    std::unique_ptr<QRtspLive555BackChannelSource> m_backSource;
    QByteArray m_replayStart;
    QByteArray m_replayEnd;
    QByteArray m_setupExtraHeaders;
    QByteArray m_playExtraHeaders;
    double m_scale = 1.0;
    QVector<Described> m_described;
    std::vector<Chosen> m_cSubsessions;
    rtsp::UsageEnvironment* const m_env;
    std::unique_ptr<QRtspLive555Client> m_pRtspClient;
    std::unique_ptr<rtsp::MediaSession> m_pRtpSession;
    Clock m_clock;
};
