#include "qaudiobackmixerfactory.h"

#include "qaudiobackmixer.h"

bool QAudioBackMixerFactory::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfAudioBackMixerFactory, IfUnknownInterface>(this, iid, out);
}

IfAudioBackMixer* QAudioBackMixerFactory::createMixer() { return new QAudioBackMixer(m_app); }
