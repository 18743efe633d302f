#include "actions/qptzactions.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/currentiteminterface.h"
#include "general/qptzmessages.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "ifapp.h"
#include "interfaces/ifchannelstate.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ptzmanagerinterface.h"
#include "qassert.h"
#include "actions/qbuiltinactions.h"
#include "dialogs/qcmddialog.h"
#include "app/qhux.h"
#include "video/qptzcontrolview.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "dialogs/qviewhostdialog.h"
#include "interfaces/viewmanagerinterface.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>
#include <QtGui/QPainter>

#include <cmath>

namespace {

QObject* objectOf(PTZManagerInterface* ptz) { return dynamic_cast<QObject*>(ptz); }

QIcon iconOf(HuxInterface* app, const QString& name, int state = 0)
{
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    return icons ? icons->icon(name, state, 0) : QIcon();
}

QString currentVideoChannel(HuxInterface* app)
{
    return app && app->current() ? app->current()->videoChannel() : QString();
}

void followCurrent(HuxInterface* app, QObject* action)
{
    if (auto* current = app ? dynamic_cast<QObject*>(app->current()) : nullptr)
        QObject::connect(current, SIGNAL(videoChannelChanged()), action, SLOT(currentVideoChannelChanged()));
}

IfIoManager* messages(HuxInterface* app)
{
    return app && app->core() ? app->core()->ioManager() : nullptr;
}

// The number section as base 10, 0 when it is not a number.
int numberOf(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    return ok ? n : 0;
}

// Creates the command, fills its request and hands it to the proxy without waiting.
template <class Cmd, class Fill> void sendTo(HuxInterface* app, IfObjectProxy* proxy, Fill fill)
{
    IfIoManager* io = messages(app);
    Cmd* cmd = nullptr;
    if (!io || !Q_VERIFY(io->create(&cmd)))
        return;
    fill(cmd->req());
    proxy->send(cmd);
    cmd->release();
}

template <class State> QIfPtr<State> stateOf(const QPtzChannelBinding& binding)
{
    IfMsg* msg = binding.takeState();
    QIfPtr<IfMsg> held = QIfPtr<IfMsg>::adopt(msg);
    State* typed = nullptr;
    if (!msg || !msg->queryInterface(State::IID, reinterpret_cast<void**>(&typed)) || !typed)
        return {};
    return QIfPtr<State>::adopt(typed);
}

template <class A> QAction* make(QHux* root, const QString& name, const QContextData& parameters, QObject* parent)
{
    return new A(root, name, parameters, parent);
}

} // namespace

QPtzActionId QPtzActionId::preset(const QString& name)
{
    QPtzActionId id;
    id.recall = name.contains(QLatin1String("recall"));
    id.number = numberOf(name.section(QLatin1Char('.'), 1, 1));
    id.channel = name.section(QLatin1Char('.'), 2);
    return id;
}

QPtzActionId QPtzActionId::command(const QString& name)
{
    QPtzActionId id;
    id.number = numberOf(name.section(QLatin1Char('.'), 1, 1));
    id.channel = name.section(QLatin1Char('.'), 2);
    return id;
}

QPtzActionId QPtzActionId::channelOnly(const QString& name)
{
    QPtzActionId id;
    id.channel = name.section(QLatin1Char('.'), 1);
    return id;
}

// ---------------------------------------------------------------------------------------------------

QPtzAction::QPtzAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_app(app)
{
    setIcon(iconOf(app, name));
    setCheckable(true);
    connect(this, &QAction::toggled, this, &QPtzAction::performAction);
    if (QObject* manager = objectOf(ptz()))
        connect(manager, SIGNAL(speedChanged(int)), this, SLOT(onSpeedChanged(int)));
    if (PTZManagerInterface* manager = ptz())
        m_speed = manager->speed();
}

PTZManagerInterface* QPtzAction::ptz() const { return m_app ? m_app->ptz() : nullptr; }

void QPtzAction::performAction(bool) { }

void QPtzAction::onSpeedChanged(int speed) { m_speed = speed; }

