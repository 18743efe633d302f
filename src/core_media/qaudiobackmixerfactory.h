#pragma once

#include "interfaces/ifaudiobackmixer.h"

class IfApp;

// The engine root's maker of back-channel mixers (answered through its queryInterface).
class QAudioBackMixerFactory final : public IfAudioBackMixerFactory
{
public:
    explicit QAudioBackMixerFactory(IfApp* app)
        : m_app(app)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override;
    IfAudioBackMixer* createMixer() override;

private:
    IfApp* const m_app;
};
