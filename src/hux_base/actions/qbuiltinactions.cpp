#include "actions/qbuiltinactions.h"

#include "interfaces/actionmanagerinterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "ifapp.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/inputdevicecontextinterface.h"
#include "interfaces/mainmenuinterface.h"
#include "qassert.h"
#include "app/qcmdline.h"
#include "layouts/qgridlayoutactions.h"
#include "app/qhux.h"
#include "app/qpluginmanager.h"
#include "windows/qwindowmanager.h"
#include "interfaces/quickaccessinterface.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QAction>
#include <QtXml/QDomDocument>

#include <utility>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QHux", text); }

QDomElement makeItem(QDomElement& parent, const QString& object, const QString& text, const QString& icon)
{
    QDomElement item = parent.ownerDocument().createElement(QStringLiteral("item"));
    item.setAttribute(QStringLiteral("object"), object);
    item.setAttribute(QStringLiteral("text"), text);
    item.setAttribute(QStringLiteral("icon"), icon);
    parent.appendChild(item);
    return item;
}

// The devices and their items of one type, as the engine's device manager lists them.
void appendDeviceItems(QHux* root, const QString& type, QDomElement& element)
{
    if (root && root->core() && root->core()->devices())
        root->core()->devices()->objectTree(QString(), type, element, 3);
}

class QBaseActionFactory : public ActionFactoryInterface
{
public:
    QBaseActionFactory(QHux* root, const QBuiltInActionRow& row)
        : m_root(root)
        , m_flags(row.flags)
        , m_maker(row.maker)
    {
        Q_ASSERTL(root);
    }
    bool hasFlags(unsigned mask) const override { return (mask & unsigned(m_flags)) == mask; }
    QAction* create(QObject* parent, const QString& name, const QContextData& parameters) override
    {
        return m_maker ? m_maker(m_root, argument(name), parameters, parent) : nullptr;
    }
    bool isGroup() const override { return true; }

protected:
    virtual QString argument(const QString& name) const { return name; }

    QHux* m_root = nullptr;
    int m_flags = 0;
    QActionMaker m_maker;
};

// The generic factory: the whole name, and the device items of its type when it has one.
class QActionFactory : public QBaseActionFactory
{
public:
    QActionFactory(QHux* root, const QBuiltInActionRow& row)
        : QBaseActionFactory(root, row)
        , m_deviceType(QString::fromLatin1(row.deviceType))
    {
    }
    bool isGroup() const override { return !m_deviceType.isEmpty(); }
    void appendGroupActions(QDomElement& category) override
    {
        if (!m_deviceType.isEmpty())
            appendDeviceItems(m_root, m_deviceType, category);
    }

private:
    QString m_deviceType;
};

