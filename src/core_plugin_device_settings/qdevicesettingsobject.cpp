#include "qdevicesettingsobject.h"

#include "app/qsettingswrites.h"
#include "general/qchannelstatemessages.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxyservice.h"
#include "interfaces/ifuserex.h"
#include "qassert.h"
#include "qbinio.h"
#include "qmsgorigin.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QVariantHash>

bool qDeviceSettingsEntryVisible(IfUnknownObject* user, const QString& device, const QString& id)
{
    if (!user)
        return false;
    IfUserEx* rights = nullptr;
    if (!user->queryInterface(IfUserEx::IID, reinterpret_cast<void**>(&rights)) || !rights)
        return false;
    const QIfPtr<IfUserEx> held = QIfPtr<IfUserEx>::adopt(rights);
    const QStringList parts = id.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() == 1)
        return rights->hasRight(device, parts.at(0), -1);
    if (parts.size() == 2)
        return rights->hasRight(device, parts.at(0), parts.at(1).toInt());
    return false;
}

bool QDeviceSettingsFilter::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfMsgFilter, IfUnknownObject>(this, iid, out))
        return false;
    addRef();
    return true;
}

bool QDeviceSettingsFilter::filter(IfUnknownObject* receiver, void*, IfMsg* message, IfMsg** out)
{
    IfDeviceSettingsChangedMsg* changed = nullptr;
    if (!message || !message->queryInterface(IfDeviceSettingsChangedMsg::IID, reinterpret_cast<void**>(&changed))
        || !changed)
        return false;
    const QIfPtr<IfDeviceSettingsChangedMsg> held = QIfPtr<IfDeviceSettingsChangedMsg>::adopt(changed);
    if (!qDeviceSettingsEntryVisible(receiver, m_deviceId, changed->data().id) || !out)
        return false;
    message->addRef();
    *out = message;
    return true;
}

QDeviceSettingsObject::QDeviceSettingsObject(IfApp* app, IfSettings* settings, const QString& deviceId)
    : m_app(app)
    , m_deviceId(deviceId)
    , m_settings(settings)
    , m_filter(new QDeviceSettingsFilter(deviceId))
{
    IfDeviceInfo* found = nullptr;
    // The spelling of these calls is the text of their warnings.
    // clang-format off
    Q_VERIFY(m_app->devices()->device(m_deviceId, &found));
    // clang-format on
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(found);
    if (device)
        device->addConfigItem(QString(), QStringLiteral("settings"), QString(), QString(), QString());
    loadSettings();

    m_proxy.reset(new QObjectProxyObserver(m_app->mainThread(), m_deviceId));
    // clang-format off
    Q_VERIFY(m_proxy->registerHandlerForAdmin(this, &QDeviceSettingsObject::setData));
    Q_VERIFY(m_proxy->registerHandler(this, &QDeviceSettingsObject::get));
    // clang-format on
    if (!device)
        return;
    const QString name = device->configItemObject(QStringLiteral("settings"));
    IfObjectProxyService* service = nullptr;
    if (m_app->objects()
        && m_app->objects()->object(name, IfObjectProxyService::IID, reinterpret_cast<void**>(&service)) && service)
        m_service = QIfPtr<IfObjectProxyService>::adopt(service);
    // clang-format off
    Q_VERIFY(m_proxy->connectEx(m_app->objects(), device->configItemObject("settings")));
    // clang-format on
}

QDeviceSettingsObject::~QDeviceSettingsObject()
{
    // The proxy loses its provider first; no handler runs after this.
    m_proxy.reset();
    m_service.reset();
    m_entries.clear();
    m_filter.reset();
    m_settings.reset();
}

bool QDeviceSettingsObject::isBound() const { return m_proxy && m_proxy->isConnected(); }

