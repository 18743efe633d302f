#pragma once

// A server's Satel integration as engine objects: the integration object (for example
// "object.satel..rec1") answering the module list, set (add, or replace the module with the same
// address), remove (by address), the connection states (one per module, in list order, with the
// modules' addresses), and the recent events and troubles of a module by its address; and one object
// per module (named by the test) answering SatelGetEthmModuleInfo with that module's settings, state,
// events, troubles and panel name, and SatelSetEthmModule by replacing that module's settings. Every
// command is recorded; a planned status fails the commands of a name; a held name keeps its commands
// unanswered until answerHeld. It needs a registry with the Satel family registered.
//
// Where it differs from a real integration: it talks to no ETHM-1 module; states, events and
// troubles are what the test sets.

#include "callbacks/qobjectproxyobserver.h"
#include "satel/qsatelmessages.h"

#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class IfObjectManager;
class IfTaskQueue;

class FakeSatelIntegration
{
public:
    explicit FakeSatelIntegration(IfTaskQueue* queue, const QString& device = QStringLiteral("rec1"));
    ~FakeSatelIntegration();

    bool bind(IfObjectManager* objects, const QString& name);
    // The object of one module, answering for the module with that address.
    bool bindModule(IfObjectManager* objects, const QString& name, const QString& address);
    void unbind();

    void setModules(const QList<QSatelEthmModule>& modules);
    QList<QSatelEthmModule> modules() const;
    void setState(const QString& address, const QString& text, int status);
    void setEvents(const QString& address, const QList<QSatelEvent>& events);
    void setTroubles(const QString& address, const QStringList& troubles);
    void setIntegraName(const QString& address, const QString& name);
    // Answers SatelGetConnectionStates with these instead of one per module (for short or odd answers).
    void overrideStates(const QList<QSatelConnectionState>& states);

    void failCommand(const QString& name, int status);
    void clearFailures();
    void holdCommand(const QString& name, bool hold = true);
    // Answers the held commands, oldest first (at most count of them, all for -1), as they would have
    // been answered then; returns how many.
    int answerHeld(int count = -1);
    int heldCount() const;
    QStringList received() const;
    // The received commands that their sender marked as repeated (IfCmdBase::setRepeated), in order.
    QStringList receivedRepeated() const;
    // The address each SatelGetRecentEvents and SatelGetTroublesList asked for, in order.
    QStringList askedAddresses() const;
    void clearReceived();

private:
    struct Module;
    bool begin(IfCmd* cmd, std::function<void()> answer);
    void onList(int, IfSatelGetEthmModuleList* cmd);
    void onSet(int, IfSatelSetEthmModule* cmd);
    void onRemove(int, IfSatelRemoveEthmModule* cmd);
    void onStates(int, IfSatelGetConnectionStates* cmd);
    void onEvents(int, IfSatelGetRecentEvents* cmd);
    void onTroubles(int, IfSatelGetTroublesList* cmd);
    void onInfo(QString address, IfSatelGetEthmModuleInfo* cmd);
    void onModuleSet(QString address, IfSatelSetEthmModule* cmd);
    void store(const QSatelEthmModule& module);

    IfTaskQueue* m_queue;
    QString m_device;
    mutable std::recursive_mutex m_mutex;
    QList<QSatelEthmModule> m_modules;
    QMap<QString, QSatelConnectionState> m_states;
    QMap<QString, QList<QSatelEvent>> m_events;
    QMap<QString, QStringList> m_troubles;
    QMap<QString, QString> m_integraNames;
    bool m_overrideStates = false;
    QList<QSatelConnectionState> m_statesOverride;
    QMap<QString, int> m_failures;
    QSet<QString> m_holds;
    std::vector<std::function<void()>> m_held;
    QStringList m_received;
    QStringList m_repeated;
    QStringList m_asked;
    QObjectProxyObserver m_observer;
    std::vector<std::unique_ptr<QObjectProxyObserverT<QString>>> m_moduleObservers;
};