// One item per suffix; the action gets the last "."-section of its name.
class QNameListActionFactory : public QBaseActionFactory
{
public:
    QNameListActionFactory(QHux* root, const QBuiltInActionRow& row)
        : QBaseActionFactory(root, row)
        , m_prefix(QString::fromLatin1(row.name) + QLatin1Char('.'))
    {
        struct List
        {
            const char* name;
            const char* iconPrefix;
            QVector<QPair<const char*, const char*>> entries;
        };
        static const List lists[] = {
            { "PtzMove", "",
                { { "left", QT_TRANSLATE_NOOP("QHux", "Left") }, { "right", QT_TRANSLATE_NOOP("QHux", "Right") },
                    { "up", QT_TRANSLATE_NOOP("QHux", "Up") }, { "down", QT_TRANSLATE_NOOP("QHux", "Down") },
                    { "up_left", QT_TRANSLATE_NOOP("QHux", "Up Left") }, { "up_right", QT_TRANSLATE_NOOP("QHux", "Up Right") },
                    { "down_left", QT_TRANSLATE_NOOP("QHux", "Down Left") },
                    { "down_right", QT_TRANSLATE_NOOP("QHux", "Down Right") } } },
            { "PtzZoom", "", { { "zoom_in", QT_TRANSLATE_NOOP("QHux", "Zoom in") }, { "zoom_out", QT_TRANSLATE_NOOP("QHux", "Zoom out") } } },
            { "PtzFocus", "",
                { { "focus_near", QT_TRANSLATE_NOOP("QHux", "Focus near") }, { "focus_far", QT_TRANSLATE_NOOP("QHux", "Focus far") } } },
            { "PtzIris", "",
                { { "iris_open", QT_TRANSLATE_NOOP("QHux", "Open iris") }, { "iris_close", QT_TRANSLATE_NOOP("QHux", "Close iris") } } },
            { "PtzSpeed", "speed_",
                { { "slow", QT_TRANSLATE_NOOP("QHux", "Slow") }, { "normal", QT_TRANSLATE_NOOP("QHux", "Normal") },
                    { "fast", QT_TRANSLATE_NOOP("QHux", "Fast") } } },
            { "ArchiveAction", "",
                { { "stop", QT_TRANSLATE_NOOP("QHux", "Stop") }, { "play_back", QT_TRANSLATE_NOOP("QHux", "Play Back") },
                    { "play_forw", QT_TRANSLATE_NOOP("QHux", "Play Forward") },
                    { "step_back", QT_TRANSLATE_NOOP("QHux", "Step Back") },
                    { "step_forward", QT_TRANSLATE_NOOP("QHux", "Step Forward") } } },
        };
        for (const List& list : lists) {
            if (QLatin1String(list.name) != QLatin1String(row.name))
                continue;
            m_iconPrefix = QString::fromLatin1(list.iconPrefix);
            for (const auto& entry : list.entries) {
                m_suffixes << QString::fromLatin1(entry.first);
                m_texts << tr(entry.second);
            }
        }
    }
    void appendGroupActions(QDomElement& category) override
    {
        for (int i = 0; i < m_suffixes.count(); ++i)
            makeItem(category, m_prefix + m_suffixes.at(i), m_texts.at(i), m_iconPrefix + m_suffixes.at(i));
    }

protected:
    QString argument(const QString& name) const override { return name.section(QLatin1Char('.'), -1); }

private:
    QString m_prefix;
    QString m_iconPrefix;
    QStringList m_suffixes;
    QStringList m_texts;
};

// Recall and save items of presets 0 .. "presets" - 1; the action gets "recall.3" of "PtzPreset.recall.3".
class QPtzPresetActionsFactory : public QBaseActionFactory
{
public:
    QPtzPresetActionsFactory(QHux* root, const QBuiltInActionRow& row)
        : QBaseActionFactory(root, row)
    {
        m_suffixes << QStringLiteral("recall") << QStringLiteral("save");
        m_texts << tr(QT_TRANSLATE_NOOP("QHux", "Recall preset ")) << tr(QT_TRANSLATE_NOOP("QHux", "Save preset "));
        m_presets = root && root->cmdLine() ? root->cmdLine()->value(QStringLiteral("presets"), 10).toInt() : 10;
    }
    void appendGroupActions(QDomElement& category) override
    {
        for (int kind = 0; kind < m_suffixes.count(); ++kind) {
            for (int n = 0; n < m_presets; ++n) {
                const QString suffix = m_suffixes.at(kind) + QLatin1Char('.') + QString::number(n);
                makeItem(category, QStringLiteral("PtzPreset.") + suffix, m_texts.at(kind) + QString::number(n),
                    QStringLiteral("preset_") + suffix);
            }
        }
    }

protected:
    QString argument(const QString& name) const override { return name.section(QLatin1Char('.'), 1); }

private:
    QStringList m_suffixes;
    QStringList m_texts;
    int m_presets = 10;
};

