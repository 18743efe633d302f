#include "qcorepluginaudiomicrophone.h"

#include "ifapp.h"
#include "qassert.h"
#include "qcorefunction.h"

QCorePluginAudioMicrophone::QCorePluginAudioMicrophone(
    const QString& deviceId, int channelNumber, bool publishToDevice)
    : m_object(deviceId, channelNumber, publishToDevice)
{
}

QCorePluginAudioMicrophone::~QCorePluginAudioMicrophone() = default;

bool QCorePluginAudioMicrophone::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfPlugin, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

bool QCorePluginAudioMicrophone::init(IfApp* app, const QString&)
{
    IfApp* found = nullptr;
    if (!Q_VERIFY(app && app->queryInterface(IfApp::IID, reinterpret_cast<void**>(&found)) && found))
        return false;
    m_app = found;
    IfTaskScheduler* scheduler = m_app->audioThread();
    if (!Q_VERIFY(scheduler))
        return false;
    m_function.reset(new QCoreFunction(scheduler));
    m_ready = m_function->call(&m_object, &QAudioMicrophoneObject::init, m_app, scheduler);
    return m_ready;
}

bool QCorePluginAudioMicrophone::run(bool (QAudioMicrophoneObject::*stage)())
{
    return m_ready && m_function && m_function->call(&m_object, stage);
}

void QCorePluginAudioMicrophone::start() { run(&QAudioMicrophoneObject::start); }

void QCorePluginAudioMicrophone::load() { run(&QAudioMicrophoneObject::load); }

void QCorePluginAudioMicrophone::save() { run(&QAudioMicrophoneObject::save); }

void QCorePluginAudioMicrophone::stop() { run(&QAudioMicrophoneObject::stop); }

void QCorePluginAudioMicrophone::exit()
{
    if (m_function)
        m_function->call(&m_object, &QAudioMicrophoneObject::exit);
    m_function.reset();
    m_ready = false;
}