QPtzMoveAction::QPtzMoveAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent)
    : QPtzAction(app, name, parameters, parent)
{
    struct Direction
    {
        const char* name;
        const char* text;
        double pan;
        double tilt;
    };
    // The diagonals are 0.707 as such, not a computed 1/sqrt(2).
    static const Direction directions[] = {
        { "left", QT_TRANSLATE_NOOP("QPtzMoveAction", "Left"), -1.0, 0 },
        { "right", QT_TRANSLATE_NOOP("QPtzMoveAction", "Right"), 1.0, 0 },
        { "up", QT_TRANSLATE_NOOP("QPtzMoveAction", "Up"), 0, 1.0 },
        { "down", QT_TRANSLATE_NOOP("QPtzMoveAction", "Down"), 0, -1.0 },
        { "up_left", QT_TRANSLATE_NOOP("QPtzMoveAction", "Up Left"), -0.707, 0.707 },
        { "up_right", QT_TRANSLATE_NOOP("QPtzMoveAction", "Up Right"), 0.707, 0.707 },
        { "down_left", QT_TRANSLATE_NOOP("QPtzMoveAction", "Down Left"), -0.707, -0.707 },
        { "down_right", QT_TRANSLATE_NOOP("QPtzMoveAction", "Down Right"), 0.707, -0.707 },
    };
    for (const Direction& d : directions) {
        if (name == QLatin1String(d.name)) {
            m_pan = d.pan;
            m_tilt = d.tilt;
            setText(QCoreApplication::translate("QPtzMoveAction", d.text));
        }
    }
}

void QPtzMoveAction::performAction(bool on)
{
    PTZManagerInterface* manager = ptz();
    if (!manager)
        return;
    const int pan = on ? int(std::trunc(m_speed * m_pan)) : 0;
    const int tilt = on ? int(std::trunc(m_speed * m_tilt)) : 0;
    if (m_pan != 0.0 && m_tilt != 0.0)
        manager->move(pan, tilt);
    else if (m_pan != 0.0)
        manager->movePan(pan);
    else
        manager->moveTilt(tilt);
}

void QPtzMoveAction::setPosition(int x, int y)
{
    if (PTZManagerInterface* manager = ptz())
        manager->move(x, y);
}

QPtzAxisAction::QPtzAxisAction(HuxInterface* app, const QString& name, const QContextData& parameters,
    QObject* parent, const char* context, const Name (&names)[2], Move move)
    : QPtzAction(app, name, parameters, parent)
    , m_move(move)
{
    for (const Name& n : names) {
        if (name == QLatin1String(n.name)) {
            m_direction = n.direction;
            setText(QCoreApplication::translate(context, n.text));
        }
    }
}

void QPtzAxisAction::performAction(bool on) { drive(on ? m_direction * m_speed : 0); }

void QPtzAxisAction::drive(int speed)
{
    if (PTZManagerInterface* manager = ptz())
        (manager->*m_move)(speed);
}

QPtzZoomAction::QPtzZoomAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent)
    : QPtzAxisAction(app, name, parameters, parent, "QPtzZoomAction",
        { { "zoom_in", QT_TRANSLATE_NOOP("QPtzZoomAction", "Zoom in"), 1 },
            { "zoom_out", QT_TRANSLATE_NOOP("QPtzZoomAction", "Zoom out"), -1 } }, &PTZManagerInterface::zoom)
{
}

QPtzIrisAction::QPtzIrisAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent)
    : QPtzAxisAction(app, name, parameters, parent, "QPtzIrisAction",
        { { "iris_open", QT_TRANSLATE_NOOP("QPtzIrisAction", "Open iris"), 1 },
            { "iris_close", QT_TRANSLATE_NOOP("QPtzIrisAction", "Close iris"), -1 } }, &PTZManagerInterface::moveIris)
{
}

QPtzFocusAction::QPtzFocusAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent)
    : QPtzAxisAction(app, name, parameters, parent, "QPtzFocusAction",
        { { "focus_near", QT_TRANSLATE_NOOP("QPtzFocusAction", "Focus near"), 1 },
            { "focus_far", QT_TRANSLATE_NOOP("QPtzFocusAction", "Focus far"), -1 } }, &PTZManagerInterface::changeFocus)
{
}

