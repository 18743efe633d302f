#pragma once

// The central settings store: a connection's global settings files as a whole (each packed by
// qCompress) and its global data files one by one (plain bytes), listed with size and CRC-16 so
// that only differing files travel. Sent to "object.systemSettings..centralServer". XML prefix
// "system_settings_messages".

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

class IfIoManager;

// One settings file: its plain name ("*.ini") and its bytes in qCompress form.
struct QSettingsFile
{
    QString name;
    QByteArray data;

    Q_DECLARE_RECORD(QSettingsFile)
    template <class V> void fields(V& v) { v("name", name), v("data", data); }
};

// One global data file; lastModified in milliseconds since the epoch, checksum by qChecksum.
struct QDataFileInfo
{
    QString name;
    qint64 size = 0;
    qint64 lastModified = 0;
    qint64 checksum = 0;

    Q_DECLARE_RECORD(QDataFileInfo)
    template <class V> void fields(V& v)
    {
        v("name", name), v("size", size), v("lastModified", lastModified), v("checksum", checksum);
    }
};

// The global settings files of one connection, the GUI's and the engine's.
struct QSystemSettingsData
{
    QList<QSettingsFile> guiSettings;
    QList<QSettingsFile> coreSettings;

    Q_DECLARE_RECORD(QSystemSettingsData)
    template <class V> void fields(V& v) { v("guiSettings", guiSettings), v("coreSettings", coreSettings); }
};

using SettingsFile = QSettingsFile;
using DataFileInfo = QDataFileInfo;
using SystemSettingsData = QSystemSettingsData;

struct QSystemSettingsLoadReq
{
    Q_DECLARE_RECORD(QSystemSettingsLoadReq)
    template <class V> void fields(V&) { }
};

struct QSystemSettingsLoadRes
{
    QSystemSettingsData settings;

    Q_DECLARE_RECORD(QSystemSettingsLoadRes)
    template <class V> void fields(V& v) { v("settings", settings); }
};

struct QSystemSettingsSaveReq
{
    QSystemSettingsData settings;

    Q_DECLARE_RECORD(QSystemSettingsSaveReq)
    template <class V> void fields(V& v) { v("settings", settings); }
};

struct QSystemSettingsSaveRes
{
    Q_DECLARE_RECORD(QSystemSettingsSaveRes)
    template <class V> void fields(V&) { }
};

struct QSystemSettingsGetDataFileListReq
{
    Q_DECLARE_RECORD(QSystemSettingsGetDataFileListReq)
    template <class V> void fields(V&) { }
};

struct QSystemSettingsGetDataFileListRes
{
    QList<QDataFileInfo> files;

    Q_DECLARE_RECORD(QSystemSettingsGetDataFileListRes)
    template <class V> void fields(V& v) { v("files", files); }
};

struct QSystemSettingsLoadDataFileReq
{
    QString name;

    Q_DECLARE_RECORD(QSystemSettingsLoadDataFileReq)
    template <class V> void fields(V& v) { v("name", name); }
};

struct QSystemSettingsLoadDataFileRes
{
    QByteArray data; // not compressed

    Q_DECLARE_RECORD(QSystemSettingsLoadDataFileRes)
    template <class V> void fields(V& v) { v("data", data); }
};

struct QSystemSettingsSaveDataFileReq
{
    QString name;
    QByteArray data; // not compressed

    Q_DECLARE_RECORD(QSystemSettingsSaveDataFileReq)
    template <class V> void fields(V& v) { v("name", name), v("data", data); }
};

struct QSystemSettingsSaveDataFileRes
{
    Q_DECLARE_RECORD(QSystemSettingsSaveDataFileRes)
    template <class V> void fields(V&) { }
};

struct QSystemSettingsDeleteDataFileReq
{
    QString name;

    Q_DECLARE_RECORD(QSystemSettingsDeleteDataFileReq)
    template <class V> void fields(V& v) { v("name", name); }
};

struct QSystemSettingsDeleteDataFileRes
{
    Q_DECLARE_RECORD(QSystemSettingsDeleteDataFileRes)
    template <class V> void fields(V&) { }
};

Q_DECLARE_CMD(SystemSettingsLoad, "{82E77A61-984E-47D6-B1B0-113A34F5A38F}", QSystemSettingsLoadReq,
    QSystemSettingsLoadRes)
Q_DECLARE_CMD(SystemSettingsSave, "{DE01FEA3-ECC2-49D8-9E4A-62E373F81966}", QSystemSettingsSaveReq,
    QSystemSettingsSaveRes)
Q_DECLARE_CMD(SystemSettingsGetDataFileList, "{EAC4BF28-E29A-4D56-9D4E-FD32C53DC1DD}",
    QSystemSettingsGetDataFileListReq, QSystemSettingsGetDataFileListRes)
Q_DECLARE_CMD(SystemSettingsLoadDataFile, "{7059349A-213D-4DE3-8F1B-C8ED07892941}", QSystemSettingsLoadDataFileReq,
    QSystemSettingsLoadDataFileRes)
Q_DECLARE_CMD(SystemSettingsSaveDataFile, "{BA00570F-14DE-4A35-9205-C83F6CB8CCB7}", QSystemSettingsSaveDataFileReq,
    QSystemSettingsSaveDataFileRes)
Q_DECLARE_CMD(SystemSettingsDeleteDataFile, "{58A2DE73-D83F-49A0-B667-CFAED2D242E3}",
    QSystemSettingsDeleteDataFileReq, QSystemSettingsDeleteDataFileRes)

// Registers the six commands in the order above.
void registerSystemSettingsMessages(IfIoManager* manager);

// The record of a file's bytes: size and qChecksum; lastModified is left to the caller.
QDataFileInfo systemSettingsFileInfo(const QString& name, const QByteArray& bytes);
// The list as a table by name; of two entries with one name the later wins.
QList<QDataFileInfo> systemSettingsFilesByName(const QList<QDataFileInfo>& files);
