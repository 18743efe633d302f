#include "qkolsbackupscheduleraction.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdvrcontroller.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifschedulerevent.h"
#include "interfaces/ifscheduleritemfactory.h"
#include "interfaces/ifschedulertask.h"
#include "interfaces/ifsettings.h"
#include "qassert.h"
#include "devices/qconfigiteminfo.h"
#include "app/qcoresettings.h"
#include "app/qsettingswrites.h"
#include "texts/qeventparams.h"
#include "qmsgorigin.h"
#include "auth/qpasswordscramble.h"
#include "scheduler/qscheduleractionfactory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFile>

namespace {

const char* const Context = "QKolsBackupSchedulerAction";
const QString Prefix = QStringLiteral("config.");
std::function<qint64()> g_clock;

qint64 nowMs() { return g_clock ? g_clock() : QDateTime::currentMSecsSinceEpoch(); }

template <class I> bool queryCommand(IfCmdBase* cmd, QIfPtr<I>* out)
{
    I* typed = nullptr;
    if (!cmd->queryInterface(I::IID, reinterpret_cast<void**>(&typed)) || !typed)
        return false;
    *out = QIfPtr<I>::adopt(typed);
    return true;
}

QString scrambled(const QString& password) { return QString::fromLatin1(scramblePassword(password).toBase64()); }

// A value written before passwords were scrambled is read as it is.
QString unscrambled(const QString& stored)
{
    if (stored.isEmpty())
        return QString();
    const QByteArray bytes = QByteArray::fromBase64(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (bytes.isEmpty())
        return stored;
    const QString plain = unscramblePassword(bytes);
    if (!plain.isEmpty() || bytes == scramblePassword(QString()))
        return plain;
    return stored;
}

void writeTime(IfSettings* s, const QString& key, const QKolsBackupActionTime& t)
{
    s->setValue(key + QStringLiteral(".hour"), t.hour);
    s->setValue(key + QStringLiteral(".min"), t.min);
    s->setValue(key + QStringLiteral(".sec"), t.sec);
    s->setValue(key + QStringLiteral(".daysAgo"), t.daysAgo);
}

QKolsBackupActionTime readTime(IfSettings* s, const QString& key)
{
    QKolsBackupActionTime t;
    t.hour = s->value(key + QStringLiteral(".hour"), 0).toInt();
    t.min = s->value(key + QStringLiteral(".min"), 0).toInt();
    t.sec = s->value(key + QStringLiteral(".sec"), 0).toInt();
    t.daysAgo = s->value(key + QStringLiteral(".daysAgo"), 0).toInt();
    return t;
}

bool isZero(const QKolsBackupActionTime& t) { return !t.hour && !t.min && !t.sec && !t.daysAgo; }

} // namespace

void QKolsBackupSchedulerAction::setClockForTests(std::function<qint64()> clock) { g_clock = std::move(clock); }

QString QKolsBackupSchedulerAction::safePathValue(const QString& value)
{
    if (value == QLatin1String(".") || value == QLatin1String(".."))
        return QString(value.size(), QLatin1Char('_'));
    QString out = value;
    out.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return out;
}

void QKolsBackupSchedulerAction::writeConfig(IfSettings* s, const QKolsBackupActionConfig& config)
{
    if (!s)
        return;
    const QKolsBackupTaskData& d = config.data;
    const QString data = Prefix + QStringLiteral("data.");
    s->setValue(Prefix + QStringLiteral("type"), config.type);
    s->setValue(data + QStringLiteral("taskId"), d.taskId);
    s->setValue(data + QStringLiteral("taskName"), d.taskName);
    s->setValue(data + QStringLiteral("serverId"), d.serverId);
    s->setValue(data + QStringLiteral("connection.address"), d.connection.address);
    s->setValue(data + QStringLiteral("connection.port"), d.connection.port);
    s->setValue(data + QStringLiteral("connection.login"), d.connection.login);
    s->setValue(data + QStringLiteral("connection.password"), scrambled(d.connection.password));
    s->setValue(data + QStringLiteral("time1"), d.time1);
    s->setValue(data + QStringLiteral("time2"), d.time2);
    writeTime(s, data + QStringLiteral("pastTime1"), d.pastTime1);
    writeTime(s, data + QStringLiteral("pastTime2"), d.pastTime2);
    s->setValue(data + QStringLiteral("pastHours"), d.pastHours);
    s->setValue(data + QStringLiteral("olderThanDays"), d.olderThanDays);
    // A shorter list leaves no stale items behind.
    for (int i = d.channels.size(); s->value(data + QStringLiteral("channels.item%1").arg(i)).isValid(); ++i)
        s->remove(data + QStringLiteral("channels.item%1").arg(i));
    s->setValue(data + QStringLiteral("channels.count"), d.channels.size());
    for (int i = 0; i < d.channels.size(); ++i)
        s->setValue(data + QStringLiteral("channels.item%1").arg(i), d.channels[i]);
    s->setValue(data + QStringLiteral("destinationPath"), d.destinationPath);
    s->setValue(data + QStringLiteral("type"), d.type);
    s->setValue(data + QStringLiteral("options"), d.options);
    s->setValue(data + QStringLiteral("player"), d.player);
}

QKolsBackupActionConfig QKolsBackupSchedulerAction::readConfig(IfSettings* s)
{
    QKolsBackupActionConfig config;
    if (!s)
        return config;
    QKolsBackupTaskData& d = config.data;
    const QString data = Prefix + QStringLiteral("data.");
    config.type = s->value(Prefix + QStringLiteral("type"), 0).toInt();
    d.taskId = s->value(data + QStringLiteral("taskId")).toString();
    d.taskName = s->value(data + QStringLiteral("taskName")).toString();
    d.serverId = s->value(data + QStringLiteral("serverId")).toString();
    d.connection.address = s->value(data + QStringLiteral("connection.address")).toString();
    d.connection.port = s->value(data + QStringLiteral("connection.port"), 0).toInt();
    d.connection.login = s->value(data + QStringLiteral("connection.login")).toString();
    d.connection.password = unscrambled(s->value(data + QStringLiteral("connection.password")).toString());
    d.time1 = s->value(data + QStringLiteral("time1"), 0).toLongLong();
    d.time2 = s->value(data + QStringLiteral("time2"), 0).toLongLong();
    d.pastTime1 = readTime(s, data + QStringLiteral("pastTime1"));
    d.pastTime2 = readTime(s, data + QStringLiteral("pastTime2"));
    d.pastHours = s->value(data + QStringLiteral("pastHours"), 0).toInt();
    d.olderThanDays = s->value(data + QStringLiteral("olderThanDays"), 0).toInt();
    d.channels.clear();
    const int count = s->value(data + QStringLiteral("channels.count"), 0).toInt();
    for (int i = 0; i < count; ++i)
        d.channels << s->value(data + QStringLiteral("channels.item%1").arg(i), 0).toInt();
    d.destinationPath = s->value(data + QStringLiteral("destinationPath")).toString();
    d.type = s->value(data + QStringLiteral("type"), 0).toInt();
    d.options = s->value(data + QStringLiteral("options")).toString();
    d.player = s->value(data + QStringLiteral("player"), false).toBool();
    return config;
}

QKolsBackupSchedulerAction::QKolsBackupSchedulerAction(
    IfApp* app, IfSchedulerTask* task, IfSettings* settings, IfTaskScheduler*, const QString& id)
    : m_id(id)
    , m_app(app)
    , m_task(task)
    , m_settings(settings)
{
    if (m_settings)
        m_settings->addRef();
    if (m_app) {
        const QString name = QConfigItemInfo(QStringLiteral("object.KolsBackupManager"), m_app->name()).name();
        IfObjectManager* objects = m_app->objects();
        if (!Q_VERIFY(objects && objects->object(name, &m_proxy) && m_proxy))
            m_proxy = nullptr;
        IfPluginManager* plugins = m_app->plugins();
        if (!plugins
            || !plugins->object(
                QStringLiteral("DvrController"), IfDvrController::IID, reinterpret_cast<void**>(&m_controller)))
            m_controller = nullptr;
    }
    if (Q_ASSERTL(m_settings))
        m_config = readConfig(m_settings);
    QKolsBackupTaskData& d = m_config.data;
    if (d.time1 == 0 || d.time2 == 0) {
        const qint64 now = nowMs();
        d.time1 = now - 86400000;
        d.time2 = now - 3600000;
    }
    if (d.pastHours == 0)
        d.pastHours = 1;
    if (isZero(d.pastTime1) && isZero(d.pastTime2))
        d.pastTime1.daysAgo = 1;
}

QKolsBackupSchedulerAction::~QKolsBackupSchedulerAction()
{
    if (m_proxy)
        m_proxy->release();
    if (m_settings)
        m_settings->release();
}

bool QKolsBackupSchedulerAction::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfSchedulerAction, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

QString QKolsBackupSchedulerAction::description() const
{
    if (!m_config.data.taskName.isEmpty())
        return m_config.data.taskName;
    if (!m_config.data.serverId.isEmpty()) {
        IfDeviceManager* devices = m_app ? m_app->devices() : nullptr;
        const QString name = devices ? devices->deviceText(m_config.data.serverId) : QString();
        return QCoreApplication::translate(Context, "Backup video recordings `%2`").replace(QStringLiteral("%2"), name);
    }
    return QCoreApplication::translate(Context, "Schedule backup of video data (not configured)");
}

bool QKolsBackupSchedulerAction::save()
{
    if (!Q_ASSERTL(m_settings))
        return false;
    writeConfig(m_settings, m_config);
    const bool written = m_settings->sync();
    // The file holds a server password: its owner alone reads it.
    if (auto* file = dynamic_cast<QCoreSettings*>(m_settings))
        QFile::setPermissions(file->filePath(), QFile::ReadOwner | QFile::WriteOwner);
    return written;
}

void QKolsBackupSchedulerAction::processCommand(IfCmdBase* cmd)
{
    if (!cmd)
        return;
    const QGuid* iid = cmd->interfaceId();
    if (iid && *iid == IfKolsBackupSetSchedulerAction::IID) {
        QIfPtr<IfKolsBackupSetSchedulerAction> set;
        if (!Q_VERIFY(queryCommand(cmd, &set))) {
            cmd->cancel();
            return;
        }
        QKolsBackupActionConfig config = set->req().config;
        // A peer never sees the password, so an empty one from it means: unchanged; but only for the
        // same host, port and login, since elsewhere it would go to whoever the peer names.
        if (!qIsLocalMessage(cmd) && config.data.connection.password.isEmpty()) {
            const QKolsBackupConnection& stored = m_config.data.connection;
            const QKolsBackupConnection& given = config.data.connection;
            if (given.address != stored.address || given.port != stored.port || given.login != stored.login) {
                set->setError(IfCmdBase::InvalidArgument);
                return;
            }
            config.data.connection.password = stored.password;
        }
        // One its file cannot keep is refused with the action as it was, in the file's memory too.
        const QKolsBackupActionConfig before = m_config;
        m_config = config;
        if (!save()) {
            m_config = before;
            save();
            set->setError(IfCmdBase::Failed, QSettingsWrites::refusal(QStringLiteral("The task"), m_settings));
            return;
        }
        set->setResult(true);
        return;
    }
    if (iid && *iid == IfKolsBackupGetSchedulerAction::IID) {
        QIfPtr<IfKolsBackupGetSchedulerAction> get;
        if (!Q_VERIFY(queryCommand(cmd, &get))) {
            cmd->cancel();
            return;
        }
        QKolsBackupGetSchedulerActionRes& res = get->res();
        res.config = m_config;
        if (!qIsLocalMessage(cmd))
            res.config.data.connection.password.clear();
        if (m_controller) {
            if (get->req().returnServerList)
                res.serverList = m_controller->tree(1);
            if (!get->req().returnServerSchemaId.isEmpty())
                res.serverSchema = m_controller->schema(get->req().returnServerSchemaId);
        }
        get->setResult(true);
        return;
    }
    Q_ASSERTL(0);
    cmd->cancel();
}

void QKolsBackupSchedulerAction::execute(IfSchedulerEvent* event, const QEventParameters& parameters, bool)
{
    Q_VERIFY(m_proxy && m_proxy->isConnected());
    IfIoManager* io = m_app ? m_app->ioManager() : nullptr;
    IfKolsBackupTaskAdd* cmd = nullptr;
    if (!Q_VERIFYL(io && io->create(&cmd) && cmd))
        return;
    const QIfPtr<IfKolsBackupTaskAdd> held = QIfPtr<IfKolsBackupTaskAdd>::adopt(cmd);
    QKolsBackupTaskData data = m_config.data;
    if (data.taskName.isEmpty()) {
        data.taskName = m_task ? m_task->name() : QString();
        if (event)
            data.taskName += QStringLiteral(" - ") + event->description();
    }
    data.taskName = substituteEventParameters(data.taskName, parameters);
    QEventParameters safe;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        safe.insert(it.key(), safePathValue(it.value().toString()));
    data.destinationPath = substituteEventParameters(data.destinationPath, safe);
    held->req().data = data;
    held->req().queue = 0;
    if (m_proxy)
        m_proxy->send(held.get());
}

bool registerKolsBackupAction(IfApp* app)
{
    IfSchedulerItemFactory* items = app ? app->schedulerItems() : nullptr;
    if (!items)
        return false;
    const QString category = QStringLiteral("Archive");
    // A category added before (by another plugin) is no error.
    items->addCategory(category, QCoreApplication::translate(Context, "Archive"));
    auto* factory = new QSchedulerActionFactory1<IfApp, QKolsBackupSchedulerAction, IfKolsBackupSetSchedulerAction,
        IfKolsBackupGetSchedulerAction>(app, QCoreApplication::translate(Context, "Backup video recordings"),
        QStringLiteral("backup"), QStringLiteral("KolsBackupSchedulerActionConfigView"));
    return items->addActionFactory(category, QStringLiteral("KolsBackupAction"), factory);
}
