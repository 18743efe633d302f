#pragma once

#include "qscannersettings.h"

#include <QtCore/QObject>
#include <QtCore/QSettings>
#include <QtCore/QUrl>

#include <memory>

class IfIoAllocator;
class IfPackageScan;
class QNetworkAccessManager;
class QNetworkReply;
class QSecretStore;

// Posts every finished code to the HTTP API as a "PackageScan" command of the point of sale set in
// the scanner settings, which are read once, at construction. It never waits for the answer and
// only logs failures; a failure never affects later codes. A post not answered within
// TransferTimeoutMs in all fails with its warning (a server that accepts and never answers, or
// answers a byte at a time, would otherwise queue every later scan behind it). Of the answer only
// its status is kept: its body is dropped as it arrives, and one longer than AnswerBytes ends the
// post with its status. What is logged never holds a code: scans can be anything
// typed on the chosen keyboard.
class QScanCmdManager : public QObject
{
    Q_OBJECT
public:
    explicit QScanCmdManager(QObject* parent = nullptr);
    ~QScanCmdManager() override;

    static constexpr int TransferTimeoutMs = 5000;
    static constexpr qint64 AnswerBytes = 64 * 1024;

    QString deviceName() const { return m_deviceName; }
    QUrl url() const { return m_url; }
    void send(const QString& code);
    // For the posts from now on (tests give a short one).
    void setTransferTimeout(int msec);
    int transferTimeout() const { return m_transferTimeoutMs; }

    // The request in the family's unqualified XML form, trimmed.
    static QByteArray requestXml(IfPackageScan* command);
    // "Basic " and the Base64 of login, ":" and password in the local 8-bit code page.
    static QByteArray authorization(const QString& login, const QString& password);
    // The command's address: "http" unless the host is given as "https://host".
    static QUrl requestUrl(const QScannerSettings& settings);

signals:
    // After each post, with the code (observers only; the post has not been answered yet).
    void posted(const QString& code);

public slots:
    void onNetworkReply(QNetworkReply* reply);

private:
    void loadSettings();
    void post(IfPackageScan* command);

    QSettings m_settings;
    QUrl m_url;
    QString m_login;
    QString m_password;
    QString m_deviceName;
    int m_transferTimeoutMs = TransferTimeoutMs;
    std::unique_ptr<IfIoAllocator> m_allocator;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
