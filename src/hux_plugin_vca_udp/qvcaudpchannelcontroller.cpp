#include "qvcaudpchannelcontroller.h"

#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"

#include <QtCore/QSet>

#include <algorithm>

namespace {

template <class Cmd> QIfPtr<Cmd> createCmd(HuxInterface* app)
{
    IfApp* core = app ? app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    Cmd* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return QIfPtr<Cmd>();
    return QIfPtr<Cmd>::adopt(cmd);
}

} // namespace

QVcaUdpZone newVcaUdpZone()
{
    QVcaUdpZone zone;
    zone.id = -1;
    zone.detect = true;
    zone.polygon = true;
    return zone;
}

int smallestUnusedZoneId(const QList<QVcaUdpZone>& zones)
{
    QSet<qint32> used;
    for (const QVcaUdpZone& zone : zones)
        used.insert(zone.id);
    // At most zones.size() ids are taken, so the answer is at most zones.size().
    int id = 0;
    while (used.contains(id))
        ++id;
    return id;
}

QVcaUdpChannelController::QVcaUdpChannelController(HuxInterface* app, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
    // The connection manager is a QObject behind its interface; it says saveSettings() when the GUI
    // starts to disconnect, after which every channel is read again.
    if (auto* connection = app ? dynamic_cast<QObject*>(app->connection()) : nullptr)
        connect(connection, SIGNAL(saveSettings()), this, SLOT(clearSettings()));
}

QString QVcaUdpChannelController::managerObject(const QString& videoChannel)
{
    const QChannelInfo info(videoChannel);
    if (!info.isValid())
        return QString();
    return QConfigItemInfo(QStringLiteral("object.vca.udpManager"), info.device).name();
}

void QVcaUdpChannelController::loadChannel(const QString& videoChannel)
{
    const QString object = managerObject(videoChannel);
    if (object.isEmpty())
        return;
    const QIfPtr<IfVcaUdpGetChannelConfig> cmd = createCmd<IfVcaUdpGetChannelConfig>(m_app);
    if (!cmd)
        return;
    cmd->req().videoChannel = QChannelInfo(videoChannel).number;
    if (!executeObjectCmd(object, cmd.get(), nullptr, m_app, QStringLiteral("DEFAULT_MESSAGE")))
        return;
    QVcaUdpChannelConfig config;
    config.channelInfo = cmd->res().channelInfo;
    config.zones = cmd->res().zones;
    config.rules = cmd->res().rules;
    m_cache.insert(videoChannel, config);
}

void QVcaUdpChannelController::saveChannel(const QString& videoChannel)
{
    const QString object = managerObject(videoChannel);
    auto held = m_cache.constFind(videoChannel);
    if (object.isEmpty() || held == m_cache.constEnd())
        return;
    const QIfPtr<IfVcaUdpUpdateChannelConfig> cmd = createCmd<IfVcaUdpUpdateChannelConfig>(m_app);
    if (!cmd)
        return;
    cmd->req().videoChannel = QChannelInfo(videoChannel).number;
    cmd->req().channelInfo = held->channelInfo;
    cmd->req().zones = held->zones;
    cmd->req().rules = held->rules;
    if (!executeObjectCmd(object, cmd.get(), nullptr, m_app, QStringLiteral("DEFAULT_MESSAGE")))
        return;
    loadChannel(videoChannel);
    emit vcaChannelSaved(videoChannel);
}

const QVcaUdpChannelConfig* QVcaUdpChannelController::cached(const QString& videoChannel)
{
    if (!m_cache.contains(videoChannel))
        loadChannel(videoChannel);
    auto held = m_cache.constFind(videoChannel);
    return held == m_cache.constEnd() ? nullptr : &held.value();
}

QVcaUdpChannelConfig& QVcaUdpChannelController::entry(const QString& videoChannel)
{
    // operator[] makes the cleared record with empty lists for a new channel.
    return m_cache[videoChannel];
}

QVcaUdpChannelInfo QVcaUdpChannelController::channelInfo(const QString& videoChannel)
{
    const QVcaUdpChannelConfig* config = cached(videoChannel);
    return config ? config->channelInfo : QVcaUdpChannelInfo();
}

