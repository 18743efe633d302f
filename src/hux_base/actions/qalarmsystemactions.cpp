#include "actions/qalarmsystemactions.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifalarmsystemsensor.h"
#include "interfaces/ifalarmsystemzone.h"
#include "ifapp.h"
#include "ifmsg.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "qassert.h"
#include "dialogs/qcmddialog.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "actions/qioactions.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>

namespace {

// Zone capability bits.
const int ZoneBlock = 1;
const int ZoneArm = 2;
const int ZoneCommit = 4;
const int ZoneClear = 8;
// Sensor capability bits.
const int SensorBlock = 2;
const int SensorIsolate = 4;

const char* const ParagraphStart = "<p style='white-space:pre' align=center>";

using QIoActions::lookUp;
using QIoActions::titleOf;

QPanelCommandRunner defaultRunner(HuxInterface* app)
{
    return [app](IfCmd* cmd) { return executeCmd(cmd, nullptr, app ? app->log() : nullptr); };
}

int zoneBadge(int alarmState)
{
    switch (alarmState) {
    case 1:
    case 5:
    case 6:
        return 1;
    case 2:
        return 3;
    case 3:
    case 4:
        return 4;
    default:
        return 0;
    }
}

bool isArmed(int armState) { return armState == 1 || armState == 2; }

} // namespace

