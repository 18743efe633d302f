#include "fakeserialdevice.h"

#include "interfaces/ifobjectmanager.h"

#include <type_traits>

FakeSerialDevice::FakeSerialDevice(IfTaskQueue* queue, const QString& device)
    : m_observer(queue, device)
{
#define Q_FAKE_SERIAL(Name)                                                                                  \
    m_observer.registerHandlerForAdmin<If##Name>(this, &FakeSerialDevice::handle<If##Name>);
    Q_FAKE_SERIAL(SerialGetConfig)
    Q_FAKE_SERIAL(SerialSetConfig)
    Q_FAKE_SERIAL(SerialTcpGetConfig)
    Q_FAKE_SERIAL(SerialTcpAddPort)
    Q_FAKE_SERIAL(SerialTcpSetConfig)
    Q_FAKE_SERIAL(SerialUdpGetConfig)
    Q_FAKE_SERIAL(SerialUdpAddPort)
    Q_FAKE_SERIAL(SerialUdpSetConfig)
    Q_FAKE_SERIAL(SerialVirtualFileGetConfig)
    Q_FAKE_SERIAL(SerialVirtualFileAddPort)
    Q_FAKE_SERIAL(SerialVirtualFileSetConfig)
    Q_FAKE_SERIAL(SerialVirtualDirGetConfig)
    Q_FAKE_SERIAL(SerialVirtualDirSetConfig)
    Q_FAKE_SERIAL(SerialGetFuelPosClientConfig)
    Q_FAKE_SERIAL(SerialAddFuelPosClient)
    Q_FAKE_SERIAL(SerialSetFuelPosClientConfig)
    Q_FAKE_SERIAL(SerialTeleSnifferGetList)
    Q_FAKE_SERIAL(SerialTeleSnifferGetConfig)
    Q_FAKE_SERIAL(SerialTeleSnifferSetConfig)
    Q_FAKE_SERIAL(SerialTeleSnifferAddPort)
    Q_FAKE_SERIAL(SerialTeleSnifferReboot)
    Q_FAKE_SERIAL(SerialGetPortWriteAction)
    Q_FAKE_SERIAL(SerialSetPortWriteAction)
    Q_FAKE_SERIAL(SerialGetPortReadEvent)
    Q_FAKE_SERIAL(SerialSetPortReadEvent)
#undef Q_FAKE_SERIAL
}

FakeSerialDevice::~FakeSerialDevice() { unbind(); }

bool FakeSerialDevice::bind(IfObjectManager* objects, const QString& name)
{
    return m_observer.connectEx(objects, name);
}

void FakeSerialDevice::unbind() { m_observer.disconnect(); }

void FakeSerialDevice::failCommand(const QString& name, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.insert(name, status);
}

void FakeSerialDevice::setResponse(const QString& name, const QJsonObject& response)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responses.insert(name, response);
}

void FakeSerialDevice::setSnifferAfterReboot(const QTeleSnifferConfig& config)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_afterReboot = toJson(QSerialTeleSnifferGetConfigRes { config });
}

QList<QJsonObject> FakeSerialDevice::requests(const QString& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<QJsonObject> out;
    for (const auto& r : m_requests)
        if (r.first == name)
            out << r.second;
    return out;
}

QStringList FakeSerialDevice::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList out;
    for (const auto& r : m_requests)
        out << r.first;
    return out;
}

template <class I> void FakeSerialDevice::handle(int, I* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString name = QString::fromLatin1(cmd->name());
    const QJsonObject request = toJson(cmd->req());
    m_requests.append({ name, request });
    const auto failure = m_failures.constFind(name);
    if (failure != m_failures.constEnd()) {
        cmd->setError(failure.value());
        return;
    }
    const auto response = m_responses.constFind(name);
    if (response != m_responses.constEnd() && !fromJson(response.value(), cmd->res())) {
        cmd->setError(2);
        return;
    }
    // What a later read answers after this store.
    if constexpr (std::is_same_v<I, IfSerialSetConfig>)
        m_responses.insert(QStringLiteral("SerialGetConfig"), request);
    if constexpr (std::is_same_v<I, IfSerialTcpSetConfig> || std::is_same_v<I, IfSerialTcpAddPort>)
        m_responses.insert(QStringLiteral("SerialTcpGetConfig"),
            QJsonObject { { "address", request.value("address") }, { "port", request.value("port") } });
    if constexpr (std::is_same_v<I, IfSerialSetPortWriteAction>) {
        QJsonObject get = m_responses.value(QStringLiteral("SerialGetPortWriteAction"));
        if (get.isEmpty())
            get = toJson(QSerialGetPortWriteRes());
        get.insert("portObject", request.value("portObject"));
        get.insert("data", request.value("data"));
        m_responses.insert(QStringLiteral("SerialGetPortWriteAction"), get);
    }
    if constexpr (std::is_same_v<I, IfSerialSetPortReadEvent>) {
        QJsonObject get = m_responses.value(QStringLiteral("SerialGetPortReadEvent"));
        if (get.isEmpty())
            get = toJson(QSerialGetPortReadRes());
        get.insert("portObject", request.value("portObject"));
        get.insert("pattern", request.value("pattern"));
        get.insert("maxLength", request.value("maxLength"));
        m_responses.insert(QStringLiteral("SerialGetPortReadEvent"), get);
    }
    if constexpr (std::is_same_v<I, IfSerialTeleSnifferReboot>) {
        if (!m_afterReboot.isEmpty())
            m_responses.insert(QStringLiteral("SerialTeleSnifferGetConfig"), m_afterReboot);
    }
    cmd->setResult(true);
}
