#pragma once

#include "interfaces/actionwithmenuinterface.h"
#include "qcontextdata.h"

#include <QtGui/QIcon>
#include <QtWidgets/QAction>

#include <functional>
#include <memory>

class HuxInterface;
class IfCmd;
class IfDoor;
class QActionGroup;
class QCoreCallback;
class QMenu;

// The action of one door (named by its door object): its text is the door's name, its tool tip the
// alarm and mode, its icon blinks while the door is in alarm; triggering it pops up the menu of the
// modes the door may take, and choosing one sends "DoorSetMode".
class QDoorAction : public QAction, public ActionWithMenuInterface
{
    Q_OBJECT
    Q_INTERFACES(ActionWithMenuInterface)

public:
    static constexpr int BlinkInterval = 500;
    // Runs a command the operator chose (the wait dialog, the failure box); tests answer it by hand.
    using CommandRunner = std::function<bool(IfCmd* cmd)>;
    // Starts the blink timer of this action (interval in ms) and answers its id; stops it for id.
    struct BlinkTimer
    {
        std::function<int(QObject* owner, int interval)> start;
        std::function<void(QObject* owner, int id)> stop;
    };

    QDoorAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);
    ~QDoorAction() override;

    QList<QAction*> menuActions() override;

    QMenu* modeMenu() const { return m_menu.get(); }
    int doorIndex() const { return m_index; }
    bool blinkPhase() const { return m_blinkPhase; }
    bool isBlinking() const { return m_timerId != -1; }
    int blinkTimerId() const { return m_timerId; }
    void setCommandRunner(CommandRunner runner) { m_run = std::move(runner); }
    void setBlinkTimer(BlinkTimer timer) { m_timer = std::move(timer); }

public slots:
    void menuExec();
    void onMenuTriggered(QAction* entry);
    void aboutToShowMenu();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void updateConnection();
    void updateText();
    void updateAlarm();
    void updateMode();
    void showBlinkIcon();
    static bool isOpenMode(int mode);

    HuxInterface* m_app;
    QString m_name;
    int m_index = -1;
    IfDoor* m_door = nullptr;
    std::unique_ptr<QMenu> m_menu;
    QActionGroup* m_group = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QIcon m_onIcon;
    QIcon m_offIcon;
    bool m_blinkPhase = false;
    int m_timerId = -1;
    CommandRunner m_run;
    BlinkTimer m_timer;
};
