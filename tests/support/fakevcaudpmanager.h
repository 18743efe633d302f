#pragma once

#include "callbacks/qobjectproxyobserver.h"
#include "fakekolsserver.h"
#include "qjsonio.h"
#include "vca/qvcachannelmessages.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>

#include <mutex>

class IfApp;

// A server's UDP analytics manager "object.vca.udpManager..<device>" (any name the test gives),
// in-process and handled on the given queue, answering the four UDP analytics commands:
//   VcaUdpGetConfiguration: the analysed channels' records in the order last set, and the cameras
//     that can be analysed, in the order the test gave them;
//   VcaUdpSetChannels: the list becomes the whole analysed set; each record becomes its channel's
//     record (the channel's zones and rules stay);
//   VcaUdpGetChannelConfig: the channel's configuration exactly as last kept;
//   VcaUdpUpdateChannelConfig: record, zones and rules become the channel's configuration as sent.
// Where it must choose (the real manager's inner working is not given): a read of a channel that has
// no configuration and is not analysed fails with status 2; every request is kept for the test.
// setFailure makes one command fail with a status (1 = answer again); a failed command changes nothing.
class FakeVcaUdpManager
{
public:
    enum Command { GetConfiguration, SetChannels, GetChannelConfig, UpdateChannelConfig, CommandCount };

    FakeVcaUdpManager(IfApp* app, IfTaskQueue* queue, const QString& objectName, const QString& device);
    ~FakeVcaUdpManager();
    FakeVcaUdpManager(const FakeVcaUdpManager&) = delete;
    FakeVcaUdpManager& operator=(const FakeVcaUdpManager&) = delete;

    bool bind();
    void unbind();

    void setAvailable(const QList<QVcaUdpVideoChannel>& cameras);
    // As if set by VcaUdpSetChannels.
    void setChannels(const QList<QVcaUdpChannelInfo>& channels);
    QList<QVcaUdpChannelInfo> channels() const;
    void setChannelConfig(int videoChannel, const QVcaUdpGetChannelConfigRes& config);
    bool hasChannelConfig(int videoChannel) const;
    QVcaUdpGetChannelConfigRes channelConfig(int videoChannel) const;
    void setFailure(Command command, int status);

    int configurationReads() const;
    QList<int> channelReads() const; // the videoChannel of every VcaUdpGetChannelConfig
    QList<QVcaUdpSetChannelsReq> sets() const;
    QList<QVcaUdpUpdateChannelConfigReq> updates() const;
    // Every command received, in order, by registry name.
    QStringList log() const;

private:
    void onGetConfiguration(int, IfVcaUdpGetConfiguration* cmd);
    void onSetChannels(int, IfVcaUdpSetChannels* cmd);
    void onGetChannelConfig(int, IfVcaUdpGetChannelConfig* cmd);
    void onUpdateChannelConfig(int, IfVcaUdpUpdateChannelConfig* cmd);

    IfApp* m_app;
    QString m_name;
    mutable std::mutex m_mutex;
    QList<QVcaUdpVideoChannel> m_available;
    QList<int> m_analysed;
    QMap<int, QVcaUdpGetChannelConfigRes> m_configs;
    int m_failure[CommandCount] = { 1, 1, 1, 1 };
    int m_configurationReads = 0;
    QList<int> m_channelReads;
    QList<QVcaUdpSetChannelsReq> m_sets;
    QList<QVcaUdpUpdateChannelConfigReq> m_updates;
    QStringList m_log;

public:
    QObjectProxyObserver observer;
};

