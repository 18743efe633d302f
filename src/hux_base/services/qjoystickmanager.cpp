#include "services/qjoystickmanager.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/messagecenterinterface.h"
#include "qassert.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QVariant>
#include <QtWidgets/QAction>

namespace {

const int DefaultDeadZone = 5;
const int DefaultScale = 10;
const int DefaultResolution = 10;

bool validAxis(int axis) { return axis >= 0 && axis < QJoystickManager::AxisCount; }
bool validButton(int button) { return button >= 0 && button < QJoystickManager::ButtonCount; }

QString axisKey(int axis, const char* suffix = "")
{
    return QStringLiteral("axis%1").arg(axis) + QLatin1String(suffix);
}

} // namespace

QJoystickManager::QJoystickManager(QObject* parent)
    : QObject(parent)
{
}

QJoystickManager::~QJoystickManager()
{
    for (Entry& e : m_joysticks) {
        qDeleteAll(e.buttonActions);
        qDeleteAll(e.axisActions);
        delete e.xyAction;
        delete e.device;
    }
}

void QJoystickManager::init(HuxInterface* app)
{
    m_app = app;
    if (m_app && m_app->settings())
        m_settings.reset(m_app->settings()->localSettings(QStringLiteral("joystickManager")));
    for (const QString& id : m_joysticks.keys())
        load(id);
}

void QJoystickManager::startAll()
{
    m_running = true;
    for (Entry& e : m_joysticks)
        e.device->start();
}

void QJoystickManager::stopAll()
{
    for (Entry& e : m_joysticks)
        e.device->stop();
    m_running = false;
}

void QJoystickManager::stop()
{
    for (const QString& id : m_joysticks.keys())
        removeJoystick(id, true);
    m_settings.reset();
}

void QJoystickManager::announce(const QString& text)
{
    if (m_app && m_app->message())
        m_app->message()->show(text);
}

JoystickInterface* QJoystickManager::joystick(const QString& id)
{
    auto it = m_joysticks.find(id);
    return it == m_joysticks.end() ? nullptr : it->device;
}

bool QJoystickManager::addJoystick(JoystickInterface* device, bool announceIt)
{
    if (!device || m_joysticks.contains(device->id()))
        return false;
    const QString id = device->id();
    Entry entry;
    entry.device = device;
    m_joysticks.insert(id, entry);
    load(id);
    QObject* object = dynamic_cast<QObject*>(device);
    if (Q_ASSERTL(object)) {
        connect(object, SIGNAL(xyPositionChanged(QString, int, int)), this, SLOT(xyPositionChanged(QString, int, int)));
        connect(object, SIGNAL(axisPositionChanged(QString, int, int)), this,
                SLOT(axisPositionChanged(QString, int, int)));
        connect(object, SIGNAL(buttonStateChanged(QString, int, bool)), this,
                SLOT(buttonStateChanged(QString, int, bool)));
    }
    if (m_running) {
        device->start();
        if (announceIt)
            announce(tr("'%1' plugged in.").arg(device->name()));
    }
    emit joystickAdded(id);
    return true;
}

bool QJoystickManager::removeJoystick(const QString& id, bool announceIt)
{
    auto it = m_joysticks.find(id);
    if (it == m_joysticks.end())
        return false;
    if (m_running) {
        if (announceIt)
            announce(tr("'%1' removed.").arg(it->device->name()));
        it->device->stop();
    }
    const Entry entry = *it;
    m_joysticks.erase(it);
    emit joystickDelete(id);
    qDeleteAll(entry.buttonActions);
    qDeleteAll(entry.axisActions);
    delete entry.xyAction;
    delete entry.device;
    return true;
}

bool QJoystickManager::bind(const QString& name, const char* interface, QString& slotName, QAction*& slot)
{
    if (name.isEmpty()) {
        delete slot;
        slot = nullptr;
        slotName.clear();
        return true;
    }
    ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
    QAction* action = actions ? actions->createAction(this, name, QContextData()) : nullptr;
    if (!action)
        return false;
    if (interface && !action->qt_metacast(interface)) {
        delete action;
        return false;
    }
    delete slot;
    slot = action;
    slotName = name;
    return true;
}

bool QJoystickManager::setXyAction(const QString& id, const QString& name)
{
    auto it = m_joysticks.find(id);
    if (it == m_joysticks.end() || !bind(name, JoystickXyActionInterface_iid, it->xyActionName, it->xyAction))
        return false;
    save(id);
    return true;
}

