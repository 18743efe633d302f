#include "qdooraction.h"
#include "dialogs/qmodalloops.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "door/qdoormessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdoor.h"
#include "interfaces/ifobjectmanager.h"
#include "qassert.h"
#include "qdoorstatenames.h"

#include <QtCore/QTimerEvent>
#include <QtGui/QCursor>
#include <QtWidgets/QActionGroup>
#include <QtWidgets/QMenu>

namespace {

struct ModeEntry
{
    const char* text;
    int mode; // 0: the separator
};

const ModeEntry ModeEntries[] = {
    { QT_TRANSLATE_NOOP("QDoorAction", "Locked"), 1 },
    { QT_TRANSLATE_NOOP("QDoorAction", "Double locked"), 7 },
    { QT_TRANSLATE_NOOP("QDoorAction", "Blocked"), 4 },
    { QT_TRANSLATE_NOOP("QDoorAction", "Locked down"), 5 },
    { nullptr, 0 },
    { QT_TRANSLATE_NOOP("QDoorAction", "Accessed"), 3 },
    { QT_TRANSLATE_NOOP("QDoorAction", "Unlocked"), 2 },
    { QT_TRANSLATE_NOOP("QDoorAction", "Locked open"), 6 },
};

IfDoor* lookUpDoor(HuxInterface* app, const QString& name)
{
    IfObjectManager* objects = app && app->core() ? app->core()->objects() : nullptr;
    IfDoor* door = nullptr;
    if (name.isEmpty() || !objects || !objects->object(name, &door))
        return nullptr;
    return door;
}

QIcon iconOf(HuxInterface* app, const QString& name, int state)
{
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    return icons ? icons->icon(name, state, 0) : QIcon();
}

} // namespace

QDoorAction::QDoorAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_name(name)
    , m_index(QChannelInfo(name).number)
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
    , m_run([app](IfCmd* cmd) { return executeCmd(cmd, nullptr, app ? app->log() : nullptr); })
    , m_timer { [](QObject* owner, int interval) { return owner->startTimer(interval); },
        [](QObject* owner, int id) { owner->killTimer(id); } }
{
    m_door = lookUpDoor(app, name);
    if (!m_door) {
        setIcon(iconOf(app, name, 0));
        setEnabled(false);
        return;
    }
    m_onIcon = iconOf(app, QStringLiteral("door"), 1);
    m_offIcon = iconOf(app, QStringLiteral("door"), 2);
    m_menu.reset(new QMenu);
    m_group = new QActionGroup(m_menu.get());
    m_group->setExclusive(true);
    for (const ModeEntry& entry : ModeEntries) {
        if (!entry.text) {
            m_menu->addSeparator();
            continue;
        }
        QAction* item = m_menu->addAction(tr(entry.text));
        item->setCheckable(true);
        item->setData(entry.mode);
        m_group->addAction(item);
    }
    connect(m_menu.get(), &QMenu::aboutToShow, this, &QDoorAction::aboutToShowMenu);
    connect(m_menu.get(), &QMenu::triggered, this, &QDoorAction::onMenuTriggered);
    setMenu(m_menu.get());
    m_callbacks->connectEmpty(m_door->connectionNotify(), this, &QDoorAction::updateConnection);
    m_callbacks->connectEmpty(m_door->modeNotify(), this, &QDoorAction::updateMode);
    m_callbacks->connectEmpty(m_door->alarmStateNotify(), this, &QDoorAction::updateAlarm);
    // A rename reaches the action through the device's change notifier.
    IfDeviceManager* devices = app->core()->devices();
    IfDeviceInfo* device = nullptr;
    if (devices && devices->device(devices->channelInfo(name).device, &device) && device) {
        m_callbacks->connectEmpty(device->notifier(), this, &QDoorAction::updateText);
        device->release();
    }
    updateConnection();
    updateText();
    updateAlarm();
    updateMode();
    connect(this, &QAction::triggered, this, &QDoorAction::menuExec);
}

