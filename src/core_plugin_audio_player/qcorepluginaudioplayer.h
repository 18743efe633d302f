#pragma once

#include "ifplugin.h"
#include "qaudioplayerobject.h"

#include <memory>

class QCoreFunction;

// The engine plugin "AudioPlayer": runs the local audio player object on "audioThread". Every stage
// is carried out there while the calling thread waits for it.
class QCorePluginAudioPlayer : public IfPlugin
{
public:
    QCorePluginAudioPlayer(const QString& deviceId, int channelNumber, bool publishToDevice = false);
    ~QCorePluginAudioPlayer() override;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }

    QString name() const override { return QStringLiteral("AudioPlayer"); }
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override;
    void load() override;
    void save() override;
    void stop() override;
    void exit() override;

    QAudioPlayerObject* object() { return &m_object; }

private:
    bool run(bool (QAudioPlayerObject::*stage)());

    IfApp* m_app = nullptr;
    QAudioPlayerObject m_object;
    std::unique_ptr<QCoreFunction> m_function;
    // The object found its device; otherwise only exit reaches it.
    bool m_ready = false;
};