QString QJoystickManager::xyAction(const QString& id)
{
    return m_joysticks.value(id).xyActionName;
}

bool QJoystickManager::setAxisAction(const QString& id, int axis, const QString& name)
{
    auto it = m_joysticks.find(id);
    if (it == m_joysticks.end() || !validAxis(axis))
        return false;
    QString slotName = it->axisActionNames.value(axis);
    QAction* slot = it->axisActions.value(axis);
    if (!bind(name, JoystickActionInterface_iid, slotName, slot))
        return false;
    it->axisActionNames.insert(axis, slotName);
    it->axisActions.insert(axis, slot);
    save(id);
    return true;
}

QString QJoystickManager::axisAction(const QString& id, int axis)
{
    return m_joysticks.value(id).axisActionNames.value(axis);
}

bool QJoystickManager::setButtonAction(const QString& id, int button, const QString& name)
{
    auto it = m_joysticks.find(id);
    if (it == m_joysticks.end() || !validButton(button))
        return false;
    QString slotName = it->buttonActionNames.value(button);
    QAction* slot = it->buttonActions.value(button);
    if (!bind(name, nullptr, slotName, slot))
        return false;
    it->buttonActionNames.insert(button, slotName);
    it->buttonActions.insert(button, slot);
    save(id);
    return true;
}

QString QJoystickManager::buttonAction(const QString& id, int button)
{
    return m_joysticks.value(id).buttonActionNames.value(button);
}

int QJoystickManager::clampRange(int value)
{
    return value > 100 ? 100 : value < 2 ? 1 : value;
}

int QJoystickManager::clampDeadZone(int value)
{
    return value > 100 ? 100 : value < 1 ? 0 : value;
}

bool QJoystickManager::setDeadZone(const QString& id, int axis, int percent)
{
    auto it = m_joysticks.find(id);
    if (it == m_joysticks.end() || !validAxis(axis))
        return false;
    it->deadZone.insert(axis, clampDeadZone(percent));
    save(id);
    return true;
}

int QJoystickManager::deadZone(const QString& id, int axis)
{
    return m_joysticks.value(id).deadZone.value(axis, DefaultDeadZone);
}

bool QJoystickManager::setInvert(const QString& id, int axis, bool invertIt)
{
    auto it = m_joysticks.find(id);
    if (it == m_joysticks.end() || !validAxis(axis))
        return false;
    it->invert.insert(axis, invertIt);
    save(id);
    return true;
}

bool QJoystickManager::invert(const QString& id, int axis)
{
    return m_joysticks.value(id).invert.value(axis, false);
}

bool QJoystickManager::setScale(const QString& id, int axis, int tenths)
{
    auto it = m_joysticks.find(id);
    if (it == m_joysticks.end() || !validAxis(axis))
        return false;
    it->scale.insert(axis, clampRange(tenths));
    save(id);
    return true;
}

int QJoystickManager::scale(const QString& id, int axis)
{
    return m_joysticks.value(id).scale.value(axis, DefaultScale);
}

bool QJoystickManager::setResolution(const QString& id, int axis, int steps)
{
    auto it = m_joysticks.find(id);
    if (it == m_joysticks.end() || !validAxis(axis))
        return false;
    it->resolution.insert(axis, clampRange(steps));
    save(id);
    return true;
}

int QJoystickManager::resolution(const QString& id, int axis)
{
    return m_joysticks.value(id).resolution.value(axis, DefaultResolution);
}

int QJoystickManager::axisValue(const QString& id, int axis, int value, int min, int max)
{
    auto it = m_joysticks.constFind(id);
    if (it == m_joysticks.constEnd() || max <= min)
        return 0;
    // 64 bits: range * dz * 10 and (value - hi) * 1000 overflow int on wide device ranges.
    const qint64 range = qint64(max) - min;
    const qint64 dz = it->deadZone.value(axis, DefaultDeadZone);
    const qint64 band = range * dz * 10 / 1000;
    const qint64 centre = min + range / 2;
    const qint64 hi = centre + band;
    const qint64 lo = centre - band;
    qint64 r;
    if (value >= hi && hi != max)
        r = (value - hi) * 1000 / (max - hi);
    else if (value > lo || lo == min)
        r = 0;
    else
        r = (value - lo) * 1000 / (lo - min);
    r = r * it->scale.value(axis, DefaultScale) / 10;
    r = qBound<qint64>(-1000, r, 1000);
    if (it->invert.value(axis, false))
        r = -r;
    int res = it->resolution.value(axis, DefaultResolution);
    if (res < 2)
        res = 1;
    const qint64 step = 1000 / res;
    return int((r / step) * step);
}

