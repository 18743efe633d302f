#include "qcorepluginaudioplayer.h"

#include "ifapp.h"
#include "qassert.h"
#include "qcorefunction.h"

QCorePluginAudioPlayer::QCorePluginAudioPlayer(
    const QString& deviceId, int channelNumber, bool publishToDevice)
    : m_object(deviceId, channelNumber, publishToDevice)
{
}

QCorePluginAudioPlayer::~QCorePluginAudioPlayer() = default;

bool QCorePluginAudioPlayer::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfPlugin, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

bool QCorePluginAudioPlayer::init(IfApp* app, const QString&)
{
    IfApp* found = nullptr;
    if (!Q_VERIFY(app && app->queryInterface(IfApp::IID, reinterpret_cast<void**>(&found)) && found))
        return false;
    m_app = found;
    IfTaskScheduler* scheduler = m_app->audioThread();
    if (!Q_VERIFY(scheduler))
        return false;
    m_function.reset(new QCoreFunction(scheduler));
    m_ready = m_function->call(&m_object, &QAudioPlayerObject::init, m_app, scheduler);
    return m_ready;
}

bool QCorePluginAudioPlayer::run(bool (QAudioPlayerObject::*stage)())
{
    return m_ready && m_function && m_function->call(&m_object, stage);
}

void QCorePluginAudioPlayer::start() { run(&QAudioPlayerObject::start); }

void QCorePluginAudioPlayer::load() { run(&QAudioPlayerObject::load); }

void QCorePluginAudioPlayer::save() { run(&QAudioPlayerObject::save); }

void QCorePluginAudioPlayer::stop() { run(&QAudioPlayerObject::stop); }

void QCorePluginAudioPlayer::exit()
{
    if (m_function)
        m_function->call(&m_object, &QAudioPlayerObject::exit);
    m_function.reset();
    m_ready = false;
}