// ---------------------------------------------------------------------------------------------------

QPtzChannelBinding::QPtzChannelBinding(HuxInterface* app, const QGuid& iid, std::function<void()> handler)
    : m_app(app)
    , m_iid(iid)
    , m_handler(std::move(handler))
{
}

QPtzChannelBinding::~QPtzChannelBinding() { release(); }

void QPtzChannelBinding::release()
{
    if (m_callbacks)
        m_callbacks->disconnectAll();
    m_callbacks.reset();
    if (m_state) {
        m_state->release();
        m_state = nullptr;
    }
    if (m_proxy) {
        m_proxy->release();
        m_proxy = nullptr;
    }
}

void QPtzChannelBinding::bind(const QString& name)
{
    if (name == m_name)
        return;
    release();
    m_name = name;
    IfObjectManager* objects = m_app && m_app->core() ? m_app->core()->objects() : nullptr;
    IfObjectProxy* proxy = nullptr;
    if (!name.isEmpty() && objects && objects->object(name, IfObjectProxy::IID, reinterpret_cast<void**>(&proxy))
        && proxy) {
        m_proxy = proxy;
        IfChannelState* state = nullptr;
        if (m_proxy->queryInterface(IfChannelState::IID, reinterpret_cast<void**>(&state)) && state) {
            m_state = state;
            m_callbacks.reset(new QCoreCallback(m_app->guiThread()));
            m_callbacks->connect(m_state->stateNotify(), this, &QPtzChannelBinding::onState);
        }
    }
    if (m_handler)
        m_handler();
}

void QPtzChannelBinding::onState(IfUnknownObject* sender)
{
    // Only the kind this action reads; the handler reads the kept state, not the message.
    void* typed = nullptr;
    if (!sender || !sender->queryInterface(m_iid, &typed) || !typed)
        return;
    static_cast<IfUnknownObject*>(typed)->release();
    if (m_handler)
        m_handler();
}

IfMsg* QPtzChannelBinding::takeState() const
{
    IfMsg* msg = nullptr;
    if (!m_state || !m_state->state(m_iid, reinterpret_cast<void**>(&msg)))
        return nullptr;
    return msg;
}

// ---------------------------------------------------------------------------------------------------