void QDeviceSettingsObject::loadSettings()
{
    if (!Q_ASSERTL(m_settings))
        return;
    const QVariantHash values = m_settings->values();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString& typeId = it.key();
        if (!Q_ASSERTL(!typeId.isEmpty()))
            continue;
        QDeviceSettingsTypeData typeData;
        QBinIoReader reader(it.value().toByteArray());
        // A corrupt value gives what could be read before the damage.
        reader.read(typeData);
        Q_ASSERTL(typeData.id == typeId);
        for (const QDeviceSettingsItem& item : qAsConst(typeData.data)) {
            if (!item.uuid.isEmpty())
                m_entries[typeId].insert(item.uuid, item);
        }
    }
}

bool QDeviceSettingsObject::saveSettings()
{
    if (!m_settings)
        return true;
    QVariantHash values;
    for (auto entry = m_entries.cbegin(); entry != m_entries.cend(); ++entry) {
        if (entry.key().isEmpty())
            continue;
        QDeviceSettingsTypeData typeData;
        typeData.id = entry.key();
        for (const QDeviceSettingsItem& item : *entry)
            if (!item.uuid.isEmpty())
                typeData.data << item;
        if (!typeData.data.isEmpty())
            values.insert(typeData.id, QBinIoWriter::toBytes(typeData));
    }
    m_settings->setValues(values);
    return m_settings->sync();
}

void QDeviceSettingsObject::get(int, IfDeviceSettingsGet* cmd)
{
    // A user sees only the entries whose change notifications would reach them.
    const bool local = qIsLocalMessage(cmd);
    for (auto entry = m_entries.cbegin(); entry != m_entries.cend(); ++entry) {
        if (!local && !qDeviceSettingsEntryVisible(cmd->user(), m_deviceId, entry.key()))
            continue;
        QDeviceSettingsTypeData typeData;
        typeData.id = entry.key();
        for (const QDeviceSettingsItem& item : *entry)
            typeData.data << item;
        cmd->res().data << typeData;
    }
    cmd->setResult(true);
}

void QDeviceSettingsObject::setData(int, IfDeviceSettingsSetData* cmd)
{
    const QString id = cmd->req().id;
    const QDeviceSettingsItem msg = cmd->req().msg;
    // An item must name a notification type of this engine; anything else could never be read back.
    if (id.isEmpty() || !isValueType(msg.uuid)) {
        cmd->setError(IfCmdBase::InvalidArgument);
        return;
    }
    // A change the file cannot keep is set back, in memory and in the group, and refused with why.
    const auto before = m_entries;
    if (!id.contains(QLatin1Char('.'))) {
        // A value for the device or a channel type replaces that value of every channel below it.
        const QString prefix = id + QLatin1Char('.');
        for (auto entry = m_entries.begin(); entry != m_entries.end();) {
            if (entry.key().startsWith(prefix)) {
                entry->remove(msg.uuid);
                if (entry->isEmpty()) {
                    entry = m_entries.erase(entry);
                    continue;
                }
            }
            ++entry;
        }
    }
    m_entries[id].insert(msg.uuid, msg);
    if (!saveSettings()) {
        m_entries = before;
        saveSettings();
        cmd->setError(IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The device settings"), m_settings.get()));
        return;
    }
    cmd->setResult(true);
    postChanged(id, msg);
}

bool QDeviceSettingsObject::isValueType(const QByteArray& uuid) const
{
    const QGuid type = qGuidFromRfc4122(uuid);
    IfIoManager* messages = m_app->ioManager();
    IfMsgBase* created = nullptr;
    if (type.isNull() || !messages || !messages->create(type, &created) || !created)
        return false;
    const QIfPtr<IfMsgBase> held = QIfPtr<IfMsgBase>::adopt(created);
    return bool(held.query<IfMsg>());
}

void QDeviceSettingsObject::postChanged(const QString& id, const QDeviceSettingsItem& item)
{
    IfIoManager* messages = m_app->ioManager();
    IfDeviceSettingsChangedMsg* created = nullptr;
    if (!messages || !messages->create(&created) || !created)
        return;
    const QIfPtr<IfDeviceSettingsChangedMsg> changed = QIfPtr<IfDeviceSettingsChangedMsg>::adopt(created);
    changed->setFilter(m_filter.get());
    changed->data().id = id;
    changed->data().msg = item;
    if (m_service && isBound())
        m_service->post(changed.get());
}