void QJoystickManager::load(const QString& id)
{
    if (!Q_ASSERTL(m_joysticks.contains(id)))
        return;
    Entry& e = m_joysticks[id];
    std::unique_ptr<LocalSettingsInterface> group(m_settings ? m_settings->subgroup(id) : nullptr);
    auto read = [&](const QString& key, const QVariant& def) { return group ? group->value(key, def) : def; };

    bind(read(QStringLiteral("xyAxis"), e.device->defaultXyAction()).toString(), JoystickXyActionInterface_iid,
         e.xyActionName, e.xyAction);
    for (int a = 0; a < AxisCount; ++a) {
        QString name = e.axisActionNames.value(a);
        QAction* action = e.axisActions.value(a);
        bind(read(axisKey(a), e.device->defaultAxisAction(a)).toString(), JoystickActionInterface_iid, name, action);
        e.axisActionNames.insert(a, name);
        e.axisActions.insert(a, action);
        e.deadZone.insert(a, clampDeadZone(read(axisKey(a, ".deadZone"), DefaultDeadZone).toInt()));
        e.invert.insert(a, read(axisKey(a, ".invert"), false).toBool());
        e.scale.insert(a, clampRange(read(axisKey(a, ".scale"), DefaultScale).toInt()));
        e.resolution.insert(a, clampRange(read(axisKey(a, ".resolution"), DefaultResolution).toInt()));
    }
    for (int b = 0; b < ButtonCount; ++b) {
        QString name = e.buttonActionNames.value(b);
        QAction* action = e.buttonActions.value(b);
        bind(read(QStringLiteral("button%1").arg(b), e.device->defaultButtonAction(b)).toString(), nullptr, name,
             action);
        e.buttonActionNames.insert(b, name);
        e.buttonActions.insert(b, action);
    }
}

void QJoystickManager::save(const QString& id)
{
    if (!Q_ASSERTL(m_joysticks.contains(id)))
        return;
    if (!m_settings)
        return;
    const Entry& e = m_joysticks[id];
    std::unique_ptr<LocalSettingsInterface> group(m_settings->subgroup(id));
    if (!group)
        return;
    group->setValue(QStringLiteral("xyAxis"), e.xyActionName);
    for (int a = 0; a < AxisCount; ++a) {
        group->setValue(axisKey(a), e.axisActionNames.value(a));
        group->setValue(axisKey(a, ".deadZone"), e.deadZone.value(a, DefaultDeadZone));
        group->setValue(axisKey(a, ".invert"), e.invert.value(a, false));
        group->setValue(axisKey(a, ".scale"), e.scale.value(a, DefaultScale));
        group->setValue(axisKey(a, ".resolution"), e.resolution.value(a, DefaultResolution));
    }
    for (int b = 0; b < ButtonCount; ++b)
        group->setValue(QStringLiteral("button%1").arg(b), e.buttonActionNames.value(b));
}

void QJoystickManager::xyPositionChanged(const QString& id, int x, int y)
{
    auto it = m_joysticks.constFind(id);
    if (!m_running || it == m_joysticks.constEnd())
        return;
    if (auto* action = it->xyAction ? qobject_cast<JoystickXyActionInterface*>(it->xyAction) : nullptr)
        action->setPosition(x, y);
    emit joystickXyPositionChanged(id, x, y);
}

void QJoystickManager::axisPositionChanged(const QString& id, int axis, int position)
{
    auto it = m_joysticks.constFind(id);
    // Axes 0 and 1 are the XY stick.
    if (!m_running || it == m_joysticks.constEnd() || axis < 2 || axis >= AxisCount)
        return;
    if (QAction* bound = it->axisActions.value(axis))
        if (auto* action = qobject_cast<JoystickActionInterface*>(bound))
            action->setPosition(position);
    emit joystickAxisPositionChanged(id, axis, position);
}

void QJoystickManager::buttonStateChanged(const QString& id, int button, bool pressed)
{
    auto it = m_joysticks.constFind(id);
    if (!m_running || it == m_joysticks.constEnd() || button < 0 || button >= ButtonCount)
        return;
    if (QAction* action = it->buttonActions.value(button)) {
        if (action->isCheckable()) {
            if (action->property("uncheckAfterRelease").toBool())
                action->setChecked(pressed);
            else if (pressed)
                action->toggle();
        } else if (pressed) {
            action->trigger();
        }
    }
    emit joystickButtonStateChanged(id, button, pressed);
}