class QInputDeviceContextChangeActionFactory : public QBaseActionFactory
{
public:
    using QBaseActionFactory::QBaseActionFactory;
    void appendGroupActions(QDomElement& category) override
    {
        InputDeviceContextInterface* input = m_root ? m_root->input() : nullptr;
        if (!input)
            return;
        for (InputContext context : { InputContextPtz, InputContextView, InputContextZoom }) {
            const QString name = input->contextName(context);
            makeItem(category, QStringLiteral("InputDeviceContextChangeAction.") + name, input->contextTitle(context), name);
        }
    }
};

// Each window the window manager lists, handed with the manager; nothing without one.
template <class Each> void forEachWindow(QHux* root, Each each)
{
    QWindowManager* windows = root ? root->windowManager() : nullptr;
    if (!windows)
        return;
    for (const QString& id : windows->windows())
        each(windows, id);
}

class QWindowCurrActionFactory : public QBaseActionFactory
{
public:
    using QBaseActionFactory::QBaseActionFactory;
    void appendGroupActions(QDomElement& category) override
    {
        forEachWindow(m_root, [&](QWindowManager* windows, const QString& id) {
            if (MainApplicationWindowInterface* window = windows->window(id)) {
                makeItem(category, QStringLiteral("current.") + id, tr(QT_TRANSLATE_NOOP("QHux", "Activate \"%1\"")).arg(window->title()),
                    QStringLiteral("monitor"));
            }
        });
    }
};

class QWindowShowActionFactory : public QBaseActionFactory
{
public:
    using QBaseActionFactory::QBaseActionFactory;
    void appendGroupActions(QDomElement& category) override
    {
        forEachWindow(m_root, [&](QWindowManager* windows, const QString& id) {
            if (windows->isWindowRegistered(id))
                makeItem(category, id, tr(QT_TRANSLATE_NOOP("QHux", "Show \"%1\"")).arg(windows->text(id)), QStringLiteral("monitor"));
        });
    }
};

// The quick-access manager publishes itself as "QuickAccessManager" once it exists.
class QQuickAccessActionFactory : public QBaseActionFactory
{
public:
    using QBaseActionFactory::QBaseActionFactory;
    void appendGroupActions(QDomElement& category) override
    {
        QObject* manager = m_root ? m_root->pluginManager()->object(QStringLiteral("QuickAccessManager")) : nullptr;
        auto* quickAccess = qobject_cast<QuickAccessManagerInterface*>(manager);
        if (!Q_ASSERTL(quickAccess))
            return;
        QStringList ids = quickAccess->items();
        ids.sort();
        for (const QString& id : ids) {
            if (QuickAccessItemInterface* item = quickAccess->item(id))
                makeItem(category, QStringLiteral("QuickAccessAction.") + id, item->text(), item->icon());
        }
    }
};

class QAudioGroupActionFactory : public QBaseActionFactory
{
public:
    using QBaseActionFactory::QBaseActionFactory;
    void appendGroupActions(QDomElement& category) override
    {
        QDomElement folder = makeItem(category, QStringLiteral("audioGroup"), tr(QT_TRANSLATE_NOOP("QHux", "Audio channels")),
            QStringLiteral("folder"));
        appendDeviceItems(m_root, QStringLiteral("audio"), folder);
    }
};

// Every group, server and layout of the catalogue's tree can be chosen.
class QGridLayoutGroupActionFactory : public QBaseActionFactory
{
public:
    using QBaseActionFactory::QBaseActionFactory;
    void appendGroupActions(QDomElement& category) override
    {
        if (GridLayoutManagerInterface* layouts = m_root ? m_root->layouts() : nullptr)
            layouts->appendLayoutTree(category);
    }
};

