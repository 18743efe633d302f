#include "fakepolonobjects.h"

#include "devices/qconfigiteminfo.h"
#include "interfaces/ifobjectmanager.h"

FakePolonIntegration::FakePolonIntegration(IfTaskQueue* queue)
    : m_queue(queue)
    , m_observer(queue)
{
    m_observer.registerHandlerForAdmin<IfPolonGetModules>(this, &FakePolonIntegration::onGetModules);
    m_observer.registerHandlerForAdmin<IfPolonSetModules>(this, &FakePolonIntegration::onSetModules);
    m_observer.registerHandlerForAdmin<IfPolonGetConnectionStates>(this, &FakePolonIntegration::onStates);
}

FakePolonIntegration::~FakePolonIntegration()
{
    unbind();
    m_held.clear();
}

bool FakePolonIntegration::bind(IfObjectManager* objects, const QString& name)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_objects = objects;
    }
    if (!m_observer.connectEx(objects, name))
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const QString& key : m_modules.modules4000.keys() + m_modules.modules6000.keys())
        bindPanel(key);
    return true;
}

void FakePolonIntegration::unbind()
{
    m_observer.disconnect();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto& observer : m_panelObservers)
        observer.second->disconnect();
}

// Under the lock.
bool FakePolonIntegration::bindPanel(const QString& key)
{
    if (!m_objects || m_panelObservers.count(key))
        return true;
    auto observer = std::make_unique<QObjectProxyObserverT<QString>>(m_queue, key, key);
    observer->registerHandlerForAdmin<IfPolonGetConfiguration>(this, &FakePolonIntegration::onGetConfiguration);
    observer->registerHandlerForAdmin<IfPolonSetConfiguration>(this, &FakePolonIntegration::onSetConfiguration);
    observer->registerHandlerForAdmin<IfPolonGetConnectionState>(this, &FakePolonIntegration::onState);
    observer->registerHandlerForAdmin<IfPolonSetControlPanelState>(this, &FakePolonIntegration::onControl);
    const QString device = m_panelDevice ? m_panelDevice(key) : key;
    if (!observer->connectEx(m_objects, QConfigItemInfo(QStringLiteral("object.polonModule"), device).name()))
        return false;
    m_panelObservers[key] = std::move(observer);
    return true;
}

void FakePolonIntegration::setModules(
    const QMap<QString, QPolonModule4000>& modules4000, const QMap<QString, QPolonModule6000>& modules6000)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_modules.modules4000 = modules4000;
    m_modules.modules6000 = modules6000;
    for (const QString& key : m_modules.modules4000.keys() + m_modules.modules6000.keys())
        bindPanel(key);
}

void FakePolonIntegration::setKeyPattern(const QString& pattern)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_keyPattern = pattern;
}

void FakePolonIntegration::setPanelDevice(std::function<QString(const QString&)> device)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_panelDevice = std::move(device);
}

QPolonGetModulesRes FakePolonIntegration::modules() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_modules;
}

void FakePolonIntegration::setStates(const QMap<qint32, bool>& states4000, const QMap<QString, bool>& states6000)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_states.states4000 = states4000;
    m_states.states6000 = states6000;
}

void FakePolonIntegration::setPanel(const QString& key, const Panel& panel)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_panels.insert(key, panel);
}

FakePolonIntegration::Panel FakePolonIntegration::panel(const QString& key) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_panels.value(key);
}

QList<QPolonSetControlPanelStateReq> FakePolonIntegration::controls(const QString& key) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_controls.value(key);
}

void FakePolonIntegration::failCommand(const QString& name, int status)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_failures.insert(name, status);
}

void FakePolonIntegration::clearFailures()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_failures.clear();
}

void FakePolonIntegration::holdCommand(const QString& name, bool hold)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (hold)
        m_holds.insert(name);
    else
        m_holds.remove(name);
}

int FakePolonIntegration::failHeld(int status)
{
    std::vector<std::pair<QIfPtr<IfCmd>, std::function<void()>>> held;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        held.swap(m_held);
    }
    for (auto& entry : held)
        entry.first->setError(status);
    return int(held.size());
}

