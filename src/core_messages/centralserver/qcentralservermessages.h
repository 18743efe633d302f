#pragma once

// The central-server console family ("central_server_messages"): four commands answered by the
// console object "object.console..centralServer" of the central server: its live system log, its
// log files and its error-reporting policy. The engine's command log leaves the once-a-second
// CesConsoleGetLastEntries out.

#include "qcentralserverrecords.h"
#include "qmessageclass.h"

class IfIoManager;

Q_DECLARE_CMD(CesConsoleGetLastEntries, "{8A6FC4CF-8C98-4EFB-B8C6-7C38BC8DD544}", QCesLastEntriesReq,
    QCesLastEntriesRes)
Q_DECLARE_CMD(CesGetLogs, "{EFCF4EFE-3C5D-4345-B81E-E64C0C75B49C}", QCesGetLogsReq, QCesGetLogsRes)
Q_DECLARE_CMD(CesGetConfiguration, "{37C67D85-0E04-4C2D-96E0-456751E12A12}", QCesGetConfigurationReq,
    QCesGetConfigurationRes)
Q_DECLARE_CMD(CesSetConfiguration, "{A784C4D6-542D-47E3-AFE5-C784DC160090}", QCesSetConfigurationReq,
    QCesSetConfigurationRes)

// The console object's name on the central-server connection.
inline constexpr const char* kCentralServerConsoleObject = "object.console..centralServer";

// Registers the 4 commands in this order; identifiers or names already registered stay as they are.
void registerCentralServerMessages(IfIoManager* manager);
