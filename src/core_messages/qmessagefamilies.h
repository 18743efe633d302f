#pragma once

class IfIoManager;

// Registers the eight integration families in the order the main program uses at start-up:
// point of sale, video analytics, serial, plate recognition, doors, Bolid, server events, alarm
// system. The registry keeps the first registration, so a family registered again by a plugin
// changes nothing.
void registerMessageFamilies(IfIoManager* manager);
