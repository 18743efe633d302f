#pragma once

// The general message family of the engine's runtime channel objects: object state and the
// channel-state envelope, inputs and outputs, PTZ commands and state, local audio, the audio back
// channel, user presence and snapshots. XML prefix "general_messages".

#include "qaudiomessages.h"
#include "qchannelstatemessages.h"
#include "qiomessages.h"
#include "qptzmessages.h"

class IfIoManager;

// Registers the 63 general types in their fixed order; a second call on the same registry changes
// nothing (the registry keeps first registrations).
void registerGeneralMessages(IfIoManager* manager);
