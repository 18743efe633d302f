#pragma once

// The database family ("database_messages"): the 13 commands through which the database manager's
// views configure, watch, clean, back up and convert the event database of the server's database
// service. No object of this system answers them; the database manager plugin registers them.

#include "qdatabaserecords.h"
#include "qmessageclass.h"

class IfIoManager;

Q_DECLARE_CMD(
    DbSetDatabase, "{BD1B654C-511B-4706-B846-44C3FA6B94A5}", QSetDatabaseRequest, QSetDatabaseResponse)
Q_DECLARE_CMD(
    DbGetDatabase, "{00B17DF7-305C-4567-87C7-8F3043D98D8E}", QGetDatabaseRequest, QGetDatabaseResponse)
Q_DECLARE_CMD(DbGetStatus, "{5830D4B1-E5BB-41B0-A6D7-B82F3262BF05}", QGetStatusRequest, QGetStatusResponse)
Q_DECLARE_CMD(
    DbGetPluginList, "{B3F2BAAF-EADC-43B9-825B-BE6B610BB5D5}", QGetPluginsRequest, QGetPluginsResponse)
Q_DECLARE_CMD(DbStartClean, "{4289C077-0500-4F54-BB61-8C9BBC082CF8}", QStartCleanRequest, QStartCleanResponse)
Q_DECLARE_CMD(
    DbScheduleClean, "{D2A31067-C840-45B8-8110-8F62AB5596B4}", QScheduleCleanRequest, QScheduleCleanResponse)
Q_DECLARE_CMD(
    DbGetCleanupConfig, "{181E9BEA-8C71-4479-A42C-3437BCF14E7E}", QGetCleanupConfigReq, QGetCleanupConfigRes)
Q_DECLARE_CMD(
    DbStartBackup, "{7B18E976-2803-4263-B921-DC371222A564}", QStartBackupRequest, QStartBackupResponse)
Q_DECLARE_CMD(
    DbCancelBackup, "{693EB7D6-6587-46BF-A60E-4E5DAE56C3A4}", QCancelBackupRequest, QCancelBackupResponse)
Q_DECLARE_CMD(DbGetBackupState, "{8B666514-03CD-432D-90B5-4D654E700EC7}", QGetBackupStateRequest,
    QGetBackupStateResponse)
Q_DECLARE_CMD(DbSetBackupDatabase, "{4192807B-ECA3-4967-BF4A-348C2CC1849D}", QSetBackupDatabaseRequest,
    QSetBackupDatabaseResponse)
Q_DECLARE_CMD(DbGetBackupDatabase, "{EEA377B7-945A-4EFF-98AB-1A9772CD9776}", QGetBackupDatabaseRequest,
    QGetBackupDatabaseResponse)
Q_DECLARE_CMD(DbConvertAccessDatabase, "{BB2F5802-69B6-4E28-98FA-33D807458FD3}",
    QConvertAccessDatabaseRequest, QConvertAccessDatabaseResponse)

// Registers the 13 types in catalogue order. The registry keeps the first registration, so a second
// call changes nothing. Only the database manager plugin calls it; the engine does not.
void registerDatabaseMessages(IfIoManager* manager);
