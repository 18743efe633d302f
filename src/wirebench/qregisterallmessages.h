#pragma once

class IfIoManager;

// Registers every message family of the system, in the fixed order of the families' table, so that
// Wirebench can create any command or notification by name. Each family's registration keeps the
// registry's first-wins rule: a second call, or a family the engine root already registered, changes
// nothing. The families "bacnet_messages" (after modbus) and "nautrel_messages" (last) have no
// registration yet; their owners add their lines at those rows.
void registerAllMessages(IfIoManager* manager);
