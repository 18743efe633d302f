#include "fakeonvifobject.h"

#include "general/qptzmessages.h"
#include "kols/qkolsmessages.h"

FakeOnvifObject::FakeOnvifObject(IfTaskQueue* queue, const QString& device)
    : m_queue(queue)
    , m_device(device)
{
}

FakeOnvifObject::~FakeOnvifObject() { unbind(); }

bool FakeOnvifObject::bind(IfObjectManager* objects, const QString& name)
{
    auto observer = std::make_unique<QObjectProxyObserver>(m_queue, m_device);
    observer->registerHandler<IfCmdBase>(this, &FakeOnvifObject::onCommand);
    if (!observer->connectEx(objects, name))
        return false;
    m_observers.push_back(std::move(observer));
    return true;
}

void FakeOnvifObject::unbind()
{
    for (auto& observer : m_observers)
        observer->disconnect();
    m_observers.clear();
}

void FakeOnvifObject::fail(const QString& name, int status)
{
    if (status == 0)
        m_failures.remove(name);
    else
        m_failures.insert(name, status);
}

void FakeOnvifObject::hold(const QString& name) { m_held << name; }

void FakeOnvifObject::answerPending()
{
    m_held.clear();
    const QList<QIfPtr<IfCmdBase>> pending = std::exchange(m_pending, {});
    for (const QIfPtr<IfCmdBase>& cmd : pending) {
        complete(cmd.get(), answer(cmd.get()));
    }
}

QStringList FakeOnvifObject::received() const { return m_received; }

void FakeOnvifObject::clearReceived()
{
    m_received.clear();
    m_commands.clear();
}

void FakeOnvifObject::onCommand(int, IfCmdBase* cmd)
{
    const QString name = QString::fromLatin1(cmd->name());
    m_received << name;
    m_commands << QIfPtr<IfCmdBase>(cmd);
    const auto failure = m_failures.constFind(name);
    if (failure != m_failures.constEnd()) {
        cmd->setError(failure.value());
        return;
    }
    if (m_held.contains(name)) {
        m_pending << QIfPtr<IfCmdBase>(cmd);
        return;
    }
    complete(cmd, answer(cmd));
}

void FakeOnvifObject::complete(IfCmdBase* cmd, int status)
{
    if (status == IfCmdBase::Success)
        cmd->setResult(true);
    else
        cmd->setError(status);
}

namespace {

template <class I> I* as(IfCmdBase* cmd)
{
    I* typed = nullptr;
    if (!cmd->queryInterface(I::IID, reinterpret_cast<void**>(&typed)))
        return nullptr;
    typed->release(); // the caller holds the command
    return typed;
}

bool multicastReady(const QOnvifGetVideoChannelDataRes& video, const QOnvifStreamProfile& stream)
{
    if (stream.transport != QLatin1String("Multicast"))
        return true;
    QString encoderToken;
    for (const QOnvifProfile& p : video.profiles)
        if (p.token == stream.profile)
            encoderToken = p.videoEncoder;
    for (const QOnvifVideoEncoder& e : video.encoders) {
        if (e.token != encoderToken)
            continue;
        const QOnvifMulticastSettings& m = e.multicastSettings;
        return !m.address.isEmpty() && m.address != QLatin1String("0.0.0.0") && m.port > 0;
    }
    return false;
}

} // namespace