QAlarmSystemItemAction::QAlarmSystemItemAction(HuxInterface* app, const QString& name, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_name(name)
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
    , m_run(defaultRunner(app))
{
}

bool QAlarmSystemItemAction::attach(IfInput* item)
{
    if (!item) {
        setEnabled(false);
        setChannelIcon(m_app, this, m_name, 0, 1);
        return false;
    }
    m_callbacks->connectEmpty(item->connectionNotify(), this, &QAlarmSystemItemAction::updateConnection);
    m_callbacks->connectEmpty(item->inputStateNotify(), this, &QAlarmSystemItemAction::updateState);
    updateConnection();
    m_device = QIoActions::deviceOf(m_app, m_name);
    if (m_device)
        m_callbacks->connectEmpty(m_device->notifier(), this, &QAlarmSystemItemAction::updateText);
    connect(this, &QAction::triggered, this, &QAlarmSystemItemAction::menuExec);
    connect(&m_menu, &QMenu::aboutToShow, this, &QAlarmSystemItemAction::aboutToShowMenu);
    connect(&m_menu, &QMenu::triggered, this, &QAlarmSystemItemAction::onMenuTriggered);
    connect(&m_timer, &QTimer::timeout, this, &QAlarmSystemItemAction::changeIcon);
    return true;
}

void QAlarmSystemItemAction::detach(IfInput* item)
{
    m_callbacks->disconnectAll();
    // Taking the menu away reports a change; the action's parent (a device tree) may be half
    // destroyed by now, and its slot must not run on it.
    blockSignals(true);
    setMenu(nullptr);
    if (m_device)
        m_device->release();
    if (item)
        item->release();
}

// ---------------------------------------------------------------------------------------------------

QAlarmSystemZoneAction::QAlarmSystemZoneAction(
    HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAlarmSystemItemAction(app, name, parent)
    , m_zone(lookUp<IfAlarmSystemZone>(app, name))
{
    if (!attach(m_zone))
        return;
    const char* texts[EntryCount] = {
        QT_TRANSLATE_NOOP("QAlarmSystemZoneAction", "Arm zone"),
        QT_TRANSLATE_NOOP("QAlarmSystemZoneAction", "Force arm zone"),
        QT_TRANSLATE_NOOP("QAlarmSystemZoneAction", "Disarm zone"),
        QT_TRANSLATE_NOOP("QAlarmSystemZoneAction", "Commit alarm"),
        QT_TRANSLATE_NOOP("QAlarmSystemZoneAction", "Clear alarm"),
        QT_TRANSLATE_NOOP("QAlarmSystemZoneAction", "Block alarms"),
    };
    for (int n = 0; n < EntryCount; ++n)
        m_entries[n] = m_menu.addAction(tr(texts[n]));
    m_entries[BlockAlarms]->setCheckable(true);
    setMenu(&m_menu);
    updateText();
}

QAlarmSystemZoneAction::~QAlarmSystemZoneAction() { detach(m_zone); }

void QAlarmSystemZoneAction::updateConnection()
{
    if (Q_ASSERTL(m_zone) && QIoActions::showConnection(m_app, this, m_name, m_zone->isConnected()))
        updateState();
}

void QAlarmSystemZoneAction::updateState()
{
    if (!m_zone)
        return;
    m_blinkPhase = false;
    m_timer.stop();
    const int alarm = m_zone->alarmState();
    if (alarm == 3 || alarm == 4) {
        m_blinkPhase = true;
        m_timer.start(BlinkInterval);
    }
    setChannelIcon(m_app, this, m_name, isArmed(m_zone->zoneState()) ? 1 : 0, zoneBadge(alarm));
    updateText();
}

void QAlarmSystemZoneAction::changeIcon()
{
    // While blinking the zone shows the generic zone icon.
    const bool old = m_blinkPhase;
    m_blinkPhase = !old;
    setChannelIcon(m_app, this, QStringLiteral("zone"), old ? 1 : 0, 4);
}

void QAlarmSystemZoneAction::updateText()
{
    if (!m_zone)
        return;
    // Titles and state texts come from the panel and the configuration: escaped in the rich text.
    const QString title = titleOf(m_app, m_name);
    setText(title);
    setToolTip(QLatin1String(ParagraphStart) + title.toHtmlEscaped() + QLatin1String("<br><b>")
        + m_zone->alarmStateText().toHtmlEscaped() + QLatin1String("</b><br><i>")
        + m_zone->zoneStateText().toHtmlEscaped() + QLatin1String("</i></p>"));
}

void QAlarmSystemZoneAction::aboutToShowMenu()
{
    for (QAction* entry : m_entries) {
        if (entry)
            entry->setVisible(false);
    }
    if (!m_zone || !m_entries[Arm])
        return;
    const int caps = m_zone->flags();
    const int alarm = m_zone->alarmState();
    if (caps & ZoneArm) {
        if (m_zone->zoneState() != 0) {
            m_entries[Disarm]->setVisible(true);
        } else {
            m_entries[Arm]->setVisible(true);
            m_entries[ForceArm]->setVisible(true);
        }
    }
    if ((caps & ZoneCommit) && m_zone->inputState())
        m_entries[CommitAlarm]->setVisible(true);
    if ((caps & ZoneClear) && (alarm >= 3 && alarm <= 6))
        m_entries[ClearAlarm]->setVisible(true);
    if (caps & ZoneBlock) {
        m_entries[BlockAlarms]->setChecked(alarm == 1);
        m_entries[BlockAlarms]->setVisible(true);
    }
}

QList<QAction*> QAlarmSystemZoneAction::menuActions()
{
    if (!m_entries[Arm])
        return {};
    aboutToShowMenu();
    QList<QAction*> list;
    for (QAction* entry : m_entries)
        list << entry;
    return list;
}

void QAlarmSystemZoneAction::menuExec()
{
    if (m_zone && m_zone->isConnected())
        QModalLoops::execMenu(&m_menu, QCursor::pos());
}

void QAlarmSystemZoneAction::onMenuTriggered(QAction* entry)
{
    if (!entry || !m_zone)
        return;
    const int caps = m_zone->flags();
    QIfPtr<IfCmd> cmd;
    // A command the zone cannot take is not made.
    if (entry == m_entries[Arm] && (caps & ZoneArm))
        cmd = m_zone->arm(true, false);
    else if (entry == m_entries[Disarm] && (caps & ZoneArm))
        cmd = m_zone->arm(false, false);
    else if (entry == m_entries[ForceArm] && (caps & ZoneArm))
        cmd = m_zone->arm(true, true);
    else if (entry == m_entries[ClearAlarm] && (caps & ZoneClear))
        cmd = m_zone->clearAlarm();
    else if (entry == m_entries[CommitAlarm] && (caps & ZoneCommit))
        cmd = m_zone->commit();
    else if (entry == m_entries[BlockAlarms] && (caps & ZoneBlock))
        cmd = m_zone->block(entry->isChecked());
    else
        return;
    if (m_run)
        m_run(cmd.get());
}

// ---------------------------------------------------------------------------------------------------

QAlarmSystemSensorAction::QAlarmSystemSensorAction(
    HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAlarmSystemItemAction(app, name, parent)
    , m_sensor(lookUp<IfAlarmSystemSensor>(app, name))
{
    if (!attach(m_sensor))
        return;
    m_callbacks->connectEmpty(m_sensor->propertiesNotify(), this, &QAlarmSystemSensorAction::updateText);
    m_callbacks->connectEmpty(m_sensor->flagsNotify(), this, &QAlarmSystemSensorAction::updateConfiguration);
    m_entries[TemporaryBlock] = m_menu.addAction(tr("Temporarily block alarms"));
    m_entries[PermanentBlock] = m_menu.addAction(tr("Permanently block alarms"));
    m_entries[DisableBlockade] = m_menu.addAction(tr("Disable alarm blockade"));
    m_entries[Information] = m_menu.addAction(tr("Sensor blocking/unblocking is available only in disarmed zones"));
    m_entries[Information]->setEnabled(false);
    updateConfiguration();
}

QAlarmSystemSensorAction::~QAlarmSystemSensorAction() { detach(m_sensor); }

int QAlarmSystemSensorAction::flags() const { return m_sensor ? m_sensor->flags() : 0; }

void QAlarmSystemSensorAction::updateConnection()
{
    if (Q_ASSERTL(m_sensor) && QIoActions::showConnection(m_app, this, m_name, m_sensor->isConnected()))
        updateState();
}

void QAlarmSystemSensorAction::updateState()
{
    if (!m_sensor)
        return;
    m_blinkPhase = false;
    m_timer.stop();
    struct Look
    {
        int state;
        int badge;
        bool blink;
    };
    static const Look looks[] = {
        { 0, 0, false }, { 0, 1, false }, { 0, 1, false }, { 0, 3, false }, { 0, 3, false }, { 1, 0, true },
        { 1, 0, true }, { 1, 1, false }, { 1, 1, false }, { 1, 0, true }, { 0, 3, false }, { 1, 0, true },
        { 0, 3, false },
    };
    const int s = m_sensor->sensorState();
    const Look look = s >= 0 && s < int(sizeof(looks) / sizeof(looks[0])) ? looks[s] : Look { 0, 0, false };
    setChannelIcon(m_app, this, s == 11 ? QStringLiteral("input_fire") : m_name, look.state, look.badge);
    if (look.blink) {
        m_blinkPhase = true;
        m_timer.start(BlinkInterval);
    }
    updateText();
}

void QAlarmSystemSensorAction::changeIcon()
{
    m_blinkPhase = !m_blinkPhase;
    const QString name = m_sensor && m_sensor->sensorState() == 11 ? QStringLiteral("input_fire") : m_name;
    setChannelIcon(m_app, this, name, m_blinkPhase ? 1 : 2, 0);
}

void QAlarmSystemSensorAction::updateText()
{
    if (!m_sensor)
        return;
    const QString title = titleOf(m_app, m_name);
    QString text = title;
    // Titles, state and property texts come from the panel and the configuration: escaped.
    QString tip = QLatin1String(ParagraphStart) + title.toHtmlEscaped() + QLatin1String("<br><b>")
        + m_sensor->sensorStateText().toHtmlEscaped() + QLatin1String("</b></p>");
    for (const QString& key : m_sensor->propertyNames()) {
        tip += QLatin1String(ParagraphStart) + m_sensor->propertyText(key).toHtmlEscaped() + QLatin1String("</p>");
        if (key == QLatin1String("temperature"))
            text = title + QLatin1String(": ") + QString::number(m_sensor->property(key), 'g', 6) + QString::fromUtf8("°C");
    }
    setText(text);
    setToolTip(tip);
}

void QAlarmSystemSensorAction::aboutToShowMenu()
{
    if (!m_sensor || !m_entries[Information])
        return;
    IfAlarmSystemZone* zone = nullptr;
    const bool inArmedZone = m_sensor->zoneObject(&zone) && zone && zone->zoneState() != 0;
    if (zone)
        zone->release();
    if (inArmedZone) {
        m_entries[Information]->setVisible(true);
        m_entries[TemporaryBlock]->setVisible(false);
        m_entries[DisableBlockade]->setVisible(false);
        m_entries[PermanentBlock]->setVisible(false);
    } else {
        const int s = m_sensor->sensorState();
        m_entries[Information]->setVisible(false);
        m_entries[TemporaryBlock]->setVisible(s != 1);
        m_entries[DisableBlockade]->setVisible(s == 1 || s == 2);
        m_entries[PermanentBlock]->setVisible(s != 2);
    }
    const int caps = flags();
    if (!(caps & SensorBlock))
        m_entries[TemporaryBlock]->setVisible(false);
    if (!(caps & SensorIsolate))
        m_entries[PermanentBlock]->setVisible(false);
    if (!(caps & (SensorBlock | SensorIsolate))) {
        m_entries[DisableBlockade]->setVisible(false);
        m_entries[Information]->setVisible(false);
    }
}

QList<QAction*> QAlarmSystemSensorAction::menuActions()
{
    if (!menu())
        return {};
    aboutToShowMenu();
    return { m_entries[Information], m_entries[TemporaryBlock], m_entries[DisableBlockade], m_entries[PermanentBlock] };
}

void QAlarmSystemSensorAction::menuExec()
{
    if (m_sensor && m_sensor->isConnected() && menu())
        QModalLoops::execMenu(&m_menu, QCursor::pos());
}

void QAlarmSystemSensorAction::onMenuTriggered(QAction* entry)
{
    if (!entry || !m_sensor || entry == m_entries[Information])
        return;
    const int caps = flags();
    QIfPtr<IfCmd> cmd;
    if (entry == m_entries[TemporaryBlock] && (caps & SensorBlock))
        cmd = m_sensor->block(true);
    else if (entry == m_entries[PermanentBlock] && (caps & SensorIsolate))
        cmd = m_sensor->isolate(true);
    else if (entry == m_entries[DisableBlockade] && m_sensor->sensorState() == 2 && (caps & SensorIsolate))
        cmd = m_sensor->isolate(false);
    else if (entry == m_entries[DisableBlockade] && m_sensor->sensorState() != 2 && (caps & SensorBlock))
        cmd = m_sensor->block(false);
    else
        return;
    if (m_run)
        m_run(cmd.get());
}

void QAlarmSystemSensorAction::updateConfiguration()
{
    if (!m_entries[Information])
        return;
    setMenu((flags() & (SensorBlock | SensorIsolate)) ? &m_menu : nullptr);
}