class QKeyActionFactory : public ActionFactoryInterface
{
public:
    QKeyActionFactory(QHux* root, const QBuiltInActionRow& row)
        : m_root(root)
        , m_flags(row.flags)
        , m_keys(QBuiltInActions::keyTable())
        , m_maker(row.keyMaker)
    {
    }
    bool hasFlags(unsigned mask) const override { return (mask & unsigned(m_flags)) == mask; }
    QAction* create(QObject* parent, const QString& name, const QContextData& parameters) override
    {
        const QString key = name.section(QLatin1Char('.'), -1);
        const auto it = m_keys.constFind(key);
        if (it == m_keys.constEnd() || !m_maker)
            return nullptr;
        return m_maker(m_root, parameters, parent, key, it->first, it->second);
    }
    bool isGroup() const override { return true; }
    void appendGroupActions(QDomElement& category) override
    {
        for (auto it = m_keys.constBegin(); it != m_keys.constEnd(); ++it)
            makeItem(category, QStringLiteral("VirtualKey.") + it.key(), it.key(), QStringLiteral("keyboard"));
    }

private:
    QHux* m_root = nullptr;
    int m_flags = 0;
    QMap<QString, QPair<int, QString>> m_keys;
    QKeyActionMaker m_maker;
};

bool hasMaker(const QBuiltInActionRow& row)
{
    return row.kind == QActionFactoryKind::Key ? bool(row.keyMaker) : bool(row.maker);
}

} // namespace

