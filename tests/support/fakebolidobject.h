#pragma once

// The central server's Bolid integration object ("object.network.bolid..centralServer") answering
// the configuration commands: it keeps a QBolidConfiguration (BolidSetConfiguration replaces it
// whole), reports two state texts that change after each Set ("state 1 #n", "state 2 #n"), answers
// BolidGetMessagesList with a list the test sets (two messages may share a text) and records every
// command by name. A planned status per command name fails the commands of that name. Only
// administrators of its device are served; others get status 4; locally created commands pass.
//
// Where it differs from a real integration: it talks to no Orion server and carries out no rule.

#include "bolid/qbolidmessages.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QMap>
#include <QtCore/QStringList>

#include <mutex>

class IfObjectManager;
class IfTaskQueue;

class FakeBolidObject
{
public:
    explicit FakeBolidObject(IfTaskQueue* queue, const QString& device = QStringLiteral("centralServer"));
    ~FakeBolidObject();

    bool bind(IfObjectManager* objects, const QString& name = QStringLiteral("object.network.bolid..centralServer"));
    void unbind();

    void setConfiguration(const QBolidConfiguration& configuration);
    QBolidConfiguration configuration() const;
    void setMessages(const QList<QBolidMessageItem>& messages);
    int sets() const;
    void failCommand(const QString& name, int status);
    QStringList received() const;

private:
    bool begin(IfCmd* cmd);
    void onGetConfiguration(int, IfBolidGetConfiguration* cmd);
    void onSetConfiguration(int, IfBolidSetConfiguration* cmd);
    void onGetMessages(int, IfBolidGetMessagesList* cmd);

    mutable std::mutex m_mutex;
    QBolidConfiguration m_configuration;
    QList<QBolidMessageItem> m_messages;
    int m_sets = 0;
    QMap<QString, int> m_failures;
    QStringList m_received;
    QObjectProxyObserver m_observer;
};
