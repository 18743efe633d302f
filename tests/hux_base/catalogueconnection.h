#pragma once

#include "interfaces/connectionmanagerinterface.h"

#include <QtCore/QObject>

// The connection manager as the layout catalogue sees it: connected to "site" unless the test
// sets another state; the test fires its signals.
class CatalogueConnection : public QObject, public ConnectionManagerInterface
{
    Q_OBJECT
public:
    bool isConnected() const override { return current == Connected; }
    ConnectionState state() const override { return current; }
    QString id() const override { return QStringLiteral("site"); }
    bool isServerConnection() const override { return false; }
    int lastError() const override { return 0; }
    bool syncSettings() const override { return false; }
    bool isCentralServerAdmin() const override { return false; }
    int settingsLoadResult() const override { return 0; }
    bool saveSystemSettings(QWidget*) override { return false; }
    QString reason() const override { return QString(); }
    bool connect(const QString&, const QString&) override { return false; }
    bool connect(const QString&, const QString&, const QString&, int, const QString&, const QString&) override
    {
        return false;
    }
    bool disconnect() override { return false; }
    bool disconnect(const QString&) override { return false; }
    bool closeAllDialogsAndDisconnect() override { return false; }
    bool closeAllDialogsAndDisconnect(const QString&) override { return false; }
    void setState(ConnectionState s)
    {
        current = s;
        emit connectionStateChanged(s);
    }
    ConnectionState current = Connected;
signals:
    void loadSettings();
    void saveSettings();
    void connectionStateChanged(ConnectionState state);
};