void QVcaUdpChannelController::setChannelInfo(const QString& videoChannel, const QVcaUdpChannelInfo& info)
{
    entry(videoChannel).channelInfo = info;
}

QVcaUdpCalibration QVcaUdpChannelController::calibration(const QString& videoChannel)
{
    return channelInfo(videoChannel).calibration;
}

void QVcaUdpChannelController::setCalibration(
    const QString& videoChannel, const QVcaUdpCalibration& calibration)
{
    entry(videoChannel).channelInfo.calibration = calibration;
    emit calibrationChanged(videoChannel);
}

QList<QVcaUdpZone> QVcaUdpChannelController::zones(const QString& videoChannel)
{
    const QVcaUdpChannelConfig* config = cached(videoChannel);
    return config ? config->zones : QList<QVcaUdpZone>();
}

void QVcaUdpChannelController::setZones(const QString& videoChannel, const QList<QVcaUdpZone>& zones)
{
    entry(videoChannel).zones = zones;
    emit zoneConfigurationChanged(videoChannel);
}

QList<QVcaUdpRule> QVcaUdpChannelController::rules(const QString& videoChannel)
{
    const QVcaUdpChannelConfig* config = cached(videoChannel);
    return config ? config->rules : QList<QVcaUdpRule>();
}

void QVcaUdpChannelController::setRules(const QString& videoChannel, const QList<QVcaUdpRule>& rules)
{
    QList<QVcaUdpRule>& stored = entry(videoChannel).rules;
    stored = rules;
    for (int i = 0; i < stored.size(); ++i)
        stored[i].id = i;
}

int QVcaUdpChannelController::nextZoneId(const QString& videoChannel) const
{
    auto held = m_cache.constFind(videoChannel);
    return held == m_cache.constEnd() ? 0 : smallestUnusedZoneId(held->zones);
}

void QVcaUdpChannelController::addZone(const QString& videoChannel, QVcaUdpZone& zone)
{
    zone.id = nextZoneId(videoChannel);
    entry(videoChannel).zones.append(zone);
    if (m_currentChannel != videoChannel || m_currentZone != zone.id || m_currentVertex != -1) {
        m_currentChannel = videoChannel;
        m_currentZone = zone.id;
        m_currentVertex = -1;
        emit currentZoneChanged(videoChannel, zone.id);
    }
    emit zoneConfigurationChanged(videoChannel);
}

void QVcaUdpChannelController::removeZone(const QString& videoChannel, int zoneId)
{
    auto held = m_cache.find(videoChannel);
    if (held == m_cache.end())
        return;
    QList<QVcaUdpZone>& zones = held->zones;
    int index = -1;
    for (int i = 0; i < zones.size() && index < 0; ++i)
        if (zones.at(i).id == zoneId)
            index = i;
    if (index < 0)
        return;
    zones.removeAt(index);
    // Its rules go with it: left behind they named no zone, and the next new zone, which may take
    // the freed id, showed and sent them as its own. The rest keep their order and are renumbered
    // as setRules numbers them. (A channel read with the id twice keeps them for the other zone.)
    const bool idStillUsed = std::any_of(
        zones.cbegin(), zones.cend(), [zoneId](const QVcaUdpZone& zone) { return zone.id == zoneId; });
    if (!idStillUsed) {
        QList<QVcaUdpRule> rules;
        for (const QVcaUdpRule& rule : held->rules)
            if (rule.zoneId != zoneId)
                rules << rule;
        setRules(videoChannel, rules);
    }
    if (m_currentChannel != videoChannel || m_currentZone != -1 || m_currentVertex != -1) {
        m_currentChannel = videoChannel;
        m_currentZone = -1;
        m_currentVertex = -1;
        emit currentZoneChanged(videoChannel, -1);
    }
    emit zoneConfigurationChanged(videoChannel);
}

void QVcaUdpChannelController::setCurrentZone(const QString& videoChannel, int zoneId, int vertex)
{
    if (m_currentChannel == videoChannel && m_currentZone == zoneId && m_currentVertex == vertex)
        return;
    m_currentChannel = videoChannel;
    m_currentZone = zoneId;
    m_currentVertex = vertex;
    emit currentZoneChanged(videoChannel, zoneId);
}

void QVcaUdpChannelController::clearSettings() { m_cache.clear(); }
