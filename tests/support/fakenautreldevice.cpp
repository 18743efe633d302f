#include "fakenautreldevice.h"

#include "devices/qconfigiteminfo.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"

#include <QtXml/QDomDocument>

FakeNautrelDevice::FakeNautrelDevice(IfApp* app, IfTaskQueue* queue, const QString& device)
    : m_app(app)
    , m_name(QConfigItemInfo(QStringLiteral("object.nautrel.nmea"), device).name())
    , m_observer(queue, device)
{
    m_observer.registerHandler<IfNautrelNavigationGetConfig>(this, &FakeNautrelDevice::onGet);
    m_observer.registerHandlerForAdmin<IfNautrelNavigationSetConfig>(this, &FakeNautrelDevice::onSet);
}

FakeNautrelDevice::~FakeNautrelDevice() { unbind(); }

bool FakeNautrelDevice::bind()
{
    IfObjectManager* objects = m_app->objects();
    if (!m_observer.connectEx(objects, m_name))
        return false;
    IfObjectProxyService* service = nullptr;
    if (objects->object(m_name, &service) && service) {
        if (m_service)
            m_service->release();
        m_service = service;
    }
    return true;
}

void FakeNautrelDevice::unbind()
{
    m_observer.disconnect();
    if (m_service) {
        m_service->release();
        m_service = nullptr;
    }
}

bool FakeNautrelDevice::post(const QNautrelNavigationData& data)
{
    IfNautrelNavigationNotify* notify = nullptr;
    if (!m_service || !m_app->ioManager()->create(&notify) || !notify)
        return false;
    notify->data() = data;
    const bool posted = m_service->post(notify);
    notify->release();
    return posted;
}

void FakeNautrelDevice::failCommand(const QString& name, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.insert(name, status);
}

QStringList FakeNautrelDevice::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

bool FakeNautrelDevice::begin(IfCmd* cmd)
{
    const QString name = QString::fromLatin1(cmd->name());
    m_received.append(name);
    const auto failure = m_failures.constFind(name);
    if (failure == m_failures.constEnd())
        return true;
    cmd->setError(failure.value());
    return false;
}

// The item list of the XML combo box: one item per port, its "object" the port's object name.
QString FakeNautrelDevice::portList() const
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    document.appendChild(root);
    for (const auto& port : ports) {
        QDomElement item = document.createElement(QStringLiteral("item"));
        item.setAttribute(QStringLiteral("object"), port.first);
        item.setAttribute(QStringLiteral("text"), port.second);
        root.appendChild(item);
    }
    return document.toString(-1);
}

void FakeNautrelDevice::onGet(int, IfNautrelNavigationGetConfig* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    cmd->res().serialPort = serialPort;
    cmd->res().availablePorts = portList();
    cmd->setResult(true);
}

void FakeNautrelDevice::onSet(int, IfNautrelNavigationSetConfig* cmd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!begin(cmd))
        return;
    sets.append(cmd->req());
    serialPort = cmd->req().serialPort;
    cmd->res().serialPort = serialPort;
    cmd->res().availablePorts = portList();
    cmd->setResult(true);
}
