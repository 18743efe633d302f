#include "devices/qconfigiteminfo.h"

#include "qassert.h"

#include <QtCore/QStringList>

namespace {
QString withDevice(const QString& object, const QString& device)
{
    return device.isEmpty() ? object : object + QStringLiteral("..") + device;
}
} // namespace

QConfigItemInfo::QConfigItemInfo(const QString& object, const QString& device)
    : object(object)
    , device(device)
{
}

QConfigItemInfo::QConfigItemInfo(const QString& name) { parse(name); }

bool QConfigItemInfo::parse(const QString& name)
{
    object.clear();
    device.clear();
    const QStringList parts = name.split(QStringLiteral(".."), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() == 2) {
        object = parts.at(0);
        device = parts.at(1);
    }
    return isValid();
}

QString QConfigItemInfo::name() const
{
    Q_ASSERTL(object.count("..") == 0);
    Q_ASSERTL(device.count("..") == 0);
    if (object.isEmpty())
        return QString();
    return QStringLiteral("%1..%2").arg(object, device);
}

bool QConfigItemInfo::isValid() const { return !object.isEmpty() && !device.isEmpty(); }

QString QConfigItemInfo::localArchiveStatus(const QString& device)
{
    return withDevice(QStringLiteral("object.archive.local.status"), device);
}

QString QConfigItemInfo::localArchiveStorage(const QString& device)
{
    return withDevice(QStringLiteral("object.archive.local.storage"), device);
}

QString QConfigItemInfo::fileArchiveStorage(const QString& device)
{
    return withDevice(QStringLiteral("object.archive.file.storage"), device);
}

QString QConfigItemInfo::fileArchiveStatus(const QString& device)
{
    return withDevice(QStringLiteral("object.archive.file.status"), device);
}
