#include "fakenetworkadaptersobject.h"

#include "interfaces/ifobjectmanager.h"

FakeNetworkAdaptersObject::FakeNetworkAdaptersObject(IfTaskQueue* queue, const QString& device)
    : m_clock(QDate(2024, 1, 1), QTime(12, 0, 0))
    , m_observer(queue, device)
{
    using F = FakeNetworkAdaptersObject;
    m_observer.registerHandlerForAdmin<IfNetworkGetConfiguration>(this, &F::onGetConfiguration);
    m_observer.registerHandlerForAdmin<IfNetworkSetConfiguration>(this, &F::onSetConfiguration);
    m_observer.registerHandlerForAdmin<IfNetworkSetDNS>(this, &F::onSetDns);
    m_observer.registerHandlerForAdmin<IfNetworkGetDate>(this, &F::onGetDate);
    m_observer.registerHandlerForAdmin<IfNetworkGetTime>(this, &F::onGetTime);
    m_observer.registerHandlerForAdmin<IfNetworkSetDate>(this, &F::onSetDate);
    m_observer.registerHandlerForAdmin<IfNetworkSetTime>(this, &F::onSetTime);
    m_observer.registerHandlerForAdmin<IfNetworkGetNTPServers>(this, &F::onGetNtp);
    m_observer.registerHandlerForAdmin<IfNetworkSetNTPServers>(this, &F::onSetNtp);
}

FakeNetworkAdaptersObject::~FakeNetworkAdaptersObject() { unbind(); }

bool FakeNetworkAdaptersObject::bind(IfObjectManager* objects, const QString& name)
{
    return m_observer.connectEx(objects, name);
}

void FakeNetworkAdaptersObject::unbind() { m_observer.disconnect(); }

void FakeNetworkAdaptersObject::setClock(const QDateTime& clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = clock;
}

QDateTime FakeNetworkAdaptersObject::clock() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clock;
}

void FakeNetworkAdaptersObject::setAdapters(const QList<QNetworkAdapter>& adapters)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_adapters = adapters;
}

QList<QNetworkAdapter> FakeNetworkAdaptersObject::adapters() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_adapters;
}

void FakeNetworkAdaptersObject::setStates(const QString& state1, const QString& state2)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state1 = state1;
    m_state2 = state2;
}

QString FakeNetworkAdaptersObject::ntpServers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ntp;
}

void FakeNetworkAdaptersObject::failCommand(const QString& name, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.insert(name, status);
}

void FakeNetworkAdaptersObject::answerDate(const QNetworkDate& date)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fixedDate = true;
    m_date = date;
}

void FakeNetworkAdaptersObject::answerTime(const QNetworkTime& time)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fixedTime = true;
    m_time = time;
}

QStringList FakeNetworkAdaptersObject::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

QList<QNetworkDate> FakeNetworkAdaptersObject::setDates() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_setDates;
}

QList<QNetworkTime> FakeNetworkAdaptersObject::setTimes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_setTimes;
}

// Under the lock: records the command and answers a planned failure. False: already completed.
bool FakeNetworkAdaptersObject::begin(IfCmd* cmd)
{
    const QString name = QString::fromLatin1(cmd->name());
    m_received.append(name);
    const auto failure = m_failures.constFind(name);
    if (failure == m_failures.constEnd())
        return true;
    cmd->setError(failure.value());
    return false;
}

void FakeNetworkAdaptersObject::onGetConfiguration(int, IfNetworkGetConfiguration* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().AdaptersList = m_adapters;
    cmd->res().state1 = m_state1;
    cmd->res().state2 = m_state2;
    cmd->setResult(true);
}

void FakeNetworkAdaptersObject::onSetConfiguration(int, IfNetworkSetConfiguration* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    const QNetworkAdapter& given = cmd->req().configuration;
    for (QNetworkAdapter& adapter : m_adapters) {
        if (adapter.name == given.name) {
            adapter = given;
            cmd->setResult(true);
            return;
        }
    }
    cmd->setError(5); // no adapter of that name
}

void FakeNetworkAdaptersObject::onSetDns(int, IfNetworkSetDNS* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    const QNetworkAdapter& given = cmd->req().configuration;
    for (QNetworkAdapter& adapter : m_adapters) {
        if (adapter.name == given.name) {
            adapter.dns1 = given.dns1;
            adapter.dns2 = given.dns2;
            adapter.dhcpdns = given.dhcpdns;
            cmd->res().responseText = QStringLiteral("DNS of %1 set (%2)").arg(given.name, cmd->req().field);
            cmd->setResult(true);
            return;
        }
    }
    cmd->setError(5);
}

void FakeNetworkAdaptersObject::onGetDate(int, IfNetworkGetDate* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    if (m_fixedDate) {
        cmd->res().date = m_date;
    } else {
        const QDate d = m_clock.date();
        cmd->res().date.dd = d.day();
        cmd->res().date.mm = d.month();
        cmd->res().date.yy = d.year();
    }
    cmd->setResult(true);
}

void FakeNetworkAdaptersObject::onGetTime(int, IfNetworkGetTime* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    if (m_fixedTime) {
        cmd->res().time = m_time;
    } else {
        const QTime t = m_clock.time();
        cmd->res().time.hh = t.hour();
        cmd->res().time.mm = t.minute();
        cmd->res().time.ss = t.second();
    }
    cmd->setResult(true);
}

void FakeNetworkAdaptersObject::onSetDate(int, IfNetworkSetDate* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    const QNetworkDate& d = cmd->req().date;
    m_setDates.append(d);
    const QDate date(d.yy, d.mm, d.dd);
    if (!date.isValid()) {
        cmd->setError(5);
        return;
    }
    m_clock.setDate(date);
    cmd->setResult(true);
}

void FakeNetworkAdaptersObject::onSetTime(int, IfNetworkSetTime* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    const QNetworkTime& t = cmd->req().time;
    m_setTimes.append(t);
    const QTime time(t.hh, t.mm, t.ss);
    if (!time.isValid()) {
        cmd->setError(5);
        return;
    }
    m_clock.setTime(time);
    cmd->setResult(true);
}

void FakeNetworkAdaptersObject::onGetNtp(int, IfNetworkGetNTPServers* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().servers = m_ntp;
    cmd->setResult(true);
}

void FakeNetworkAdaptersObject::onSetNtp(int, IfNetworkSetNTPServers* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    m_ntp = cmd->req().servers;
    cmd->setResult(true);
}
