#include "qscriptcore.h"

#include "interfaces/apploginterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"

#include "platform/scriptcore/qscriptengineprime.h"
#include "platform/scriptcore/qscriptrun.h"

#include <QtScript/QScriptEngine>

#include <memory>

namespace {

const QString Group = QStringLiteral("ScriptCore");
const QString ScriptsKey = QStringLiteral("scripts");
const QString GlobalName = QStringLiteral("global");

// What a script sees as "gui".
class ScriptGui : public QObject
{
    Q_OBJECT

public:
    ScriptGui(HuxInterface* hux, QObject* parent)
        : QObject(parent)
        , m_hux(hux)
    {
    }

public slots:
    void showLayout(const QString& window, const QString& layout)
    {
        WindowManagerInterface* windows = m_hux ? m_hux->windows() : nullptr;
        WindowStateInterface* state = windows ? windows->windowState(window) : nullptr;
        if (state)
            state->setView(layout);
    }
    QString currentVideoChannel()
    {
        CurrentItemInterface* current = m_hux ? m_hux->current() : nullptr;
        return current ? current->videoChannel() : QString();
    }
    void log(const QString& text)
    {
        if (m_hux && m_hux->log())
            m_hux->log()->write(text, QStringLiteral("Script"));
    }

private:
    HuxInterface* m_hux;
};

// What a script sees as "core": the engine's side is reached through the same GUI log.
class ScriptCoreObject : public QObject
{
    Q_OBJECT

public:
    ScriptCoreObject(HuxInterface* hux, QObject* parent)
        : QObject(parent)
        , m_hux(hux)
    {
    }

public slots:
    void log(const QString& text)
    {
        if (m_hux && m_hux->log())
            m_hux->log()->write(text, QStringLiteral("ScriptCore"));
    }

private:
    HuxInterface* m_hux;
};

} // namespace

QScriptCore::QScriptCore(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("ScriptCore"));
    primeScriptEngines();
}

QScriptCore::~QScriptCore() { delete m_global; }

bool QScriptCore::initialize(const QString& pluginFolder, HuxInterface* hux)
{
    Q_UNUSED(pluginFolder);
    m_hux = hux;
    ConnectionManagerInterface* connection = hux ? hux->connection() : nullptr;
    if (auto* object = dynamic_cast<QObject*>(connection))
        connect(object, SIGNAL(connectionStateChanged(bool)), this, SLOT(onConnectionStateChanged(bool)));
    // Before the first connection there is no settings group to read.
    if (!connection || connection->isConnected())
        load();
    return true;
}

void QScriptCore::exit()
{
    flush();
    delete m_global;
    m_global = nullptr;
}

QStringList QScriptCore::scriptList() { return m_scripts.keys(); }

void QScriptCore::setScript(const QString& name, const QString& text)
{
    m_scripts[name].text = text;
    changed();
}

bool QScriptCore::deleteScript(const QString& name)
{
    if (!m_scripts.remove(name))
        return false;
    changed();
    return true;
}

QString QScriptCore::script(const QString& name) { return m_scripts.value(name).text; }

void QScriptCore::setScriptIcon(const QString& name, const QString& icon)
{
    m_scripts[name].icon = icon;
    changed();
}

QString QScriptCore::scriptIcon(const QString& name) { return m_scripts.value(name).icon; }

void QScriptCore::runScript(const QString& name)
{
    if (!m_scripts.contains(name) || m_closing)
        return;
    QScriptEngine engine;
    prepareEngine(&engine);
    evaluate(&engine, name);
}

bool QScriptCore::evaluate(QScriptEngine* engine, const QString& name)
{
    // Events run during the evaluation, which may change or delete the stored script: a copy runs.
    const QString text = script(name);
    engine->evaluate(text, name, 1);
    // Only the program's closing aborts a run here.
    if (m_closing) {
        if (m_hux && m_hux->log())
            m_hux->log()->write(QStringLiteral("Script aborted: the program is closing"), name);
        return false;
    }
    logError(engine, name);
    return true;
}