int FakePolonIntegration::answerHeld(int count)
{
    std::vector<std::pair<QIfPtr<IfCmd>, std::function<void()>>> held;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const size_t n = count < 0 ? m_held.size() : qMin(size_t(count), m_held.size());
        held.assign(m_held.begin(), m_held.begin() + n);
        m_held.erase(m_held.begin(), m_held.begin() + n);
    }
    for (auto& entry : held)
        entry.second();
    return int(held.size());
}

int FakePolonIntegration::heldCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return int(m_held.size());
}

QStringList FakePolonIntegration::received() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_received;
}

QStringList FakePolonIntegration::receivedRepeated() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_repeated;
}

void FakePolonIntegration::clearReceived()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_received.clear();
    m_repeated.clear();
}

bool FakePolonIntegration::begin(IfCmd* cmd, std::function<void()> answer)
{
    const QString name = QString::fromLatin1(cmd->name());
    m_received.append(name);
    if (cmd->isRepeated())
        m_repeated.append(name);
    const auto failure = m_failures.constFind(name);
    if (failure != m_failures.constEnd()) {
        cmd->setError(failure.value());
        return false;
    }
    if (m_holds.contains(name)) {
        m_held.emplace_back(QIfPtr<IfCmd>(cmd), std::move(answer));
        return false;
    }
    return true;
}

#define POLON_ANSWER(Type, body)                                                                             \
    QIfPtr<Type> c(cmd);                                                                                     \
    const auto answer = [=] {                                                                                \
        std::lock_guard<std::recursive_mutex> lock(m_mutex);                                                 \
        body;                                                                                                \
        c->setResult(true);                                                                                  \
    };                                                                                                       \
    std::lock_guard<std::recursive_mutex> lock(m_mutex);                                                     \
    if (begin(cmd, answer))                                                                                  \
        answer();

void FakePolonIntegration::onGetModules(int, IfPolonGetModules* cmd)
{
    POLON_ANSWER(IfPolonGetModules, c->res() = m_modules)
}

void FakePolonIntegration::onSetModules(int, IfPolonSetModules* cmd)
{
    POLON_ANSWER(IfPolonSetModules, {
        QPolonGetModulesRes next;
        const QPolonGetModulesRes previous = m_modules;
        // The same panel again keeps its key: by serial port, or by address and port.
        for (const QPolonModule4000& m : c->req().modules4000) {
            QString key;
            for (auto it = previous.modules4000.cbegin(); it != previous.modules4000.cend(); ++it)
                if (it.value().serialPort == m.serialPort && !next.modules4000.contains(it.key()))
                    key = it.key();
            if (key.isEmpty())
                key = m_keyPattern.arg(m_nextKey++);
            next.modules4000.insert(key, m);
        }
        for (const QPolonModule6000& m : c->req().modules6000) {
            QString key;
            for (auto it = previous.modules6000.cbegin(); it != previous.modules6000.cend(); ++it)
                if (it.value().address == m.address && it.value().port == m.port && !next.modules6000.contains(it.key()))
                    key = it.key();
            if (key.isEmpty())
                key = m_keyPattern.arg(m_nextKey++);
            next.modules6000.insert(key, m);
        }
        m_modules = next;
        for (const QString& key : m_modules.modules4000.keys() + m_modules.modules6000.keys())
            bindPanel(key);
    })
}

void FakePolonIntegration::onStates(int, IfPolonGetConnectionStates* cmd)
{
    POLON_ANSWER(IfPolonGetConnectionStates, c->res() = m_states)
}

void FakePolonIntegration::onGetConfiguration(QString key, IfPolonGetConfiguration* cmd)
{
    POLON_ANSWER(IfPolonGetConfiguration, {
        c->res().configuration = m_panels.value(key).configuration;
        c->res().name = m_panels.value(key).name;
    })
}

void FakePolonIntegration::onSetConfiguration(QString key, IfPolonSetConfiguration* cmd)
{
    POLON_ANSWER(IfPolonSetConfiguration, {
        Panel& p = m_panels[key];
        p.configuration = c->req().configuration;
        p.name = c->req().name;
    })
}

void FakePolonIntegration::onState(QString key, IfPolonGetConnectionState* cmd)
{
    POLON_ANSWER(IfPolonGetConnectionState, c->res().state = m_panels.value(key).connected)
}

void FakePolonIntegration::onControl(QString key, IfPolonSetControlPanelState* cmd)
{
    POLON_ANSWER(IfPolonSetControlPanelState, m_controls[key].append(c->req()))
}
