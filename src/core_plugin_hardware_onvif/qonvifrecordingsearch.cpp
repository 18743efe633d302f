#include "qonvifrecordingsearch.h"

#include "qonvifmessageparser.h"
#include "qonvifnamespaces.h"
#include "texts/qtimestamp.h"

#include <QtCore/QUrl>
#include <QtXmlPatterns/QXmlResultItems>

#include <utility>

QOnvifRecordingSearch::QOnvifRecordingSearch(IfAppLog* log, const QOnvifEdgeRecordingChannel& channel, QObject* parent)
    : QOnvifService(log, { QStringLiteral("OnvifRecordingControl"), Tagging::RequestAttribute, true, false }, parent)
{
    setAddress(channel.address);
    creator().setCredentials(channel.login, channel.password);
    m_services[Device] = deviceServiceAddress(channel);
    m_resultsTimer.setSingleShot(true);
    m_resultsTimer.setInterval(5000);
    connect(&m_resultsTimer, &QTimer::timeout, this, &QOnvifRecordingSearch::getRecordingSearchResults);
    connectService();
}

QString QOnvifRecordingSearch::deviceServiceAddress(const QOnvifEdgeRecordingChannel& channel)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(channel.address);
    url.setPort(channel.httpPort);
    url.setPath(QStringLiteral("/onvif/device_service"));
    return url.toString();
}

void QOnvifRecordingSearch::readServices(QOnvifMessageParser& parser, QString* services)
{
    const std::pair<int, const char*> paths[] = { { Device, "//tt:Device/tt:XAddr" }, { Imaging, "//tt:Imaging/tt:XAddr" },
        { Media, "//tt:Media/tt:XAddr" }, { Ptz, "//tt:PTZ/tt:XAddr" }, { Analytics, "//tt:Analytics/tt:XAddr" },
        { DeviceIO, "//tt:DeviceIO/tt:XAddr" }, { Events, "//tt:Events/tt:XAddr" },
        { Recording, "//tt:Recording/tt:XAddr" }, { Search, "//tt:Search/tt:XAddr" }, { Replay, "//tt:Replay/tt:XAddr" } };
    for (const auto& p : paths) {
        const QString text = parser.value(QLatin1String(p.second));
        const QUrl url(text, QUrl::StrictMode);
        // A service the camera does not name is asked on the device address it answered on.
        services[p.first] = !text.isEmpty() && url.isValid() && !url.scheme().isEmpty() ? text : services[Device];
    }
}

bool QOnvifRecordingSearch::readSearchResults(QOnvifMessageParser& parser, QList<QOnvifRecording>* recordings)
{
    const QString state = parser.value(QStringLiteral("//*:SearchState"));
    QXmlResultItems items;
    parser.evaluate(QStringLiteral("//*:RecordingInformation"), items);
    for (QXmlItem item = items.next(); !item.isNull(); item = items.next()) {
        parser.setFocus(item);
        QOnvifRecording r;
        r.token = parser.value(QStringLiteral("./*:RecordingToken"));
        if (r.token.isEmpty())
            continue;
        r.sourceId = parser.value(QStringLiteral("./*:Source/*:SourceId"));
        r.sourceName = parser.value(QStringLiteral("./*:Source/*:Name"));
        r.description = parser.value(QStringLiteral("./*:Source/*:Description"));
        r.status = parser.value(QStringLiteral("./*:RecordingStatus"));
        r.earliestRecording = QTimestamp::fromIsoString(
            parser.value(QStringLiteral("(./*:Track[*:TrackType='Video']/*:DataFrom)[1]")));
        r.latestRecording = QTimestamp::fromIsoString(
            parser.value(QStringLiteral("(./*:Track[*:TrackType='Video']/*:DataTo)[1]")));
        recordings->append(r);
    }
    return state == QLatin1String("Searching") || state == QLatin1String("Queued");
}

void QOnvifRecordingSearch::requestCapabilities()
{
    const QOnvifNamespaces ns { { QStringLiteral("tds"), QOnvifNs::tds } };
    postRequest(creator().simpleRequest(QStringLiteral("tds:GetCapabilities"), ns, true), m_services[Device], Capabilities);
}

bool QOnvifRecordingSearch::hasServices() const
{
    return !m_services[Recording].isEmpty() && !m_services[Search].isEmpty() && !m_services[Replay].isEmpty();
}

void QOnvifRecordingSearch::startSearch()
{
    if (isSearching() || m_services[Search].isEmpty())
        return;
    // A second start before the token is back would open a second search on the camera.
    m_finding = postRequest(creator().findRecordings(QString(), QString(), QString(), 0, 60), m_services[Search],
                    FindRecordings)
        != nullptr;
}

void QOnvifRecordingSearch::getRecordingSearchResults()
{
    if (m_searchToken.isEmpty())
        return;
    postRequest(creator().getRecordingSearchResults(m_searchToken, 1, 0, 0), m_services[Search], SearchResults,
        m_searchToken);
}

void QOnvifRecordingSearch::handleReply(
    int kind, const QVariant& extra, QOnvifMessageParser& parser, QNetworkReply*, bool failed, QStringList&)
{
    if (kind == FindRecordings)
        m_finding = false;
    if (failed) {
        // An abandoned search starts afresh at the next start; the table keeps its last good page.
        if (kind == SearchResults && extra.toString() == m_searchToken)
            m_searchToken.clear();
        return;
    }
    switch (kind) {
    case Capabilities:
        readServices(parser, m_services);
        emit servicesChanged();
        break;
    case FindRecordings:
        m_searchToken = parser.value(QStringLiteral("//*:SearchToken"));
        getRecordingSearchResults();
        break;
    case SearchResults:
        if (extra.toString() == m_searchToken)
            onSearchResults(parser);
        break;
    case ReplayUri: {
        const QString token = extra.toString();
        const QString uri = parser.value(QStringLiteral("//*:Uri"));
        m_replayUris.insert(token, uri);
        auto it = m_recordings.find(token);
        if (it != m_recordings.end()) {
            it->replayUri = uri;
            emit recordingsChanged();
        }
        break;
    }
    default:
        break;
    }
}

void QOnvifRecordingSearch::onSearchResults(QOnvifMessageParser& parser)
{
    QList<QOnvifRecording> page;
    const bool searching = readSearchResults(parser, &page);
    // Every page replaces the table; the replay URIs stay, so only new recordings ask for one.
    m_recordings.clear();
    for (QOnvifRecording& r : page) {
        auto uri = m_replayUris.constFind(r.token);
        if (uri == m_replayUris.constEnd())
            postRequest(creator().getReplayUri(r.token, QStringLiteral("RTP-Unicast"), QStringLiteral("RTSP")),
                m_services[Replay], ReplayUri, r.token);
        else
            r.replayUri = *uri;
        m_recordings.insert(r.token, r);
    }
    if (searching)
        m_resultsTimer.start();
    else
        m_searchToken.clear();
    emit recordingsChanged();
}