bool QScriptCore::startGlobal()
{
    // Events run while the script starts: a second start meanwhile would make a second engine.
    if (m_global || m_globalStarting || m_closing)
        return false;
    auto engine = std::make_unique<QScriptEngine>();
    prepareEngine(engine.get());
    m_globalStarting = true;
    const bool ran = evaluate(engine.get(), GlobalName);
    m_globalStarting = false;
    if (!ran || engine->hasUncaughtException())
        return false;
    m_global = engine.release();
    emit globalScriptStarted(true);
    return true;
}

bool QScriptCore::stopGlobal()
{
    if (!m_global)
        return false;
    m_global->abortEvaluation();
    delete m_global;
    m_global = nullptr;
    emit globalScriptStarted(false);
    return true;
}

void QScriptCore::applicationClosing()
{
    m_closing = true;
    for (const QPointer<QScriptEngine>& engine : qAsConst(m_engines)) {
        if (engine)
            engine->abortEvaluation();
    }
}

bool QScriptCore::isGlobalStarted() { return m_global != nullptr; }

void QScriptCore::prepareEngine(QScriptEngine* engine)
{
    if (!engine)
        return;
    prepareScriptRun(engine);
    m_engines.removeAll(QPointer<QScriptEngine>());
    m_engines.append(engine);
    // The engine owns neither object: they go with the engine's own QObject children.
    auto* gui = new ScriptGui(m_hux, engine);
    gui->setObjectName(QStringLiteral("gui"));
    auto* core = new ScriptCoreObject(m_hux, engine);
    core->setObjectName(QStringLiteral("core"));
    engine->globalObject().setProperty(QStringLiteral("gui"), engine->newQObject(gui));
    engine->globalObject().setProperty(QStringLiteral("core"), engine->newQObject(core));
}

void QScriptCore::onConnectionStateChanged(bool connected)
{
    if (!connected)
        return;
    // The new connection's own scripts replace those in memory; a write still pending would put
    // the old ones into its group.
    m_storeScheduled = false;
    load();
    emit scriptListChanged();
}

void QScriptCore::load()
{
    SettingsManagerInterface* settings = m_hux ? m_hux->settings() : nullptr;
    if (!settings)
        return;
    std::unique_ptr<GlobalSettingsInterface> group(settings->globalSettings(Group));
    if (!group)
        return;
    const QVariant value = group->value(ScriptsKey);
    // Nothing stored yet (or not readable now): the scripts in memory stay.
    if (!value.isValid())
        return;
    const QVariantMap stored = value.toMap();
    m_scripts.clear();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        const QVariantList pair = it.value().toList();
        m_scripts.insert(it.key(), Entry { pair.value(0).toString(), pair.value(1).toString() });
    }
}

void QScriptCore::changed()
{
    if (!m_storeScheduled) {
        m_storeScheduled = true;
        QMetaObject::invokeMethod(this, "flush", Qt::QueuedConnection);
    }
    emit scriptListChanged();
}

void QScriptCore::flush()
{
    if (!m_storeScheduled)
        return;
    m_storeScheduled = false;
    store();
}

void QScriptCore::store()
{
    SettingsManagerInterface* settings = m_hux ? m_hux->settings() : nullptr;
    if (!settings)
        return;
    std::unique_ptr<GlobalSettingsInterface> group(settings->globalSettings(Group));
    // A new group object takes writes only once it counts as read (the map in memory is what it
    // will hold).
    if (group)
        group->setValid();
    if (!group || !group->lockForWrite()) {
        if (m_hux->log())
            m_hux->log()->error(QStringLiteral("Unable to store scripts"), Group);
        return;
    }
    QVariantMap map;
    for (auto it = m_scripts.constBegin(); it != m_scripts.constEnd(); ++it)
        map.insert(it.key(), QVariantList { it->text, it->icon });
    group->setValue(ScriptsKey, map);
    group->commit();
}

void QScriptCore::logError(QScriptEngine* engine, const QString& name)
{
    if (!engine->hasUncaughtException() || !m_hux || !m_hux->log())
        return;
    m_hux->log()->error(QStringLiteral("%1 in line: %2")
                            .arg(engine->uncaughtException().toString())
                            .arg(engine->uncaughtExceptionLineNumber()),
        name);
}

#include "qscriptcore.moc"
