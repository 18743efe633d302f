#pragma once

#include "systemsettings/qsystemsettingsmessages.h"

class IfSettingsManagerEx;
class SettingsManagerInterfaceEx;

// The settings files of a connection between the wire record and the two settings managers; the
// managers' own file records map field by field onto SettingsFile.
namespace QSystemSettingsTransfer {

// Two empty lists write nothing and succeed. Otherwise the engine's files replace its connection
// folder, then (only when that worked) the GUI's; false when either import refuses.
bool applySettings(IfSettingsManagerEx* core, SettingsManagerInterfaceEx* gui, const QSystemSettingsData& settings);
// The engine's files, then (only when that worked) the GUI's; false when either export fails.
bool collectSettings(IfSettingsManagerEx* core, SettingsManagerInterfaceEx* gui, QSystemSettingsData* settings);
// The engine's global data files as the wire's records, a table by name.
QList<QDataFileInfo> localDataFiles(IfSettingsManagerEx* core);
// Whether the remote file needs no transfer: same size and a known, equal checksum.
bool sameFile(const QDataFileInfo& local, const QDataFileInfo& remote);

} // namespace QSystemSettingsTransfer
