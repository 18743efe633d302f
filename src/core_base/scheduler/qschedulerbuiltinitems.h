#pragma once

class IfApp;

// The scheduler item types the engine brings itself, registered with the engine's item-factory
// registry by the program's start-up, in this order: time (with the "system" and "audioback"
// categories), then video (with "ptz"; its no-device types go into "system", so time comes first),
// then inputs and outputs. Each type gets a factory of its own, also where types share an item class.
void registerTimeItemFactories(IfApp* app);
void registerVideoItemFactories(IfApp* app);
void registerIoItemFactories(IfApp* app);
