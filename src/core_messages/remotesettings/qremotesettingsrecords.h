#pragma once

// The records of the remote-settings family ("remote_settings_messages"): a device's settings
// configuration (an enabled switch and a path), its file list, one file's contents and a file save.

#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct QRemoteSettingsFileInfo
{
    qint32 size = 0;
    qint64 date = 0;
    QString dir;

    Q_DECLARE_RECORD(QRemoteSettingsFileInfo)
    template <class V> void fields(V& v) { v("size", size), v("date", date), v("dir", dir); }
};

struct QRemoteSettingsGetConfigReq
{
    Q_DECLARE_RECORD(QRemoteSettingsGetConfigReq)
    template <class V> void fields(V&) { }
};

struct QRemoteSettingsGetConfigRes
{
    bool enabled = false;
    QString path;

    Q_DECLARE_RECORD(QRemoteSettingsGetConfigRes)
    template <class V> void fields(V& v) { v("enabled", enabled), v("path", path); }
};

struct QRemoteSettingsSetConfigReq
{
    bool enabled = false;
    QString path;

    Q_DECLARE_RECORD(QRemoteSettingsSetConfigReq)
    template <class V> void fields(V& v) { v("enabled", enabled), v("path", path); }
};

struct QRemoteSettingsSetConfigRes
{
    Q_DECLARE_RECORD(QRemoteSettingsSetConfigRes)
    template <class V> void fields(V&) { }
};

struct QRemoteSettingsGetFileListRequest
{
    Q_DECLARE_RECORD(QRemoteSettingsGetFileListRequest)
    template <class V> void fields(V&) { }
};

// The two lists are kept as they come; nothing ties their lengths together.
struct QRemoteSettingsGetFileListResponse
{
    QStringList nameList;
    QList<QRemoteSettingsFileInfo> infoList;

    Q_DECLARE_RECORD(QRemoteSettingsGetFileListResponse)
    template <class V> void fields(V& v) { v("nameList", nameList), v("infoList", infoList); }
};

struct QRemoteSettingsGetFileRequest
{
    QString fileId;

    Q_DECLARE_RECORD(QRemoteSettingsGetFileRequest)
    template <class V> void fields(V& v) { v("fileId", fileId); }
};

struct QRemoteSettingsGetFileResponse
{
    QString dir;
    QByteArray contents;

    Q_DECLARE_RECORD(QRemoteSettingsGetFileResponse)
    template <class V> void fields(V& v) { v("dir", dir), v("contents", contents); }
};

struct QSaveFileRequest
{
    QString fileId;
    QRemoteSettingsFileInfo fileInfo;
    QByteArray contents;

    Q_DECLARE_RECORD(QSaveFileRequest)
    template <class V> void fields(V& v) { v("fileId", fileId), v("fileInfo", fileInfo), v("contents", contents); }
};

struct QSaveFileResponse
{
    Q_DECLARE_RECORD(QSaveFileResponse)
    template <class V> void fields(V&) { }
};
