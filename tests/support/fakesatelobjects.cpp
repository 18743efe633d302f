#include "fakesatelobjects.h"

#include "devices/qconfigiteminfo.h"
#include "interfaces/ifobjectmanager.h"

FakeSatelIntegration::FakeSatelIntegration(IfTaskQueue* queue, const QString& device)
    : m_queue(queue)
    , m_device(device)
    , m_observer(queue, device)
{
    m_observer.registerHandlerForAdmin<IfSatelGetEthmModuleList>(this, &FakeSatelIntegration::onList);
    m_observer.registerHandlerForAdmin<IfSatelSetEthmModule>(this, &FakeSatelIntegration::onSet);
    m_observer.registerHandlerForAdmin<IfSatelRemoveEthmModule>(this, &FakeSatelIntegration::onRemove);
    m_observer.registerHandlerForAdmin<IfSatelGetConnectionStates>(this, &FakeSatelIntegration::onStates);
    m_observer.registerHandlerForAdmin<IfSatelGetRecentEvents>(this, &FakeSatelIntegration::onEvents);
    m_observer.registerHandlerForAdmin<IfSatelGetTroublesList>(this, &FakeSatelIntegration::onTroubles);
}

FakeSatelIntegration::~FakeSatelIntegration()
{
    unbind();
    m_held.clear();
}

bool FakeSatelIntegration::bind(IfObjectManager* objects, const QString& name)
{
    return m_observer.connectEx(objects, name);
}

bool FakeSatelIntegration::bindModule(IfObjectManager* objects, const QString& name, const QString& address)
{
    auto observer = std::make_unique<QObjectProxyObserverT<QString>>(m_queue, QConfigItemInfo(name).device, address);
    observer->registerHandlerForAdmin<IfSatelGetEthmModuleInfo>(this, &FakeSatelIntegration::onInfo);
    observer->registerHandlerForAdmin<IfSatelSetEthmModule>(this, &FakeSatelIntegration::onModuleSet);
    if (!observer->connectEx(objects, name))
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_moduleObservers.push_back(std::move(observer));
    return true;
}

void FakeSatelIntegration::unbind()
{
    m_observer.disconnect();
    for (auto& observer : m_moduleObservers)
        observer->disconnect();
}

void FakeSatelIntegration::setModules(const QList<QSatelEthmModule>& modules)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_modules = modules;
}

QList<QSatelEthmModule> FakeSatelIntegration::modules() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_modules;
}

void FakeSatelIntegration::setState(const QString& address, const QString& text, int status)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_states.insert(address, QSatelConnectionState { address, text, status });
}

void FakeSatelIntegration::setEvents(const QString& address, const QList<QSatelEvent>& events)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_events.insert(address, events);
}

void FakeSatelIntegration::setTroubles(const QString& address, const QStringList& troubles)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_troubles.insert(address, troubles);
}

void FakeSatelIntegration::setIntegraName(const QString& address, const QString& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_integraNames.insert(address, name);
}

void FakeSatelIntegration::overrideStates(const QList<QSatelConnectionState>& states)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_overrideStates = true;
    m_statesOverride = states;
}

void FakeSatelIntegration::failCommand(const QString& name, int status)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_failures.insert(name, status);
}

void FakeSatelIntegration::clearFailures()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_failures.clear();
}

void FakeSatelIntegration::holdCommand(const QString& name, bool hold)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (hold)
        m_holds.insert(name);
    else
        m_holds.remove(name);
}

int FakeSatelIntegration::answerHeld(int count)
{
    std::vector<std::function<void()>> held;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const size_t n = count < 0 ? m_held.size() : qMin(size_t(count), m_held.size());
        held.assign(m_held.begin(), m_held.begin() + n);
        m_held.erase(m_held.begin(), m_held.begin() + n);
    }
    for (auto& answer : held)
        answer();
    return int(held.size());
}

int FakeSatelIntegration::heldCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return int(m_held.size());
}

QStringList FakeSatelIntegration::received() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_received;
}

QStringList FakeSatelIntegration::receivedRepeated() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_repeated;
}

