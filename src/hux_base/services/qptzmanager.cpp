#include "services/qptzmanager.h"

#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "qassert.h"
#include "general/qptzmessages.h"

namespace {

// The camera takes pan, tilt and zoom speeds in one command.
const quint32 MoveZoomCapability = 1;
const int AbsolutePositioning = 2;

} // namespace

QPtzManager::QPtzManager(HuxInterface* app)
    : m_app(app)
{
    if (auto* current = m_app ? dynamic_cast<QObject*>(m_app->current()) : nullptr)
        connect(current, SIGNAL(videoChannelChanged()), this, SLOT(onVideoChannelChanged()));
    onVideoChannelChanged();
}

QPtzManager::~QPtzManager()
{
    if (IfVideoChannel* channel = m_channel) {
        m_channel = nullptr;
        channel->release();
    }
}

void QPtzManager::setSpeed(int speed)
{
    if (speed == m_speed)
        return;
    m_speed = speed;
    emit speedChanged(speed);
}

bool QPtzManager::isPTZ()
{
    return m_channel && m_channel->mode() != 0;
}

bool QPtzManager::isAbsolutePosPTZ()
{
    return m_channel && m_channel->mode() == AbsolutePositioning;
}

template <class Cmd, class Fill> void QPtzManager::send(Fill fill)
{
    if (!m_channel)
        return;
    Cmd* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)))
        return;
    fill(cmd->req());
    m_channel->send(cmd);
    cmd->release();
}

void QPtzManager::sendPanTilt()
{
    if (!m_channel)
        return;
    if (m_channel->hasCapability(MoveZoomCapability)) {
        send<IfPtzMoveZoomCmd>([this](auto& r) {
            r.panSpeed = m_pan;
            r.tiltSpeed = m_tilt;
            r.zoomSpeed = m_zoom;
        });
    } else {
        send<IfPtzMoveCmd>([this](auto& r) {
            r.panSpeed = m_pan;
            r.tiltSpeed = m_tilt;
        });
    }
}

void QPtzManager::moveTilt(int tilt)
{
    m_tilt = tilt;
    sendPanTilt();
}

void QPtzManager::movePan(int pan)
{
    m_pan = pan;
    sendPanTilt();
}

void QPtzManager::move(int pan, int tilt)
{
    m_pan = pan;
    m_tilt = tilt;
    sendPanTilt();
}

void QPtzManager::zoom(int speed)
{
    m_zoom = speed;
    if (m_channel && m_channel->hasCapability(MoveZoomCapability))
        sendPanTilt();
    else
        send<IfPtzZoomCmd>([speed](auto& r) { r.zoomSpeed = speed; });
}

void QPtzManager::setDomePos(int pan, int tilt)
{
    send<IfPtzAbsoluteMoveCmd>([=](auto& r) {
        r.panPos = pan;
        r.tiltPos = tilt;
    });
}

void QPtzManager::setViewPos(int pan, int tilt)
{
    send<IfPtzCenterOnPosCmd>([=](auto& r) {
        r.panPos = pan;
        r.tiltPos = tilt;
    });
}

void QPtzManager::setDomeZoom(int zoom)
{
    send<IfPtzAbsoluteZoomCmd>([=](auto& r) { r.zoomPos = zoom; });
}

void QPtzManager::moveIris(int speed)
{
    m_iris = speed;
    send<IfPtzIrisCmd>([=](auto& r) { r.speed = speed; });
}

void QPtzManager::changeFocus(int speed)
{
    m_focus = speed;
    send<IfPtzFocusCmd>([=](auto& r) { r.speed = speed; });
}

void QPtzManager::recallPreset(int preset)
{
    send<IfPtzPresetRecallCmd>([=](auto& r) { r.position = preset; });
}

void QPtzManager::savePreset(int preset)
{
    send<IfPtzPresetSaveCmd>([=](auto& r) { r.position = preset; });
}

void QPtzManager::gotoHomePos()
{
    send<IfPtzGotoHomePositionCmd>([](auto&) {});
}

void QPtzManager::startPresetTour(int tour)
{
    send<IfPtzStartPresetTourCmd>([=](auto& r) { r.tour = tour; });
}

void QPtzManager::stopPresetTour(int tour, bool pause)
{
    send<IfPtzStopPresetTourCmd>([=](auto& r) {
        r.pause = pause;
        r.tour = tour;
    });
}

void QPtzManager::onVideoChannelChanged()
{
    // Nothing keeps moving on the camera that is left.
    if (m_pan != 0 || m_tilt != 0)
        move(0, 0);
    if (m_zoom != 0)
        zoom(0);
    if (m_iris != 0)
        moveIris(0);
    if (m_focus != 0)
        changeFocus(0);
    m_pan = m_tilt = m_zoom = m_iris = m_focus = 0;

    if (IfVideoChannel* old = m_channel) {
        m_channel = nullptr;
        old->release();
    }
    const QString name = m_app && m_app->current() ? m_app->current()->videoChannel() : QString();
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!name.isEmpty() && core && core->objects()) {
        IfVideoChannel* channel = nullptr;
        if (core->objects()->object(name, &channel))
            m_channel = channel;
    }
}