// The same manager on the fake recorder (fakekols/families/kolsvcaudp.py), reached through the Kols
// connection's mirror of the recorder's schema item, driven from a test in the records' JSON form.
// Header only.
namespace FakeVcaUdpKols {

inline QString objectName() { return QStringLiteral("object.vca.udpManager"); }
// A recorder's schema whose configuration item names the manager with its view.
inline QString schema(const QString& recorder = QStringLiteral("Depot"))
{
    return QStringLiteral("<device name=\"%1\" icon=\"kols\"><config><item object=\"object.vca.udpManager\" "
                          "view=\"VcaUdpConfigView\" name=\"VCA\" icon=\"vca\"/></config></device>")
        .arg(recorder.toHtmlEscaped());
}

inline QString hexOf(const QGuid& iid) { return QString::fromLatin1(iid.toBytes().toHex()); }

template <class T> QJsonArray arrayOf(const QList<T>& records)
{
    QJsonArray out;
    for (const T& r : records)
        out.append(toJson(r));
    return out;
}

template <class T> bool listOf(const QJsonValue& value, QList<T>& out)
{
    out.clear();
    for (const QJsonValue& v : value.toArray()) {
        T r;
        if (!fromJson(v, r))
            return false;
        out << r;
    }
    return true;
}

// Replaces the manager's state; failures by command name ("VcaUdpSetChannels") and status. Returns
// once the fake took it.
inline bool setState(FakeKolsServer& fake, const QList<QVcaUdpVideoChannel>& available,
    const QList<QVcaUdpChannelInfo>& channels, const QMap<int, QVcaUdpGetChannelConfigRes>& configs = {},
    const QMap<QString, int>& failures = {})
{
    const QJsonObject iids { { "VcaUdpGetConfiguration", hexOf(IfVcaUdpGetConfiguration::IID) },
        { "VcaUdpSetChannels", hexOf(IfVcaUdpSetChannels::IID) },
        { "VcaUdpGetChannelConfig", hexOf(IfVcaUdpGetChannelConfig::IID) },
        { "VcaUdpUpdateChannelConfig", hexOf(IfVcaUdpUpdateChannelConfig::IID) } };
    QJsonObject configsJson;
    for (auto it = configs.constBegin(); it != configs.constEnd(); ++it)
        configsJson.insert(QString::number(it.key()),
            QJsonObject { { "channelInfo", toJson(it->channelInfo) }, { "zones", arrayOf(it->zones) },
                { "rules", arrayOf(it->rules) } });
    QJsonObject fail;
    for (auto it = failures.constBegin(); it != failures.constEnd(); ++it)
        fail.insert(it.key(), it.value());
    const auto acks = [&fake] {
        int n = 0;
        for (const QJsonObject& e : fake.events(QStringLiteral("ok")))
            n += e.value(QStringLiteral("cmd")) == QLatin1String("vca_udp");
        return n;
    };
    fake.poll();
    const int before = acks();
    fake.command({ { "cmd", "vca_udp" }, { "iids", iids }, { "available", arrayOf(available) },
        { "channels", arrayOf(channels) }, { "configs", configsJson }, { "fail", fail } });
    return fake.waitFor([&] { return acks() > before; });
}

struct Snapshot
{
    bool ok = false;
    QList<QVcaUdpChannelInfo> channels; // the analysed set, in the order last set
    QMap<int, QVcaUdpGetChannelConfigRes> configs;
};

// What the manager keeps now.
inline Snapshot state(FakeKolsServer& fake)
{
    const int before = fake.events(QStringLiteral("vca_udp_state")).size();
    fake.command({ { "cmd", "vca_udp_state" } });
    Snapshot s;
    if (!fake.waitFor([&] { return fake.events(QStringLiteral("vca_udp_state")).size() > before; }))
        return s;
    const QJsonObject event = fake.events(QStringLiteral("vca_udp_state")).last();
    s.ok = listOf(event.value(QStringLiteral("channels")), s.channels);
    const QJsonObject configs = event.value(QStringLiteral("configs")).toObject();
    for (auto it = configs.constBegin(); it != configs.constEnd(); ++it) {
        const QJsonObject c = it.value().toObject();
        QVcaUdpGetChannelConfigRes res;
        s.ok = s.ok && fromJson(c.value(QStringLiteral("channelInfo")), res.channelInfo)
            && listOf(c.value(QStringLiteral("zones")), res.zones)
            && listOf(c.value(QStringLiteral("rules")), res.rules);
        s.configs.insert(it.key().toInt(), res);
    }
    return s;
}

} // namespace FakeVcaUdpKols