QStringList FakeSatelIntegration::askedAddresses() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_asked;
}

void FakeSatelIntegration::clearReceived()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_received.clear();
    m_repeated.clear();
    m_asked.clear();
}

// Under the lock: records the command, fails it as planned or keeps its answer for later. True:
// answer now.
bool FakeSatelIntegration::begin(IfCmd* cmd, std::function<void()> answer)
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
        QIfPtr<IfCmd> kept(cmd);
        m_held.push_back([kept, answer] {
            (void)kept;
            answer();
        });
        return false;
    }
    return true;
}

void FakeSatelIntegration::store(const QSatelEthmModule& module)
{
    for (QSatelEthmModule& m : m_modules)
        if (m.address == module.address) {
            m = module;
            return;
        }
    m_modules.append(module);
}

void FakeSatelIntegration::onList(int, IfSatelGetEthmModuleList* cmd)
{
    QIfPtr<IfSatelGetEthmModuleList> c(cmd);
    const auto answer = [this, c] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        c->res().modules = m_modules;
        c->setResult(true);
    };
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (begin(cmd, answer))
        answer();
}

void FakeSatelIntegration::onSet(int, IfSatelSetEthmModule* cmd)
{
    QIfPtr<IfSatelSetEthmModule> c(cmd);
    const auto answer = [this, c] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        store(c->req().configuration);
        c->setResult(true);
    };
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (begin(cmd, answer))
        answer();
}

void FakeSatelIntegration::onRemove(int, IfSatelRemoveEthmModule* cmd)
{
    QIfPtr<IfSatelRemoveEthmModule> c(cmd);
    const auto answer = [this, c] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (int i = m_modules.size() - 1; i >= 0; --i)
            if (m_modules.at(i).address == c->req().address)
                m_modules.removeAt(i);
        c->setResult(true);
    };
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (begin(cmd, answer))
        answer();
}

void FakeSatelIntegration::onStates(int, IfSatelGetConnectionStates* cmd)
{
    QIfPtr<IfSatelGetConnectionStates> c(cmd);
    const auto answer = [this, c] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_overrideStates) {
            c->res().states = m_statesOverride;
        } else {
            for (const QSatelEthmModule& m : qAsConst(m_modules))
                c->res().states.append(
                    m_states.value(m.address, QSatelConnectionState { m.address, QStringLiteral("Unknown"), 1 }));
        }
        c->setResult(true);
    };
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (begin(cmd, answer))
        answer();
}

void FakeSatelIntegration::onEvents(int, IfSatelGetRecentEvents* cmd)
{
    QIfPtr<IfSatelGetRecentEvents> c(cmd);
    const auto answer = [this, c] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        c->res().events = m_events.value(c->req().address);
        c->setResult(true);
    };
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_asked.append(cmd->req().address);
    if (begin(cmd, answer))
        answer();
}

void FakeSatelIntegration::onTroubles(int, IfSatelGetTroublesList* cmd)
{
    QIfPtr<IfSatelGetTroublesList> c(cmd);
    const auto answer = [this, c] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        c->res().troubles = m_troubles.value(c->req().address);
        c->setResult(true);
    };
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_asked.append(cmd->req().address);
    if (begin(cmd, answer))
        answer();
}

void FakeSatelIntegration::onInfo(QString address, IfSatelGetEthmModuleInfo* cmd)
{
    QIfPtr<IfSatelGetEthmModuleInfo> c(cmd);
    const auto answer = [this, c, address] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        QSatelGetEthmModuleInfoRes& res = c->res();
        for (const QSatelEthmModule& m : qAsConst(m_modules))
            if (m.address == address)
                res.configuration = m;
        const QSatelConnectionState state = m_states.value(address);
        res.state = state.state;
        res.status = state.status;
        res.events = m_events.value(address);
        res.troubles = m_troubles.value(address);
        res.integraName = m_integraNames.value(address);
        c->setResult(true);
    };
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (begin(cmd, answer))
        answer();
}

void FakeSatelIntegration::onModuleSet(QString, IfSatelSetEthmModule* cmd)
{
    onSet(0, cmd);
}