QPtzChannelAction::QPtzChannelAction(HuxInterface* app, const QPtzActionId& id, const QGuid& stateIid,
    QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_id(id)
    , m_binding(new QPtzChannelBinding(app, stateIid, [this] { onState(); }))
{
}

QPtzChannelAction::~QPtzChannelAction() = default;

QString QPtzChannelAction::channel() const { return m_binding->name(); }

void QPtzChannelAction::currentVideoChannelChanged() { m_binding->bind(currentVideoChannel(m_app)); }

void QPtzChannelAction::bindChannel(bool bindSelectedNow)
{
    if (!m_id.channel.isEmpty()) {
        m_binding->bind(m_id.channel);
        return;
    }
    followCurrent(m_app, this);
    if (bindSelectedNow)
        m_binding->bind(currentVideoChannel(m_app));
}

QPtzPresetAction::QPtzPresetAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QPtzChannelAction(app, QPtzActionId::preset(name), IfPtzPresetListState::IID, parent)
{
    const QString iconName = QStringLiteral("preset_") + name;
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    if (icons && icons->iconAlias(iconName) == iconName) {
        // No icon of the operator's own: the number is cut out of the plain preset icon.
        const QPixmap plain = icons->icon(iconName, 0, 0).pixmap(64, 64, QIcon::Normal, QIcon::Off);
        // Painted on an image with alpha: an icon without an alpha channel would keep no cut-out.
        QImage image = plain.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (!image.isNull()) {
            QPainter painter(&image);
            painter.setPen(QColor(119, 119, 119, 1));
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            QFont font(QStringLiteral("Arial"), m_id.recall ? 32 : 18, 75);
            painter.setFont(font);
            const int flags = m_id.recall ? 0x84 : 0xC4;
            painter.drawText(image.rect(), flags, QString::number(m_id.number));
            painter.end();
        }
        setIcon(QIcon(QPixmap::fromImage(image)));
    } else if (icons) {
        setIcon(icons->icon(iconName, 0, 0));
    }
    connect(this, &QAction::triggered, this, &QPtzPresetAction::performAction);
    bindChannel(true);
}

void QPtzPresetAction::onState()
{
    if (!m_binding->proxy())
        return;
    QString name;
    if (QIfPtr<IfPtzPresetListState> state = stateOf<IfPtzPresetListState>(*m_binding))
        name = state->data().presets.value(m_id.number);
    if (!name.isEmpty())
        setText(m_id.recall ? name : tr("Save preset `%1`").arg(name));
    else
        setText((m_id.recall ? tr("Recall preset %1") : tr("Save preset %1")).arg(m_id.number));
}

void QPtzPresetAction::performAction()
{
    IfObjectProxy* proxy = m_binding->proxy();
    if (!proxy)
        return;
    const int position = m_id.number;
    if (m_id.recall)
        sendTo<IfPtzPresetRecallCmd>(m_app, proxy, [=](auto& r) { r.position = position; });
    else
        sendTo<IfPtzPresetSaveCmd>(m_app, proxy, [=](auto& r) { r.position = position; });
}

QPtzCmdAction::QPtzCmdAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QPtzChannelAction(app, QPtzActionId::command(name), IfPtzCmdListState::IID, parent)
{
    QString iconName = name;
    iconName.replace(QLatin1String("PtzCmd."), QLatin1String("ptz_cmd."));
    setIcon(iconOf(app, iconName));
    setText(tr("Not available"));
    setEnabled(false);
    connect(this, &QAction::triggered, this, &QPtzCmdAction::performAction);
    // Without a channel of its own it waits for the next change of the selection.
    bindChannel(false);
}

void QPtzCmdAction::onState()
{
    const QIfPtr<IfPtzCmdListState> state = m_binding->proxy() ? stateOf<IfPtzCmdListState>(*m_binding) : nullptr;
    const auto& commands = state ? state->data().commands : QMap<qint32, QPtzCmdListItem>();
    const auto it = commands.constFind(m_id.number);
    if (it == commands.constEnd()) {
        setEnabled(false);
        return;
    }
    setEnabled(true);
    setText(it->name);
}

void QPtzCmdAction::performAction()
{
    IfObjectProxy* proxy = m_binding->proxy();
    if (!proxy)
        return;
    const int type = m_id.number;
    sendTo<IfPtzCmd>(m_app, proxy, [=](auto& r) { r.type = type; });
}

QPtzAutopanAction::QPtzAutopanAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QPtzChannelAction(app, QPtzActionId::channelOnly(name), IfPtzAutopanState::IID, parent)
{
    setIcon(iconOf(app, QStringLiteral("autopan")));
    setText(tr("Auto pan"));
    setEnabled(false);
    connect(this, &QAction::triggered, this, &QPtzAutopanAction::performAction);
    bindChannel(false);
}

void QPtzAutopanAction::onState()
{
    const QIfPtr<IfPtzAutopanState> state = m_binding->proxy() ? stateOf<IfPtzAutopanState>(*m_binding) : nullptr;
    if (!state) {
        m_active = false;
        setEnabled(false);
        return;
    }
    m_active = state->data().active;
    setEnabled(true);
    setIcon(iconOf(m_app, QStringLiteral("autopan"), m_active ? 1 : 0));
}

void QPtzAutopanAction::performAction()
{
    IfObjectProxy* proxy = m_binding->proxy();
    if (!proxy)
        return;
    // The flag flips at once, so two quick triggers switch on and off without waiting for the state.
    m_active = !m_active;
    const bool active = m_active;
    sendTo<IfPtzAutopanCmd>(m_app, proxy, [=](auto& r) { r.active = active; });
}

QPtzMenuAction::QPtzMenuAction(HuxInterface* app, const QString&, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_runMenu([](QMenu* menu) { QModalLoops::execMenu(menu, QCursor::pos()); })
{
    setText(tr("PTZ menu"));
    setIcon(iconOf(app, QStringLiteral("menu")));
    connect(this, &QAction::triggered, this, &QPtzMenuAction::performAction);
}

bool QPtzMenuAction::fillMenu(QMenu* menu)
{
    const QString channel = currentVideoChannel(m_app);
    IfObjectManager* objects = m_app && m_app->core() ? m_app->core()->objects() : nullptr;
    IfObjectProxy* proxy = nullptr;
    if (channel.isEmpty() || !objects
        || !objects->object(channel, IfObjectProxy::IID, reinterpret_cast<void**>(&proxy)) || !proxy)
        return false;
    const QIfPtr<IfObjectProxy> held = QIfPtr<IfObjectProxy>::adopt(proxy);
    const QIfPtr<IfChannelState> states = held.query<IfChannelState>();
    ActionManagerInterface* actions = m_app->actions();
    auto add = [&](const QString& id) {
        if (QAction* action = actions ? actions->createAction(menu, id, QContextData()) : nullptr)
            menu->addAction(action);
    };
    QMap<qint32, QString> presets;
    QMap<qint32, QPtzCmdListItem> commands;
    if (states) {
        IfPtzPresetListState* presetState = nullptr;
        if (states->state(&presetState) && presetState) {
            presets = presetState->data().presets;
            presetState->release();
        }
        IfPtzCmdListState* commandState = nullptr;
        if (states->state(&commandState) && commandState) {
            commands = commandState->data().commands;
            commandState->release();
        }
    }
    for (auto it = presets.constBegin(); it != presets.constEnd(); ++it)
        add(QStringLiteral("PtzPreset.recall.%1.%2").arg(it.key()).arg(channel));
    menu->addSeparator();
    add(QStringLiteral("PtzPresetNumber.%1").arg(channel));
    // The editor is offered only where a preset list editor is built into this GUI.
    if (m_app->admin() && m_app->admin()->isLoggedIn() && m_app->views()
        && m_app->views()->hasFactory(QStringLiteral("PtzPresetListEditView"))) {
        QAction* edit = menu->addAction(iconOf(m_app, QStringLiteral("edit")), tr("Edit presets..."));
        connect(edit, &QAction::triggered, this, &QPtzMenuAction::editPresetNames);
    }
    menu->addSeparator();
    for (auto it = commands.constBegin(); it != commands.constEnd(); ++it)
        add(QStringLiteral("PtzCmd.%1.%2").arg(it.key()).arg(channel));
    return true;
}

void QPtzMenuAction::performAction()
{
    QMenu menu;
    if (fillMenu(&menu) && !menu.isEmpty() && m_runMenu)
        m_runMenu(&menu);
}

void QPtzMenuAction::editPresetNames()
{
    const QString channel = currentVideoChannel(m_app);
    IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
    const QString title = devices ? devices->channelName(channel) : channel;
    QViewHostDialog dialog(QStringLiteral("PtzPresetListEditView.") + channel,
        tr("Edit presets for `%1`").arg(title), m_app, nullptr);
    QModalLoops::execDialog(&dialog);
}

QPtzHomeAction::QPtzHomeAction(HuxInterface* app, const QString&, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_app(app)
{
    setIcon(iconOf(app, QStringLiteral("home")));
    setText(tr("Home"));
    connect(this, &QAction::triggered, this, &QPtzHomeAction::performAction);
}

void QPtzHomeAction::performAction()
{
    if (PTZManagerInterface* ptz = m_app ? m_app->ptz() : nullptr)
        ptz->gotoHomePos();
}

QPtzSpeedAction::QPtzSpeedAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_app(app)
{
    setIcon(iconOf(app, name));
    struct Speed
    {
        const char* name;
        const char* text;
        const char* icon;
        int speed;
    };
    static const Speed speeds[] = {
        { "slow", QT_TRANSLATE_NOOP("QPtzSpeedAction", "Slow"), "speed_slow", 150 },
        { "normal", QT_TRANSLATE_NOOP("QPtzSpeedAction", "Normal"), "speed_normal", 400 },
        { "fast", QT_TRANSLATE_NOOP("QPtzSpeedAction", "Fast"), "speed_fast", 750 },
    };
    for (const Speed& s : speeds) {
        if (name == QLatin1String(s.name)) {
            setText(tr(s.text));
            setIcon(iconOf(app, QString::fromLatin1(s.icon)));
            m_speed = s.speed;
        }
    }
    connect(this, &QAction::triggered, this, &QPtzSpeedAction::setSpeed);
}

void QPtzSpeedAction::setSpeed()
{
    PTZManagerInterface* ptz = m_app ? m_app->ptz() : nullptr;
    if (ptz && m_speed != 0)
        ptz->setSpeed(m_speed);
}

QPtzPresetNumberAction::QPtzPresetNumberAction(HuxInterface* app, const QString& name, const QContextData&,
    QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_channel(QPtzActionId::channelOnly(name).channel)
    , m_ask([](int* number) {
        bool ok = false;
        *number = QModalPrompts::getInt(nullptr, QPtzPresetNumberAction::tr("Recall preset"),
            QPtzPresetNumberAction::tr("Preset number:"), 0, 0, 999, 1, &ok);
        return ok;
    })
    , m_wait([](IfCmdBase* cmd) { return executeCmd(cmd, nullptr, nullptr); })
{
    setIcon(iconOf(app, QStringLiteral("preset_recall")));
    setText(tr("Recall preset..."));
    connect(this, &QAction::triggered, this, &QPtzPresetNumberAction::performAction);
}

void QPtzPresetNumberAction::performAction()
{
    const QString channel = m_channel.isEmpty() ? currentVideoChannel(m_app) : m_channel;
    IfObjectManager* objects = m_app && m_app->core() ? m_app->core()->objects() : nullptr;
    IfObjectProxy* proxy = nullptr;
    if (channel.isEmpty() || !objects
        || !objects->object(channel, IfObjectProxy::IID, reinterpret_cast<void**>(&proxy)) || !proxy)
        return;
    const QIfPtr<IfObjectProxy> held = QIfPtr<IfObjectProxy>::adopt(proxy);
    IfIoManager* io = messages(m_app);
    IfPtzPresetRecallCmd* cmd = nullptr;
    if (!io || !Q_VERIFY(io->create(&cmd)))
        return;
    const QIfPtr<IfPtzPresetRecallCmd> command = QIfPtr<IfPtzPresetRecallCmd>::adopt(cmd);
    int number = 0;
    if (!m_ask || !m_ask(&number))
        return;
    // The dialog's range, also for an answer that did not come through it.
    if (number < 0 || number > 999)
        return;
    command->req().position = number;
    held->send(command.get());
    if (m_wait)
        m_wait(command.get());
}

namespace QPtzActions {

void addMakers(QVector<QBuiltInActionRow>& rows)
{
    const QHash<QString, QActionMaker> makers {
        { QStringLiteral("PtzMove"), make<QPtzMoveAction> },
        { QStringLiteral("PtzZoom"), make<QPtzZoomAction> },
        { QStringLiteral("PtzFocus"), make<QPtzFocusAction> },
        { QStringLiteral("PtzIris"), make<QPtzIrisAction> },
        { QStringLiteral("JoyPtzMove"), make<QPtzMoveAction> },
        { QStringLiteral("JoyPtzZoom"), make<QPtzZoomAction> },
        { QStringLiteral("JoyPtzFocus"), make<QPtzFocusAction> },
        { QStringLiteral("JoyPtzIris"), make<QPtzIrisAction> },
        { QStringLiteral("PtzPreset"), make<QPtzPresetAction> },
        { QStringLiteral("PtzHome"), make<QPtzHomeAction> },
        { QStringLiteral("PtzCmd"), make<QPtzCmdAction> },
        { QStringLiteral("PtzMenu"), make<QPtzMenuAction> },
        { QStringLiteral("PtzAutopan"), make<QPtzAutopanAction> },
        { QStringLiteral("PtzPresetNumber"), make<QPtzPresetNumberAction> },
        { QStringLiteral("PtzSpeed"), make<QPtzSpeedAction> },
        { QStringLiteral("PtzControlViewAction"), make<QPtzControlViewAction> },
    };
    for (QBuiltInActionRow& row : rows) {
        const auto it = makers.constFind(QLatin1String(row.name));
        if (it != makers.constEnd())
            row.maker = it.value();
    }
}

} // namespace QPtzActions
