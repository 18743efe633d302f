#pragma once

#include "onvif/qonvifrecords.h"
#include "qonvifservice.h"

#include <QtCore/QHash>
#include <QtCore/QTimer>

class QOnvifMessageParser;

// The recordings kept on one camera: its recording, search and replay services (from the device's
// capabilities), the table of the latest search results and a replay URI per recording. A search
// runs until the camera reports it no longer searching; its pages are asked for every 5000 ms.
// Lives on the Qt network thread, as every ONVIF service.
class QOnvifRecordingSearch : public QOnvifService
{
    Q_OBJECT

public:
    enum Kind { Capabilities = 1, FindRecordings = 2, SearchResults = 3, ReplayUri = 4 };
    enum ServiceIndex { Device, DeviceIO, Media, Imaging, Ptz, Events, Analytics, Recording, Search, Replay, ServiceCount };

    QOnvifRecordingSearch(IfAppLog* log, const QOnvifEdgeRecordingChannel& channel, QObject* parent = nullptr);

    // "http://<address>:<httpPort>/onvif/device_service"; the login stays out of the URL (it would
    // reach error texts and logs) and HTTP challenges are answered from the record instead.
    static QString deviceServiceAddress(const QOnvifEdgeRecordingChannel& channel);

    // One results page: whether the camera searches on ("Searching" or "Queued"), and its records,
    // the ones without a token left out. Each record is read inside its own RecordingInformation.
    static bool readSearchResults(QOnvifMessageParser& parser, QList<QOnvifRecording>* recordings);
    // The ten service addresses of a capabilities reply; a text that is no URL gives the device
    // address.
    static void readServices(QOnvifMessageParser& parser, QString* services);

    void requestCapabilities();
    // Recording, search and replay addresses all known.
    bool hasServices() const;
    const QString& service(int index) const { return m_services[index]; }
    // Posts FindRecordings unless a search runs already.
    void startSearch();
    // From the FindRecordings request until the camera no longer searches or a page fails.
    bool isSearching() const { return m_finding || !m_searchToken.isEmpty(); }
    const QHash<QString, QOnvifRecording>& table() const { return m_recordings; }
    QList<QOnvifRecording> recordings() const { return m_recordings.values(); }

    // The wait before the next results page (5000 ms); tests shorten it.
    void setResultsInterval(int ms) { m_resultsTimer.setInterval(ms); }
    int resultsInterval() const { return m_resultsTimer.interval(); }

signals:
    void servicesChanged();
    void recordingsChanged();

public slots:
    void getRecordingSearchResults();

protected:
    void handleReply(int kind, const QVariant& extra, QOnvifMessageParser& parser, QNetworkReply* reply,
        bool failed, QStringList& errors) override;

private:
    void onSearchResults(QOnvifMessageParser& parser);

    QString m_services[ServiceCount];
    QHash<QString, QOnvifRecording> m_recordings;
    QHash<QString, QString> m_replayUris; // kept across searches
    QString m_searchToken;
    bool m_finding = false; // FindRecordings posted, its token not back yet
    QTimer m_resultsTimer;
};
