#pragma once

// A server's Polon integration as engine objects: the integration object (for example
// "object.polon..rec1") answering PolonGetModules, PolonSetModules (replaces the set; a panel
// keeps its key when the same panel comes again, new panels get new stable keys "polonN") and
// PolonGetConnectionStates (POLON 4000 panels by serial port, POLON 6000 by address); and, per panel
// with key K, the object "object.polonModule..K" answering PolonGetConfiguration,
// PolonSetConfiguration, PolonGetConnectionState and PolonSetControlPanelState (recorded). Every
// command is recorded; a planned status fails the commands of a name; a held name keeps its
// commands unanswered until answerHeld. It needs a registry with the Polon family registered.
//
// Where it differs from a real integration: it talks to no panel; states and configurations are
// what the test sets or sends.

#include "callbacks/qobjectproxyobserver.h"
#include "polon/qpolonmessages.h"

#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class IfObjectManager;
class IfTaskQueue;

class FakePolonIntegration
{
public:
    struct Panel
    {
        QString configuration;
        QString name;
        bool connected = false;
    };

    explicit FakePolonIntegration(IfTaskQueue* queue);
    ~FakePolonIntegration();

    // The integration object, and the panel objects of the keys it holds now and hands out later.
    bool bind(IfObjectManager* objects, const QString& name);
    void unbind();

    void setModules(const QMap<QString, QPolonModule4000>& modules4000, const QMap<QString, QPolonModule6000>& modules6000);
    QPolonGetModulesRes modules() const;
    // The keys of new panels: the pattern with %1 the panel's number ("polon%1" unless set).
    void setKeyPattern(const QString& pattern);
    // The device under which the registry carries the panel object of a key (call before bind): the
    // key itself unless set. A workstation's mirror of a recorder carries the engine's panel device
    // "subdevice.k6.kols" as "subdevice.k6.kols.001".
    void setPanelDevice(std::function<QString(const QString& key)> device);
    void setStates(const QMap<qint32, bool>& states4000, const QMap<QString, bool>& states6000);
    void setPanel(const QString& key, const Panel& panel);
    Panel panel(const QString& key) const;
    QList<QPolonSetControlPanelStateReq> controls(const QString& key) const;

    void failCommand(const QString& name, int status);
    void clearFailures();
    void holdCommand(const QString& name, bool hold = true);
    int answerHeld(int count = -1);
    // Completes the held commands with that status.
    int failHeld(int status);
    int heldCount() const;
    QStringList received() const;
    // The received commands that their sender marked as repeated (IfCmdBase::setRepeated), in order.
    QStringList receivedRepeated() const;
    void clearReceived();

private:
    bool begin(IfCmd* cmd, std::function<void()> answer);
    bool bindPanel(const QString& key);
    void onGetModules(int, IfPolonGetModules* cmd);
    void onSetModules(int, IfPolonSetModules* cmd);
    void onStates(int, IfPolonGetConnectionStates* cmd);
    void onGetConfiguration(QString key, IfPolonGetConfiguration* cmd);
    void onSetConfiguration(QString key, IfPolonSetConfiguration* cmd);
    void onState(QString key, IfPolonGetConnectionState* cmd);
    void onControl(QString key, IfPolonSetControlPanelState* cmd);

    IfTaskQueue* m_queue;
    IfObjectManager* m_objects = nullptr;
    mutable std::recursive_mutex m_mutex;
    QPolonGetModulesRes m_modules;
    QPolonGetConnectionStatesRes m_states;
    QMap<QString, Panel> m_panels;
    QMap<QString, QList<QPolonSetControlPanelStateReq>> m_controls;
    int m_nextKey = 1;
    QString m_keyPattern = QStringLiteral("polon%1");
    std::function<QString(const QString&)> m_panelDevice;
    QMap<QString, int> m_failures;
    QSet<QString> m_holds;
    std::vector<std::pair<QIfPtr<IfCmd>, std::function<void()>>> m_held;
    QStringList m_received;
    QStringList m_repeated;
    QObjectProxyObserver m_observer;
    std::map<QString, std::unique_ptr<QObjectProxyObserverT<QString>>> m_panelObservers;
};
