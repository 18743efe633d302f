#pragma once

#include "interfaces/huxplugininterface.h"
#include "interfaces/userpresenceinterface.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

class IfDeviceInfo;
class QCoreCallback;
class IfObjectProxy;
class IfUserPresenceMsg;
class QUserInactivityView;
class QUserPresenceView;
template <class K> class QObjectProxyObserverT;

// The user presence plugin ("UserPresence"): warns and then disconnects an operator who gave no
// input for the configured time (optionally ending the desktop session as well), and answers the
// presence checks recording servers send to "object.user.presence..<device>". Runs between the
// connection's settings load and save. Test configurations may shorten the 10 s check interval
// ("debug.userInactivity.checkIntervalMs") and the timeout's second ("debug.userInactivity.timeUnitMs").
// After each counted input the input signals go unheard for a second (the resume counts that second
// as active), so that a burst of moves costs the GUI thread one slot call, not one per move.
class QHuxPluginUserPresence : public QObject, public HuxPluginInterface, public UserPresenceInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface UserPresenceInterface)

public:
    QHuxPluginUserPresence(const QString& deviceId, QObject* parent = nullptr);
    ~QHuxPluginUserPresence() override;

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return m_enabled; }
    void setTimeout(int seconds) override;
    int timeout() const override { return m_timeout; }
    void blockInactivity(quint64 owner, const QString& name) override;
    void releaseInactivity(quint64 owner) override;

    // The wall clock in ms since 1970 (null restores QTimestamp::now).
    using Clock = std::function<qint64()>;
    static void setClock(Clock clock);

    bool isRunning() const { return m_running; }
    qint64 lastActivity() const { return m_lastActivity; }
    QStringList blockers() const;
    QTimer* inactivityTimer() { return &m_inactivityTimer; }
    // Runs while the input signals are left unheard after a counted input.
    QTimer* inputPauseTimer() { return &m_inputPause; }
    QUserPresenceView* presenceView() const;
    QUserInactivityView* inactivityView() const;

public slots:
    void startPlugin();
    void stopPlugin();
    void onUserState(int state);
    void loadSettings();
    void saveSettings();
    void userActivity();
    void checkInactivity();
    void logOutUser(bool logout);
    void systemLogOut();
    void userActivityForce();

private:
    void onUserPresenceMsg(int, IfUserPresenceMsg* msg);
    // A question a recording-server connection published on the object; answers are ignored.
    void onPublishedPresence(IfUserPresenceMsg* msg);
    void applyEnabled();
    void closeInactivityView();
    void listenToInput(bool listen);
    void pauseInput();
    void resumeInput();
    QVariant option(const QString& name, const QVariant& defaultValue) const;
    qint64 timeUnitMs() const;

    QString m_deviceId;
    HuxInterface* m_app = nullptr;
    IfDeviceInfo* m_device = nullptr;
    std::unique_ptr<QObjectProxyObserverT<int>> m_proxy;
    IfObjectProxy* m_object = nullptr; // the same object's consumer side, on which answers are posted
    std::unique_ptr<QCoreCallback> m_published; // the object's published messages, on the GUI thread
    QPointer<QUserPresenceView> m_presenceView;
    QPointer<QUserInactivityView> m_inactivityView;
    QTimer m_inactivityTimer;
    QTimer m_inputPause;
    bool m_inputPaused = false;
    bool m_running = false;
    bool m_enabled = false;
    int m_timeout = 60;
    qint64 m_lastActivity = 0;
    QHash<quint64, QString> m_blockers;
};
