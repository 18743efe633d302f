#pragma once

#include <QtCore/QString>

// The registry name of a per-device object: "<object>..<device>" ("object.archive.local.storage..hux").
class QConfigItemInfo
{
public:
    QConfigItemInfo() = default;
    QConfigItemInfo(const QString& object, const QString& device);
    explicit QConfigItemInfo(const QString& name);

    // Replaces both fields; only a name of exactly two parts sets them.
    bool parse(const QString& name);
    // Empty when there is no object; an empty device still gets its separator ("settings..").
    QString name() const;
    bool isValid() const;

    static QString localArchiveStatus(const QString& device);
    static QString localArchiveStorage(const QString& device);
    // The archive folder a player opens: its storage and status objects.
    static QString fileArchiveStorage(const QString& device);
    static QString fileArchiveStatus(const QString& device);

    QString object;
    QString device;
};
