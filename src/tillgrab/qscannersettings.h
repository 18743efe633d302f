#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

class QSecretStore;
class QSettings;

// The scanner settings both scanner tools share: the per-user INI file of "ZuvidAvovuzi" /
// "BarcodeScanner" with one map under "configuration". The password is kept protected with the
// per-user secret store; a value not in the protected form is taken as plain text (an earlier
// installation's) and is protected at the next save.
struct QScannerSettings
{
    static constexpr const char* Organisation = "ZuvidAvovuzi";
    static constexpr const char* Application = "BarcodeScanner";
    static constexpr const char* DefaultHost = "127.0.0.1";
    static constexpr int DefaultPort = 8080;
    static constexpr const char* DefaultLogin = "1";
    // The POS numbers the configuration program can set, counted from 0.
    static constexpr int MaxPos = 998;

    QString host = QString::fromLatin1(DefaultHost);
    int port = DefaultPort;
    QString login = QString::fromLatin1(DefaultLogin);
    QString password;
    int pos = 0;
    QString deviceName;

    // Values of the wrong type or out of range keep their defaults, each with a warning; so does a
    // protected password that does not decrypt with this user's key.
    static QScannerSettings read(QSettings& settings, QSecretStore& store, QStringList* warnings);
    // Replaces the whole map and writes the file at once; false with the reason when the password
    // cannot be protected (then nothing is written).
    bool write(QSettings& settings, QSecretStore& store, QString* error) const;
};
