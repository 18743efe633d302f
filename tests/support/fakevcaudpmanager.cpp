#include "fakevcaudpmanager.h"

#include "ifapp.h"

FakeVcaUdpManager::FakeVcaUdpManager(
    IfApp* app, IfTaskQueue* queue, const QString& objectName, const QString& device)
    : m_app(app)
    , m_name(objectName)
    , observer(queue, device)
{
    observer.registerHandler<IfVcaUdpGetConfiguration>(this, &FakeVcaUdpManager::onGetConfiguration);
    observer.registerHandler<IfVcaUdpSetChannels>(this, &FakeVcaUdpManager::onSetChannels);
    observer.registerHandler<IfVcaUdpGetChannelConfig>(this, &FakeVcaUdpManager::onGetChannelConfig);
    observer.registerHandler<IfVcaUdpUpdateChannelConfig>(this, &FakeVcaUdpManager::onUpdateChannelConfig);
}

FakeVcaUdpManager::~FakeVcaUdpManager() { observer.disconnect(); }

bool FakeVcaUdpManager::bind() { return observer.connectEx(m_app->objects(), m_name); }

void FakeVcaUdpManager::unbind() { observer.disconnect(); }

void FakeVcaUdpManager::setAvailable(const QList<QVcaUdpVideoChannel>& cameras)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_available = cameras;
}

void FakeVcaUdpManager::setChannels(const QList<QVcaUdpChannelInfo>& channels)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_analysed.clear();
    for (const QVcaUdpChannelInfo& info : channels) {
        m_analysed.removeAll(info.videoChannel);
        m_analysed << info.videoChannel;
        m_configs[info.videoChannel].channelInfo = info;
    }
}

QList<QVcaUdpChannelInfo> FakeVcaUdpManager::channels() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<QVcaUdpChannelInfo> out;
    for (int number : m_analysed)
        out << m_configs.value(number).channelInfo;
    return out;
}

void FakeVcaUdpManager::setChannelConfig(int videoChannel, const QVcaUdpGetChannelConfigRes& config)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_configs.insert(videoChannel, config);
}

bool FakeVcaUdpManager::hasChannelConfig(int videoChannel) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_configs.contains(videoChannel);
}

QVcaUdpGetChannelConfigRes FakeVcaUdpManager::channelConfig(int videoChannel) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_configs.value(videoChannel);
}

void FakeVcaUdpManager::setFailure(Command command, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (command >= 0 && command < CommandCount)
        m_failure[command] = status;
}

int FakeVcaUdpManager::configurationReads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_configurationReads;
}

QList<int> FakeVcaUdpManager::channelReads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channelReads;
}

QList<QVcaUdpSetChannelsReq> FakeVcaUdpManager::sets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sets;
}

QList<QVcaUdpUpdateChannelConfigReq> FakeVcaUdpManager::updates() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_updates;
}

QStringList FakeVcaUdpManager::log() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

void FakeVcaUdpManager::onGetConfiguration(int, IfVcaUdpGetConfiguration* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log << QStringLiteral("VcaUdpGetConfiguration");
        ++m_configurationReads;
        if (m_failure[GetConfiguration] != 1) {
            cmd->setError(m_failure[GetConfiguration]);
            return;
        }
        for (int number : m_analysed)
            cmd->res().channels << m_configs.value(number).channelInfo;
        cmd->res().availableChannels = m_available;
    }
    cmd->setResult(true);
}

void FakeVcaUdpManager::onSetChannels(int, IfVcaUdpSetChannels* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log << QStringLiteral("VcaUdpSetChannels");
        m_sets << cmd->req();
        if (m_failure[SetChannels] != 1) {
            cmd->setError(m_failure[SetChannels]);
            return;
        }
        m_analysed.clear();
        for (const QVcaUdpChannelInfo& info : cmd->req().channels) {
            m_analysed.removeAll(info.videoChannel);
            m_analysed << info.videoChannel;
            m_configs[info.videoChannel].channelInfo = info;
        }
    }
    cmd->setResult(true);
}

void FakeVcaUdpManager::onGetChannelConfig(int, IfVcaUdpGetChannelConfig* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int number = cmd->req().videoChannel;
        m_log << QStringLiteral("VcaUdpGetChannelConfig");
        m_channelReads << number;
        if (m_failure[GetChannelConfig] != 1) {
            cmd->setError(m_failure[GetChannelConfig]);
            return;
        }
        if (!m_configs.contains(number) && !m_analysed.contains(number)) {
            cmd->setError(2);
            return;
        }
        cmd->res() = m_configs.value(number);
    }
    cmd->setResult(true);
}

void FakeVcaUdpManager::onUpdateChannelConfig(int, IfVcaUdpUpdateChannelConfig* cmd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log << QStringLiteral("VcaUdpUpdateChannelConfig");
        m_updates << cmd->req();
        if (m_failure[UpdateChannelConfig] != 1) {
            cmd->setError(m_failure[UpdateChannelConfig]);
            return;
        }
        QVcaUdpGetChannelConfigRes& kept = m_configs[cmd->req().videoChannel];
        kept.channelInfo = cmd->req().channelInfo;
        kept.zones = cmd->req().zones;
        kept.rules = cmd->req().rules;
    }
    cmd->setResult(true);
}
