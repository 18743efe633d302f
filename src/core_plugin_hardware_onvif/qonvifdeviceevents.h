#pragma once

#include "onvif/qonvifrecords.h"
#include "tasks/qcoretask.h"
#include "qonvifservice.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtXml/QDomDocument>

class IfApp;
class IfHardwareManager;
class IfObjectProxy;
class IfTaskScheduler;
class QTimer;
struct QVcaEvent;

// One pull-point event subscription of one ONVIF camera: subscribes, pulls one PullMessages after
// the other, re-subscribes after a failed pull (3000 ms) and retries a failed subscription after
// 60, 300, 1500 and then every 3600 s. Input and relay changes leave as signals, tampering and
// video loss as system events, line, field and loitering detections as "VcaEventNotify" to the
// local analytics object. Runs on the camera's thread; nothing is locked.
class QOnvifDeviceEvents : public QOnvifService
{
    Q_OBJECT

public:
    enum Kind { Pull = 1, Subscribe = 2, Unsubscribe = 3, EventProperties = 4 };
    static constexpr qint64 FirstRetryMsec = 60000;
    static constexpr qint64 MaxRetryMsec = 3600000;
    static constexpr qint64 ResubscribeMsec = 3000;
    // An empty answer that comes back at once is pulled again no sooner than this after the last pull.
    static constexpr int MinPullIntervalMsec = 1000;
    // Reference parameters go back with every pull; longer ones are dropped.
    static constexpr int MaxReferenceChars = 64 * 1024;

    QOnvifDeviceEvents(IfApp* app, IfHardwareManager* hardwareManager, IfTaskScheduler* queue, QObject* parent = nullptr);
    ~QOnvifDeviceEvents() override;

    void start(const QString& eventsAddress, const QString& user, const QString& password);
    void stop();
    void setVideoSources(const QList<QOnvifVideoSource>& sources);
    void setAudioSources(const QList<QOnvifAudioSource>& sources);

    // The reply dispatch over a body as it arrived; the fuzz target and tests feed it directly.
    void handleBody(int kind, const QByteArray& body, bool failed);

    // Tests lengthen the pause after an empty answer.
    void setMinPullInterval(int msec) { m_minPullInterval = msec; }
    qint64 retryDelay() const { return m_retryDelay; }
    int messageLimit() const { return m_messageLimit; }
    QString pullTimeout() const { return m_pullTimeout; }
    QString subscriptionAddress() const { return m_subscriptionAddress; }
    bool isStopped() const { return m_stopped; }
    bool hasAnalytics() const { return m_vcaProxy != nullptr; }

    // The transfer time-out of a pull that asks the camera to hold it for pullTimeout (an
    // xs:duration; 60 s when it is not one): that long plus the service's own time-out.
    static int pullTransferTimeout(const QString& pullTimeout, int transferTimeout);

    // "active", "true", "1" and any text beginning with "open" are on.
    static bool isActiveState(const QString& data);

signals:
    void inputStateChanged(const QString& token, bool state);
    void outputStateChanged(const QString& token, bool state);
    void eventServiceError(const QString& message);

protected:
    bool acceptsReplies() const override { return !m_stopped; }
    void handleReply(int kind, const QVariant& extra, QOnvifMessageParser& parser, QNetworkReply* reply,
        bool failed, QStringList& errors) override;

private:
    void dispatch(int kind, QOnvifMessageParser& parser, bool failed, QStringList* errors);
    void abortPull();
    void subscribe();
    void pull();
    QNetworkReply* sendUnsubscribe();
    void scheduleSubscription(qint64 delay);
    void readSubscriptionReference(QOnvifMessageParser& parser);
    // Notifications of one pull reply; the number handled.
    int handleNotifications(QOnvifMessageParser& parser);
    int forEach(QOnvifMessageParser& parser, const QString& path, const std::function<void()>& f);
    void videoEvent(QOnvifMessageParser& parser, int type);
    void sendVcaEvent(const QVcaEvent& event);
    QString videoSourceOfConfig(QOnvifMessageParser& parser) const;

    IfApp* const m_app;
    IfHardwareManager* const m_hwManager;
    IfTaskScheduler* const m_queue;
    QUrl m_url;
    QPointer<QNetworkReply> m_pullReply;
    QString m_subscriptionAddress;
    QDomDocument m_referenceDocument;
    QDomElement m_referenceParameters;
    int m_messageLimit = 1024;
    QString m_pullTimeout = QStringLiteral("PT60S");
    qint64 m_retryDelay = FirstRetryMsec;
    QCoreTask m_task;
    bool m_stopped = false;
    IfObjectProxy* m_vcaProxy = nullptr;
    QHash<QString, QOnvifVideoSource> m_videoSources;
    QHash<QString, QString> m_videoSourceTokens;
    QHash<QString, QOnvifAudioSource> m_audioSources;
    QHash<QString, QString> m_audioSourceTokens;
    QElapsedTimer m_lastPull;
    QTimer* m_pullTimer = nullptr;
    int m_minPullInterval = MinPullIntervalMsec;
};
