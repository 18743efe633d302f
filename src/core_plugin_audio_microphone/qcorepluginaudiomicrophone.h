#pragma once

#include "ifplugin.h"
#include "qaudiomicrophoneobject.h"

#include <memory>

class QCoreFunction;

// The engine plugin "AudioMicrophone": runs the microphone object on "audioThread". Every stage
// is carried out there while the calling thread waits for it.
class QCorePluginAudioMicrophone : public IfPlugin
{
public:
    QCorePluginAudioMicrophone(const QString& deviceId, int channelNumber, bool publishToDevice = false);
    ~QCorePluginAudioMicrophone() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    QString name() const override { return QStringLiteral("AudioMicrophone"); }
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override;
    void load() override;
    void save() override;
    void stop() override;
    void exit() override;

    QAudioMicrophoneObject* object() { return &m_object; }

private:
    bool run(bool (QAudioMicrophoneObject::*stage)());

    IfApp* m_app = nullptr;
    QAudioMicrophoneObject m_object;
    std::unique_ptr<QCoreFunction> m_function;
    // The object found its device; otherwise only exit reaches it.
    bool m_ready = false;
};