QDoorAction::~QDoorAction()
{
    m_callbacks->disconnectAll();
    if (m_timerId != -1)
        m_timer.stop(this, m_timerId);
    setMenu(nullptr);
    m_menu.reset();
    if (m_door)
        m_door->release();
}

bool QDoorAction::isOpenMode(int mode) { return mode == 2 || mode == 3 || mode == 6; }

void QDoorAction::showBlinkIcon()
{
    // A door that went away keeps the object's icon until it is back, whatever it reports meanwhile.
    if (m_door && !m_door->isConnected())
        setIcon(iconOf(m_app, m_name, 0));
    else
        setIcon(m_blinkPhase ? m_onIcon : m_offIcon);
}

void QDoorAction::updateConnection()
{
    if (!Q_ASSERTL(m_door))
        return;
    setEnabled(m_door->isConnected());
    showBlinkIcon();
}

void QDoorAction::updateText()
{
    if (!m_door)
        return;
    // The name comes from the configuration: escaped in the rich text.
    const QString title = m_door->channelName();
    setText(title);
    setToolTip(QStringLiteral("<p style='white-space:pre' align=center>") + title.toHtmlEscaped()
        + QStringLiteral("<br><b>") + doorAlarmName(m_door->alarmState()).toHtmlEscaped()
        + QStringLiteral("</b><br><i>") + doorModeName(m_door->mode()).toHtmlEscaped() + QStringLiteral("</i></p>"));
}

void QDoorAction::updateAlarm()
{
    if (!m_door)
        return;
    const int alarm = m_door->alarmState();
    if (alarm == 10 && m_timerId != -1) {
        m_timer.stop(this, m_timerId);
        m_timerId = -1;
        m_blinkPhase = isOpenMode(m_door->mode());
    } else if (alarm != 10 && m_timerId == -1) {
        m_timerId = m_timer.start(this, BlinkInterval);
        m_blinkPhase = true;
    }
    updateText();
    showBlinkIcon();
}

void QDoorAction::updateMode()
{
    if (!m_door)
        return;
    if (m_door->alarmState() == 10) {
        const int mode = m_door->mode();
        m_blinkPhase = isOpenMode(mode);
        showBlinkIcon();
        for (QAction* entry : m_group->actions()) {
            if (entry->data().toInt() == mode) {
                entry->setChecked(true);
                break;
            }
        }
    }
    updateText();
}

void QDoorAction::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QAction::timerEvent(event);
        return;
    }
    m_blinkPhase = !m_blinkPhase;
    showBlinkIcon();
}

void QDoorAction::aboutToShowMenu()
{
    if (!m_door || !m_group)
        return;
    const int mode = m_door->mode();
    for (QAction* entry : m_group->actions()) {
        const int m = entry->data().toInt();
        entry->setVisible(m_door->isActionSupported(m) && (mode != 5 || m == 1) && (mode != 6 || m == 2)
            && (mode != 4 || m != 3));
    }
}

QList<QAction*> QDoorAction::menuActions()
{
    if (!m_menu)
        return {};
    aboutToShowMenu();
    return m_menu->actions();
}

void QDoorAction::menuExec()
{
    if (m_menu)
        QModalLoops::execMenu(m_menu.get(), QCursor::pos());
}

void QDoorAction::onMenuTriggered(QAction* entry)
{
    if (!entry || !m_door)
        return;
    IfIoManager* io = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    IfDoorSetMode* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return;
    cmd->req().index = m_index;
    cmd->req().newMode = entry->data().toInt();
    m_door->send(cmd);
    const bool done = m_run && m_run(cmd);
    cmd->release();
    // The menu checked the chosen entry at once; a refused mode gives the check back to the mode the
    // door reports.
    if (!done) {
        QAction* reported = nullptr;
        for (QAction* item : m_group->actions()) {
            if (item->data().toInt() == m_door->mode())
                reported = item;
        }
        if (reported)
            reported->setChecked(true);
        else
            entry->setChecked(false);
    }
}