int FakeOnvifObject::answer(IfCmdBase* cmd)
{
    const int ok = IfCmdBase::Success;
    if (auto* c = as<IfHardwareGetChannelName>(cmd)) {
        c->res().name = channelName;
        return ok;
    }
    if (auto* c = as<IfHardwareSetChannelName>(cmd)) {
        channelName = c->req().name;
        return ok;
    }
    if (auto* c = as<IfHardwareDiscoveryStart>(cmd)) {
        if (c->req().categoryId != QLatin1String("NetworkCamera"))
            return IfCmdBase::InvalidArgument;
        ++discoveryStarts;
        discoveryRunning = true;
        return ok;
    }
    if (auto* c = as<IfHardwareDiscoveryData>(cmd)) {
        c->res().categoryId = c->req().categoryId;
        c->res().running = discoveryRunning;
        c->res().discoveredHardware = discovered;
        return ok;
    }
    if (as<IfHardwareDiscoveryCancel>(cmd)) {
        ++discoveryCancels;
        discoveryRunning = false;
        return ok;
    }
    if (auto* c = as<IfOnvifGetDebugTrace>(cmd)) {
        c->res().trace = traces.value(c->req().hardwareId);
        return ok;
    }
    if (auto* c = as<IfOnvifSetDebugTrace>(cmd)) {
        traces.insert(c->req().hardwareId, c->req().trace);
        return ok;
    }
    if (auto* c = as<IfOnvifAddCameras>(cmd)) {
        added << c->req().cameras;
        return ok;
    }
    if (auto* c = as<IfOnvifGetCameraData>(cmd)) {
        if (c->req().hardwareId != camera.hardwareId)
            return IfCmdBase::InvalidArgument;
        c->res().cameraData = camera;
        if (peerAnswers)
            c->res().cameraData.password.clear();
        return ok;
    }
    if (auto* c = as<IfOnvifChangeDeviceConfiguration>(cmd)) {
        if (c->req().hardwareId != camera.hardwareId)
            return IfCmdBase::InvalidArgument;
        camera.address = c->req().address;
        camera.login = c->req().login;
        if (!c->req().password.isEmpty())
            camera.password = c->req().password;
        return ok;
    }
    if (as<IfOnvifReloadDeviceConfiguration>(cmd))
        return ok;
    if (auto* c = as<IfOnvifGetVideoChannelData>(cmd)) {
        c->res() = video;
        c->res().deviceData = camera;
        c->res().deviceData.password.clear();
        return ok;
    }
    if (auto* c = as<IfOnvifSetVideoEncoder>(cmd)) {
        for (QOnvifVideoEncoder& e : video.encoders) {
            if (e.token == c->req().encoder.token) {
                e = c->req().encoder;
                return ok;
            }
        }
        return IfCmdBase::InvalidArgument;
    }
    if (auto* c = as<IfOnvifSetStreamProfiles>(cmd)) {
        const QOnvifStreamProfile streams[3] = { c->req().stream1, c->req().stream2, c->req().stream3 };
        for (const QOnvifStreamProfile& s : streams)
            if (!multicastReady(video, s))
                return IfCmdBase::InvalidArgument;
        for (int s = 0; s < 3; ++s)
            video.videoSource.streams[s] = streams[s];
        return ok;
    }
    if (auto* c = as<IfOnvifSetPictureSettings>(cmd)) {
        QOnvifImagingConfig& imaging = video.videoSource.imagingConfig;
        imaging.brightness = c->req().brightness;
        imaging.contrast = c->req().contrast;
        imaging.saturation = c->req().saturation;
        imaging.sharpness = c->req().sharpness;
        return ok;
    }
    if (auto* c = as<IfPtzSetPresetNameCmd>(cmd)) {
        const QString token = video.videoSource.streams[0].profile;
        for (QOnvifProfile& p : video.profiles) {
            if (p.token != token)
                continue;
            if (c->req().preset == 0)
                p.presets << QOnvifTokenName { QStringLiteral("preset_%1").arg(p.presets.size() + 1),
                    c->req().name };
            else if (c->req().preset > 0 && c->req().preset <= p.presets.size())
                p.presets[c->req().preset - 1].name = c->req().name;
            return ok;
        }
        return IfCmdBase::InvalidArgument;
    }
    if (auto* c = as<IfPtzDelPresetNameCmd>(cmd)) {
        const QString token = video.videoSource.streams[0].profile;
        for (QOnvifProfile& p : video.profiles) {
            if (p.token != token)
                continue;
            if (c->req().preset < 0 || c->req().preset >= p.presets.size())
                return IfCmdBase::InvalidArgument;
            p.presets.removeAt(c->req().preset);
            return ok;
        }
        return IfCmdBase::InvalidArgument;
    }
    if (auto* c = as<IfOnvifGetSystemLog>(cmd)) {
        systemLogs << c->req().logType;
        c->res().log = QStringLiteral("log of ") + c->req().logType;
        return ok;
    }
    if (auto* c = as<IfOnvifGetAudioChannelData>(cmd)) {
        c->res() = audio;
        return ok;
    }
    if (auto* c = as<IfOnvifSetAudioEncoder>(cmd)) {
        audio.encoder = c->req().encoder;
        return ok;
    }
    if (auto* c = as<IfOnvifGetOutputSettings>(cmd)) {
        c->res() = output;
        return ok;
    }
    if (auto* c = as<IfOnvifSetOutputSettings>(cmd)) {
        if (c->req().output.token != output.output.token)
            return IfCmdBase::InvalidArgument;
        output.output = c->req().output;
        return ok;
    }
    if (auto* c = as<IfOnvifGetSerialPortConfig>(cmd)) {
        c->res() = serial;
        return ok;
    }
    if (auto* c = as<IfOnvifSetSerialPortConfig>(cmd)) {
        serial.config = c->req().config;
        return ok;
    }
    if (auto* c = as<IfKolsGetEdgeRecording>(cmd)) {
        c->res().available = edgeAvailable;
        c->res().enabled = edgeEnabled;
        return ok;
    }
    if (auto* c = as<IfKolsSetEdgeRecording>(cmd)) {
        edgeEnabled = c->req().enabled;
        return ok;
    }
    if (as<IfOnvifStartPlayback>(cmd))
        return ok;
    if (auto* c = as<IfOnvifGetScheduledPlaybacks>(cmd)) {
        c->res().playbacks = scheduled.value(c->req().playbackChannel);
        return ok;
    }
    if (auto* c = as<IfOnvifGetRecordings>(cmd)) {
        c->res().recordings = recordings.value(c->req().playbackChannel);
        return ok;
    }
    if (auto* c = as<IfOnvifStopPlayback>(cmd)) {
        QList<QOnvifScheduledPlayback>& list = scheduled[c->req().playbackChannel];
        for (int i = 0; i < list.size(); ++i) {
            if (list[i].options.from == c->req().startTime && list[i].options.to == c->req().endTime) {
                list.removeAt(i);
                return ok;
            }
        }
        return IfCmdBase::InvalidArgument;
    }
    return IfCmdBase::NotSupported;
}