namespace QBuiltInActions {

QVector<QPair<const char*, const char*>> categories()
{
    return {
        { "PtzPresets", QT_TRANSLATE_NOOP("QHux", "PTZ presets") },
        { "Ptz", QT_TRANSLATE_NOOP("QHux", "PTZ") },
        { "Server", QT_TRANSLATE_NOOP("QHux", "Other") },
        { "Windows", QT_TRANSLATE_NOOP("QHux", "Application windows") },
        { "Layouts", QT_TRANSLATE_NOOP("QHux", "Layouts") },
        { "SpecialLayouts", QT_TRANSLATE_NOOP("QHux", "Special layouts") },
        { "Input", QT_TRANSLATE_NOOP("QHux", "Input context") },
        { "IO", QT_TRANSLATE_NOOP("QHux", "Inputs/Outputs") },
        { "QuickAccess", QT_TRANSLATE_NOOP("QHux", "Quick access") },
        { "Audio", QT_TRANSLATE_NOOP("QHux", "Audio") },
        { "Video", QT_TRANSLATE_NOOP("QHux", "Video") },
        { "Archive", QT_TRANSLATE_NOOP("QHux", "Archive") },
        { "VirtualKeyboard", QT_TRANSLATE_NOOP("QHux", "Virtual keyboard") },
    };
}

QVector<QBuiltInActionRow> table()
{
    using K = QActionFactoryKind;
    return {
        { "AdminLoginAction", "Server", QT_TRANSLATE_NOOP("QHux", "Administrator log in"), "locked", "QActionFactory<QAdminLoginAction>", 3, "", K::Generic, {}, {} },
        { "ConnectionAction", "Server", QT_TRANSLATE_NOOP("QHux", "Disconnect"), "disconnect", "QActionFactory<QConnectionAction>", 3, "", K::Generic, {}, {} },
        { "QuickAccessAction", "QuickAccess", "", "", "QQuickAccessActionFactory", 1, "", K::QuickAccess, {}, {} },
        { "InputDeviceContextChangeAction", "Input", "", "keyboard", "QInputDeviceContextChangeActionFactory", 3, "", K::InputContext, {}, {} },
        { "HuxExitApp", "Server", QT_TRANSLATE_NOOP("QHux", "Exit"), "close", "QActionFactory<QHuxExitAppAction>", 1, "", K::Generic, {}, {} },
        { "current", "Windows", "", "monitor", "QWindowCurrActionFactory", 3, "", K::WindowCurrent, {}, {} },
        { "window", "Windows", "", "monitor", "QWindowShowActionFactory", 3, "", K::WindowShow, {}, {} },
        { "showFullScreen", "Windows", QT_TRANSLATE_NOOP("QHux", "Show full screen"), "monitor", "QActionFactory<QShowFullScreenAction>", 1, "", K::Generic, {}, {} },
        { "alwaysOnTop", "Windows", QT_TRANSLATE_NOOP("QHux", "Always on top"), "monitor", "QActionFactory<QWindowAlwaysOnTopAction>", 1, "", K::Generic, {}, {} },
        { "layout", "", "", "", "QActionFactory<QGridLayoutAction>", 1, "", K::Generic, QGridLayoutActions::makeLayout, {} },
        { "layoutGroup", "Layouts", "", "", "QGridLayoutGroupActionFactory", 1, "", K::LayoutGroup, QGridLayoutActions::makeGroup, {} },
        { "ShowGrid", "SpecialLayouts", "", "layout", "QGridLayoutTypeActionFactory", 3, "", K::GridType, QGridLayoutActions::makeType, {} },
        { "NextLayout", "SpecialLayouts", QT_TRANSLATE_NOOP("QHux", "Next layout"), "forward", "QActionFactory<QGridLayoutNextAction>", 3, "", K::Generic, QGridLayoutActions::makeNext, {} },
        { "PrevLayout", "SpecialLayouts", QT_TRANSLATE_NOOP("QHux", "Previous layout"), "back", "QActionFactory<QGridLayoutPrevAction>", 3, "", K::Generic, QGridLayoutActions::makePrev, {} },
        { "audioGroup", "Audio", "", "", "QAudioGroupActionFactory", 2, "", K::AudioGroup, {}, {} },
        { "logViewAction", "Server", QT_TRANSLATE_NOOP("QHux", "Logs"), "log", "QActionFactory<QLogViewAction>", 3, "", K::Generic, {}, {} },
        { "ToolboxViewAction", "Server", QT_TRANSLATE_NOOP("QHux", "Configuration tools"), "toolbox", "QActionFactory<QToolboxViewAction>", 0, "", K::Generic, {}, {} },
        { "emap", "", "", "", "QActionFactory<QEmapAction>", 1, "", K::Generic, {}, {} },
        { "PtzControlViewAction", "Server", QT_TRANSLATE_NOOP("QHux", "PTZ control"), "ptz", "QActionFactory<QPtzControlViewAction>", 3, "", K::Generic, {}, {} },
        { "PtzMove", "Ptz", "", "ptz", "QPtzMoveActionFactory", 3, "", K::NameList, {}, {} },
        { "PtzZoom", "Ptz", "", "ptz", "QPtzZoomActionFactory", 3, "", K::NameList, {}, {} },
        { "PtzFocus", "Ptz", "", "ptz", "QPtzFocusActionFactory", 3, "", K::NameList, {}, {} },
        { "PtzIris", "Ptz", "", "ptz", "QPtzIrisActionFactory", 3, "", K::NameList, {}, {} },
        { "JoyPtzMove", "Ptz", QT_TRANSLATE_NOOP("QHux", "PTZ move"), "ptz", "QActionFactory<QPtzMoveAction>", 4, "", K::Generic, {}, {} },
        { "JoyPtzZoom", "Ptz", QT_TRANSLATE_NOOP("QHux", "Change zoom"), "zoom_in", "QActionFactory<QPtzZoomAction>", 8, "", K::Generic, {}, {} },
        { "JoyPtzFocus", "Ptz", QT_TRANSLATE_NOOP("QHux", "Change focus"), "focus_far", "QActionFactory<QPtzFocusAction>", 8, "", K::Generic, {}, {} },
        { "JoyPtzIris", "Ptz", QT_TRANSLATE_NOOP("QHux", "Change iris"), "iris_close", "QActionFactory<QPtzIrisAction>", 8, "", K::Generic, {}, {} },
        { "PtzPreset", "PtzPresets", "", "ptz", "QPtzPresetActionsFactory", 3, "", K::Preset, {}, {} },
        { "PtzHome", "Ptz", QT_TRANSLATE_NOOP("QHux", "PTZ home"), "home", "QActionFactory<QPtzHomeAction>", 3, "", K::Generic, {}, {} },
        { "PtzCmd", "", "", "", "QActionFactory<QPtzCmdAction>", 0, "", K::Generic, {}, {} },
        { "PtzMenu", "", "", "", "QActionFactory<QPtzMenuAction>", 0, "", K::Generic, {}, {} },
        { "PtzAutopan", "", "", "", "QActionFactory<QPtzAutopanAction>", 0, "", K::Generic, {}, {} },
        { "PtzPresetNumber", "", "", "", "QActionFactory<QPtzPresetNumberAction>", 0, "", K::Generic, {}, {} },
        { "PtzSpeed", "Ptz", "", "ptz", "QPtzSpeedActionFactory", 3, "", K::NameList, {}, {} },
        { "AutoShowPanelsAction", "Windows", QT_TRANSLATE_NOOP("QHux", "Auto hide side panels"), "dock", "QActionFactory<QAutoShowPanelsAction>", 1, "", K::Generic, {}, {} },
        { "ArchiveAction", "Archive", "", "archive", "QArchiveActionFactory", 3, "", K::NameList, {}, {} },
        { "ArchiveRunPlayer", "Archive", QT_TRANSLATE_NOOP("QHux", "Browse path ..."), "archive", "QActionFactory<QArchiveRunPlayerAction>", 3, "", K::Generic, {}, {} },
        { "output", "IO", QT_TRANSLATE_NOOP("QHux", "Outputs"), "", "QActionFactory<QOutputAction>", 1, "output", K::Generic, {}, {} },
        { "input", "IO", QT_TRANSLATE_NOOP("QHux", "Inputs"), "", "QActionFactory<QInputAction>", 1, "input", K::Generic, {}, {} },
        { "zone", "IO", QT_TRANSLATE_NOOP("QHux", "Zones"), "", "QActionFactory<QAlarmSystemZoneAction>", 1, "zone", K::Generic, {}, {} },
        { "sensor", "IO", QT_TRANSLATE_NOOP("QHux", "Sensors"), "", "QActionFactory<QAlarmSystemSensorAction>", 1, "sensor", K::Generic, {}, {} },
        { "audio", "Audio", "", "", "QActionFactory<QAudioAction>", 1, "audio", K::Generic, {}, {} },
        { "AudioMain", "", "", "", "QActionFactory<QAudioMainToolbarAction>", 0, "", K::Generic, {}, {} },
        { "audioback", "Audio", "", "", "QActionFactory<QAudioBackAction>", 1, "audioback", K::Generic, {}, {} },
        { "video", "Video", "", "", "QActionFactory<QVideoAction>", 1, "video", K::Generic, {}, {} },
        { "AspectRatioAction", "", "", "", "QActionFactory<QAspectRatioAction>", 0, "", K::Generic, {}, {} },
        { "DisableOverlayAction", "", "", "", "QActionFactory<QDisableOverlayAction>", 0, "", K::Generic, {}, {} },
        { "VirtualKey", "VirtualKeyboard", "", "keyboard", "QKeyActionFactory", 16, "", K::Key, {}, {} },
    };
}

QMap<QString, QPair<int, QString>> keyTable()
{
    QMap<QString, QPair<int, QString>> keys;
    for (int digit = 0; digit <= 9; ++digit)
        keys.insert(QString::number(digit), qMakePair(int(Qt::Key_0) + digit, QString::number(digit)));
    keys.insert(QStringLiteral("Esc"), qMakePair(int(Qt::Key_Escape), QString()));
    keys.insert(QStringLiteral("Del"), qMakePair(int(Qt::Key_Delete), QString()));
    // The keypad's Enter, not Return.
    keys.insert(QStringLiteral("Enter"), qMakePair(int(Qt::Key_Enter), QString()));
    return keys;
}

template <class Factory> ActionFactoryInterface* factoryOf(QHux* root, const QBuiltInActionRow& row)
{
    return new Factory(root, row);
}

ActionFactoryInterface* gridTypeFactory(QHux* root, const QBuiltInActionRow& row)
{
    return new QGridLayoutTypeActionFactory(root, row.flags);
}

// The factory of each kind; an external kind has none here (its plugin makes its actions).
ActionFactoryInterface* makeFactory(QHux* root, const QBuiltInActionRow& row)
{
    using Maker = ActionFactoryInterface* (*)(QHux*, const QBuiltInActionRow&);
    static const std::pair<QActionFactoryKind, Maker> makers[] = {
        { QActionFactoryKind::Generic, factoryOf<QActionFactory> },
        { QActionFactoryKind::NameList, factoryOf<QNameListActionFactory> },
        { QActionFactoryKind::Preset, factoryOf<QPtzPresetActionsFactory> },
        { QActionFactoryKind::InputContext, factoryOf<QInputDeviceContextChangeActionFactory> },
        { QActionFactoryKind::WindowCurrent, factoryOf<QWindowCurrActionFactory> },
        { QActionFactoryKind::WindowShow, factoryOf<QWindowShowActionFactory> },
        { QActionFactoryKind::QuickAccess, factoryOf<QQuickAccessActionFactory> },
        { QActionFactoryKind::AudioGroup, factoryOf<QAudioGroupActionFactory> },
        { QActionFactoryKind::LayoutGroup, factoryOf<QGridLayoutGroupActionFactory> },
        { QActionFactoryKind::GridType, gridTypeFactory },
        { QActionFactoryKind::Key, factoryOf<QKeyActionFactory> },
    };
    for (const auto& maker : makers) {
        if (maker.first == row.kind)
            return maker.second(root, row);
    }
    return nullptr;
}

void registerActions(QHux* root, const QVector<QBuiltInActionRow>& rows)
{
    if (!Q_ASSERTL(root))
        return;
    ActionManagerInterface* actions = root->actions();
    for (const auto& category : categories())
        actions->addCategory(QString::fromLatin1(category.first), tr(category.second), QString());
    const bool emap = root->cmdLine()->value(QStringLiteral("hux.emap"), false).toBool();
    for (const QBuiltInActionRow& row : rows) {
        if (!hasMaker(row) || (QLatin1String(row.name) == QLatin1String("emap") && !emap))
            continue;
        ActionFactoryInterface* factory = makeFactory(root, row);
        if (!factory)
            continue;
        const QString text = *row.text ? tr(row.text) : QString();
        if (!actions->addFactory(QString::fromLatin1(row.name), QString::fromLatin1(row.category), text,
                QString::fromLatin1(row.icon), factory))
            delete factory;
    }
}

void registerActions(QHux* root) { registerActions(root, table()); }

void registerMenuActions(QHux* root)
{
    if (!Q_ASSERTL(root))
        return;
    MainMenuInterface* menu = root->menu();
    ActionManagerInterface* actions = root->actions();
    auto add = [&](const char* name) {
        if (QAction* action = actions->createAction(root, QString::fromLatin1(name), QContextData()))
            menu->addAction(action);
    };
    // The menu keeps an action only once, so every separator is an action of its own.
    auto separator = [&] {
        auto* action = new QAction(root);
        action->setSeparator(true);
        menu->addAction(action);
    };
    add("AspectRatioAction");
    add("DisableOverlayAction");
    add("AutoShowPanelsAction");
    if (!root->isSystemShellMode()) {
        add("showFullScreen");
        add("alwaysOnTop");
    }
    separator();
    add("PtzControlViewAction");
    add("ArchiveRunPlayer");
    separator();
    add("logViewAction");
}

QStringList rowsWithoutMaker(const QVector<QBuiltInActionRow>& rows)
{
    QStringList result;
    for (const QBuiltInActionRow& row : rows) {
        if (!hasMaker(row))
            result << QString::fromLatin1(row.name);
    }
    return result;
}

} // namespace QBuiltInActions
