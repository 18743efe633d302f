#include "qscannersettings.h"

#include "qsecretstore.h"

#include <QtCore/QSettings>
#include <QtCore/QVariantMap>

namespace {

const QString ConfigurationKey = QStringLiteral("configuration");

bool readInt(const QVariantMap& map, const QString& key, int low, int high, int* out, QStringList* warnings)
{
    if (!map.contains(key))
        return false;
    bool ok = false;
    const int value = map.value(key).toInt(&ok);
    if (!ok || value < low || value > high) {
        warnings->append(
            QStringLiteral("Scanner setting \"%1\" is not a number from %2 to %3; the default is used")
                .arg(key)
                .arg(low)
                .arg(high));
        return false;
    }
    *out = value;
    return true;
}

bool readString(const QVariantMap& map, const QString& key, QString* out, QStringList* warnings)
{
    if (!map.contains(key))
        return false;
    const QVariant value = map.value(key);
    if (value.type() != QVariant::String && value.type() != QVariant::ByteArray) {
        warnings->append(QStringLiteral("Scanner setting \"%1\" is not text; the default is used").arg(key));
        return false;
    }
    *out = value.toString();
    return true;
}

} // namespace

QScannerSettings QScannerSettings::read(QSettings& settings, QSecretStore& store, QStringList* warnings)
{
    QStringList ignored;
    if (!warnings)
        warnings = &ignored;
    QScannerSettings result;
    const QVariant stored = settings.value(ConfigurationKey);
    if (stored.isValid() && stored.type() != QVariant::Map) {
        warnings->append(
            QStringLiteral("Scanner setting \"configuration\" is not a map; the defaults are used"));
        return result;
    }
    const QVariantMap map = stored.toMap();
    readString(map, QStringLiteral("host"), &result.host, warnings);
    readInt(map, QStringLiteral("port"), 1, 65535, &result.port, warnings);
    readString(map, QStringLiteral("login"), &result.login, warnings);
    readInt(map, QStringLiteral("pos"), 0, MaxPos, &result.pos, warnings);
    readString(map, QStringLiteral("deviceName"), &result.deviceName, warnings);
    if (map.contains(QStringLiteral("password"))) {
        const QVariant value = map.value(QStringLiteral("password"));
        const QByteArray bytes = value.toByteArray();
        if (!QSecretStore::looksProtected(bytes)) {
            result.password = value.toString();
        } else {
            QByteArray plain;
            QString error;
            if (store.unprotect(bytes, &plain, &error))
                result.password = QString::fromUtf8(plain);
            else
                warnings->append(QStringLiteral("Scanner password cannot be read: %1").arg(error));
            plain.fill('\0');
        }
    }
    return result;
}

bool QScannerSettings::write(QSettings& settings, QSecretStore& store, QString* error) const
{
    QByteArray protectedPassword;
    if (!password.isEmpty()) {
        QByteArray plain = password.toUtf8();
        const bool ok = store.protect(plain, &protectedPassword, error);
        plain.fill('\0');
        if (!ok)
            return false;
    }
    QVariantMap map;
    map.insert(QStringLiteral("host"), host);
    map.insert(QStringLiteral("port"), port);
    map.insert(QStringLiteral("login"), login);
    map.insert(QStringLiteral("password"), protectedPassword);
    map.insert(QStringLiteral("pos"), pos);
    map.insert(QStringLiteral("deviceName"), deviceName);
    settings.setValue(ConfigurationKey, map);
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("The scanner settings cannot be written to %1").arg(settings.fileName());
        return false;
    }
    return true;
}
