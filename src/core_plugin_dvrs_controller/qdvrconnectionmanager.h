#pragma once

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include "kols/qkolsrecords.h"

#include <memory>

class IfApp;
class IfDvrController;
class IfObjectProxy;
class IfSettings;
class QCoreCallback;

// Chooses the recording servers this workstation keeps connections to ("serversToConnect" in the
// connection's local group "DvrConnectionManager"; every server of the list when nothing is stored)
// and hands them, with their connection parameters, to "object.KolsConnectionManager". Lives while
// a connection lasts; runs on "mainThread".
class QDvrConnectionManager
{
public:
    QDvrConnectionManager(IfApp* app, IfDvrController* controller, const QString& deviceId);
    ~QDvrConnectionManager();
    QDvrConnectionManager(const QDvrConnectionManager&) = delete;
    QDvrConnectionManager& operator=(const QDvrConnectionManager&) = delete;

    QStringList serversToConnect() const;
    // The servers of the last push; empty before the first.
    QStringList connectedIds() const { return m_order; }
    // Stores the choice; does not push. One the file cannot take is set back and false answered,
    // *refusal saying why.
    bool setServersToConnect(const QStringList& dvrIds, QString* refusal = nullptr);
    // Pushes the choice now, or when the connection manager's object becomes reachable.
    void apply();

private:
    void push();

    IfApp* const m_app;
    IfDvrController* const m_controller;
    IfSettings* m_settings = nullptr; // one reference held
    IfObjectProxy* m_kolsProxy = nullptr; // one reference held
    const QString m_deviceId;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QHash<QString, QKolsServerAddress> m_targets;
    QStringList m_order; // the targets' ids in the order of the choice
};
