#pragma once

#include "interfaces/ifsettings.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

// One file of a connection's global groups, as export hands it out and import takes it: the file's
// plain name and its content compressed as qCompress does (4-byte big-endian length, then zlib).
struct QGlobalGroupFile
{
    QString name;
    QByteArray data;
};

// One global data file of a connection.
struct QGlobalDataFileInfo
{
    QString name;
    qint64 size = 0;
    // Milliseconds since the epoch.
    qint64 lastModified = 0;
    // The 16-bit CRC of ISO 3309 of the content; -1 when unknown.
    qint64 checksum = -1;
};

// The engine's settings tree as its modules use it: groups by name, and the global data files of the
// current connection. Names that become file names are plain: letters, digits, "." and "_", never "..".
class IfSettingsManager : public IfUnknownInterface
{
public:
    Q_INTERFACE_ID("{925110B9-73F4-4B56-A537-D3C192C80DAE}")

    // The settings root followed by "/core".
    virtual QString corePath() const = 0;
    // The group "core" of core/core.ini; owned by the manager (no reference added).
    virtual IfSettings* coreSettings() const = 0;
    // core/<first section>.ini, section <name>; bound to no connection.
    virtual bool group(const QString& name, IfSettings** out) = 0;
    // core/local/<connection>/<first section>.ini: settings of this workstation only.
    virtual bool localGroupForConnection(const QString& name, IfSettings** out) = 0;
    // core/global/<connection>/<first section>.ini: settings shared between installations.
    virtual bool globalGroupForConnection(const QString& name, IfSettings** out) = 0;
    // globalData/<connection>/<fileName>, with its checksum kept in the local group "checksums".
    virtual bool saveGlobalDataFile(const QString& fileName, const QByteArray& data) = 0;
    virtual bool loadGlobalDataFile(const QString& fileName, QByteArray* data) = 0;
    // True when the file is gone, also when it never existed.
    virtual bool deleteGlobalDataFile(const QString& fileName) = 0;
};

// The connection side, driven by the engine root, and the exchange of a connection's global part.
class IfSettingsManagerEx : public IfSettingsManager
{
public:
    Q_INTERFACE_ID("{790948E0-AD67-4A8B-8850-243893E7A9F1}")

    virtual void connect(const QString& connectionName) = 0;
    virtual bool isConnected() const = 0;
    // Groups handed out for the connection stay alive but are no longer valid.
    virtual void disconnect() = 0;
    // Replaces the connection's global group files with the given ones as a whole.
    virtual bool importGlobalGroups(const QList<QGlobalGroupFile>& files) = 0;
    virtual bool exportGlobalGroups(QList<QGlobalGroupFile>* files) = 0;
    virtual QList<QGlobalDataFileInfo> globalDataFiles() = 0;
};
