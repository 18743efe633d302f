#pragma once

#include "interfaces/ifscheduleraction.h"
#include "qnotify.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <mutex>

class HuxInterface;
class IfNotifyParamStatus;
class IfSettings;
class QCoreCallback;
class QCoreTask;
class QGuiRootGuard;

// The scheduler actions that act on the operator's screen. The engine's scheduler calls them on its
// own thread; execute only posts on a notifier whose callback is queued to the GUI task queue
// (owner->guiThread()), where the visible work is done. The configured values are shared between the
// two threads and kept under a lock. The guard tells whether the GUI root still exists: once it is
// gone nothing is posted, since its task queue went with it. A null guard means an owner that
// outlives the action.
class QGuiSchedulerAction : public IfSchedulerAction
{
public:
    ~QGuiSchedulerAction() override;
    QGuiSchedulerAction(const QGuiSchedulerAction&) = delete;
    QGuiSchedulerAction& operator=(const QGuiSchedulerAction&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString id() const override { return m_id; }
    void start() override { }
    void stop() override { }

protected:
    QGuiSchedulerAction(HuxInterface* owner, std::shared_ptr<QGuiRootGuard> guard, IfSettings* settings,
        const QString& itemId);

    // Fires the notifier, unless the GUI root is gone.
    void post(IfUnknownObject* parameter);
    // On the GUI thread: someone is logged in, or no engine profile runs without one. The engine's
    // tasks run on after an automatic logout (they record), but what they show or play on the
    // screen waits for a session.
    bool sessionOpen() const;
    // The owner while the GUI root lives, else null; f runs under the guard's lock.
    template <class F> auto withOwner(F f) const;
    // Stores a Set's values before the action takes them: false, the command refused with why
    // ("The task cannot be saved: …") and the file's values as they were.
    bool store(const QVariantHash& values, IfCmdBase* command);

    HuxInterface* const m_owner;
    const std::shared_ptr<QGuiRootGuard> m_guard;
    IfSettings* const m_settings;
    const QString m_id;
    QNotify m_notify;
    std::unique_ptr<QCoreCallback> m_callback;
    mutable std::mutex m_lock;
};

// Shows a view (a layout or a camera) in one window, for good or for a time after which the window's
// former view comes back.
class QSchedulerShowViewAction : public QGuiSchedulerAction
{
public:
    ~QSchedulerShowViewAction() override;
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;

    // The GUI thread's steps, public for the tests.
    void show();
    void restore();
    QString previousView() const { return m_previousView; }

protected:
    // viewKey: the settings key of the view ("layout" or "camera").
    QSchedulerShowViewAction(HuxInterface* owner, std::shared_ptr<QGuiRootGuard> guard, IfSettings* settings,
        const QString& itemId, const QString& viewKey);

    struct Config
    {
        QString monitor;
        QString view;
        qint64 durationMsec = 0;
    };
    Config config() const;
    // False when the file cannot take it: the command refused, the configuration as it was.
    bool setConfig(const QString& monitor, const QString& view, int seconds, IfCmdBase* command);
    // The window's title: the registered window's, else the id itself.
    QString windowTitle(const QString& monitor) const;

private:
    const QString m_viewKey;
    Config m_config;
    // GUI thread only.
    QString m_previousView;
    std::unique_ptr<QCoreTask> m_restore;
};

class QSchedulerShowLayoutAction : public QSchedulerShowViewAction
{
public:
    QSchedulerShowLayoutAction(HuxInterface* owner, std::shared_ptr<QGuiRootGuard> guard,
        IfSettings* settings, const QString& itemId);
    QString description() const override;
    void processCommand(IfCmdBase* command) override;
};

class QSchedulerShowCameraAction : public QSchedulerShowViewAction
{
public:
    QSchedulerShowCameraAction(HuxInterface* owner, std::shared_ptr<QGuiRootGuard> guard,
        IfSettings* settings, const QString& itemId);
    QString description() const override;
    void processCommand(IfCmdBase* command) override;
};

// Selects the audio channels the workstation plays.
class QSchedulerAudioAction : public QGuiSchedulerAction
{
public:
    QSchedulerAudioAction(HuxInterface* owner, std::shared_ptr<QGuiRootGuard> guard, IfSettings* settings,
        const QString& itemId);
    ~QSchedulerAudioAction() override;
    QString description() const override;
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* command) override;

    QStringList channels() const;
    void play();

private:
    QStringList m_channels;
};

// Puts a message, with placeholders for the event's parameters, into the operator's message centre.
class QSchedulerShowMessageAction : public QGuiSchedulerAction
{
public:
    QSchedulerShowMessageAction(HuxInterface* owner, std::shared_ptr<QGuiRootGuard> guard,
        IfSettings* settings, const QString& itemId);
    ~QSchedulerShowMessageAction() override;
    QString description() const override;
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* command) override;

    void showMessage(IfNotifyParamStatus* parameters);

private:
    QString m_message;
    QString m_action;
};

// Plays a sound file on the workstation.
class QSchedulerPlaySoundAction : public QGuiSchedulerAction
{
public:
    QSchedulerPlaySoundAction(HuxInterface* owner, std::shared_ptr<QGuiRootGuard> guard, IfSettings* settings,
        const QString& itemId);
    ~QSchedulerPlaySoundAction() override;
    QString description() const override;
    void execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool taskActive) override;
    void processCommand(IfCmdBase* command) override;

    void playSound();
    QString mediaSource() const;

    // What plays a file (the platform's sound call); tests put their own in. Returns the one before.
    using Player = std::function<bool(const QString& path)>;
    static Player setPlayer(Player player);

private:
    QString m_mediaSource;
};
