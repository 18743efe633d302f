#include "qhuxpluginsystemsettings.h"

#include "app/qcoresettingsmanager.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifsettingsmanager.h"
#include "interfaces/mainmenuinterface.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "devices/qconfigiteminfo.h"
#include "qgenericactionfactory.h"
#include "qsystemsettingssaveaction.h"
#include "qsystemsettingstransfer.h"

#include <QtCore/QHash>

using namespace QSystemSettingsTransfer;

namespace {

const QString LogSource = QStringLiteral("SystemSettings");

QHash<QString, int> indexByName(const QList<QDataFileInfo>& files)
{
    QHash<QString, int> index;
    for (int i = 0; i < files.size(); ++i)
        index.insert(files[i].name, i);
    return index;
}

} // namespace

QHuxPluginSystemSettings::QHuxPluginSystemSettings(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("SystemSettings"));
}

QHuxPluginSystemSettings::~QHuxPluginSystemSettings()
{
    if (m_proxy)
        m_proxy->release();
}

bool QHuxPluginSystemSettings::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    IfApp* core = app ? app->core() : nullptr;
    if (core)
        registerSystemSettingsMessages(core->ioManager());
    m_guiSettings = app ? dynamic_cast<SettingsManagerInterfaceEx*>(app->settings()) : nullptr;
    m_coreSettings = core ? core->settings() : nullptr;
    if (m_proxy) {
        m_proxy->release();
        m_proxy = nullptr;
    }
    const QString objectName
        = QConfigItemInfo(QStringLiteral("object.systemSettings"), QStringLiteral("centralServer")).name();
    IfObjectManager* objects = core ? core->objects() : nullptr;
    Q_VERIFY(objects && objects->object(objectName, &m_proxy));
    if (ActionManagerInterface* actions = app ? app->actions() : nullptr) {
        auto* factory = new QGenericActionFactory<QSystemSettingsSaveAction>(app, 0);
        if (!actions->addFactory(QStringLiteral("SystemSettingsSave"), QString(), QString(), QString(), factory))
            delete factory;
    }
    if (MainMenuInterface* menu = app ? app->menu() : nullptr)
        menu->addAction(QStringLiteral("SystemSettingsSave"));
    return true;
}

void QHuxPluginSystemSettings::exit() { }

template <class I> bool QHuxPluginSystemSettings::create(I** out)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    return Q_VERIFY(io && io->create(out) && *out);
}

bool QHuxPluginSystemSettings::run(IfCmd* cmd, QWidget* parent)
{
    // Without the central server's object the command completes at once as undeliverable.
    if (!m_proxy) {
        cmd->setError(10);
        return false;
    }
    m_proxy->send(cmd);
    return executeCmd(cmd, parent, m_app ? m_app->log() : nullptr, QStringLiteral("DEFAULT_MESSAGE"));
}

void QHuxPluginSystemSettings::logInfo(const QString& text)
{
    if (AppLogInterface* log = m_app ? m_app->log() : nullptr)
        log->write(text, LogSource);
}

bool QHuxPluginSystemSettings::load(const QString& connectionId, QWidget* parent)
{
    if (!m_guiSettings || !m_coreSettings)
        return false;
    const bool guiFree = Q_ASSERTL(!m_guiSettings->isConnected());
    const bool coreFree = Q_ASSERTL(!m_coreSettings->isConnected());
    if (!guiFree || !coreFree)
        return false;
    m_guiSettings->connect(connectionId);
    m_coreSettings->connect(connectionId);
    bool result = false;
    IfSystemSettingsLoad* cmd = nullptr;
    if (create(&cmd)) {
        if (run(cmd, parent) && applySettings(m_coreSettings, m_guiSettings, cmd->res().settings))
            result = downloadDataFiles(parent);
        cmd->release();
    }
    m_coreSettings->disconnect();
    m_guiSettings->disconnect();
    return result;
}

bool QHuxPluginSystemSettings::save(QWidget* parent)
{
    if (!m_guiSettings || !m_coreSettings)
        return false;
    const bool guiUp = Q_ASSERTL(m_guiSettings->isConnected());
    const bool coreUp = Q_ASSERTL(m_coreSettings->isConnected());
    if (!guiUp || !coreUp)
        return false;
    IfSystemSettingsSave* cmd = nullptr;
    if (!create(&cmd))
        return false;
    bool sent = collectSettings(m_coreSettings, m_guiSettings, &cmd->req().settings) && run(cmd, parent);
    cmd->release();
    return sent && uploadDataFiles(parent);
}

bool QHuxPluginSystemSettings::remoteDataFiles(QList<QDataFileInfo>* files, QWidget* parent)
{
    IfSystemSettingsGetDataFileList* cmd = nullptr;
    if (!create(&cmd))
        return false;
    const bool ok = run(cmd, parent);
    if (ok)
        *files = systemSettingsFilesByName(cmd->res().files);
    cmd->release();
    return ok;
}

bool QHuxPluginSystemSettings::downloadDataFiles(QWidget* parent)
{
    emit progress(0, 0);
    const QList<QDataFileInfo> local = localDataFiles(m_coreSettings);
    QList<QDataFileInfo> remote;
    if (!remoteDataFiles(&remote, parent))
        return false;
    const QHash<QString, int> remoteIndex = indexByName(remote);
    for (const QDataFileInfo& file : local)
        if (!remoteIndex.contains(file.name))
            Q_VERIFY(m_coreSettings->deleteGlobalDataFile(file.name));
    const QHash<QString, int> localIndex = indexByName(local);
    bool result = true;
    int count = 0;
    for (const QDataFileInfo& file : remote) {
        const auto it = localIndex.constFind(file.name);
        if (it == localIndex.constEnd() || !sameFile(local[it.value()], file))
            result = result && loadDataFile(file.name, parent);
        ++count;
        emit progress(count * 100 / remote.size(), 0);
        if (!result)
            break;
    }
    emit progress(100, 0);
    return result;
}

bool QHuxPluginSystemSettings::uploadDataFiles(QWidget* parent)
{
    emit progress(0, 1);
    const QList<QDataFileInfo> local = localDataFiles(m_coreSettings);
    QList<QDataFileInfo> remote;
    if (!remoteDataFiles(&remote, parent))
        return false;
    const QHash<QString, int> remoteIndex = indexByName(remote);
    bool result = true;
    int count = 0;
    for (const QDataFileInfo& file : local) {
        const auto it = remoteIndex.constFind(file.name);
        if (it == remoteIndex.constEnd() || !sameFile(file, remote[it.value()]))
            result = result && saveDataFile(file.name, parent);
        ++count;
        emit progress(count * 100 / local.size(), 1);
        if (!result)
            break;
    }
    // The central server's extra files go also after a failed upload.
    const QHash<QString, int> localIndex = indexByName(local);
    for (const QDataFileInfo& file : remote)
        if (!localIndex.contains(file.name))
            result = deleteDataFile(file.name, parent) && result;
    emit progress(100, 1);
    return result;
}

bool QHuxPluginSystemSettings::loadDataFile(const QString& name, QWidget* parent)
{
    IfSystemSettingsLoadDataFile* cmd = nullptr;
    if (!create(&cmd))
        return false;
    logInfo(QStringLiteral("Loading data file %1").arg(name));
    emit processingFile(name, 0);
    bool ok = false;
    // A name from the central server becomes a file name here: one outside the engine's rule fails
    // that file before anything is asked or written.
    if (Q_ASSERTL(QCoreSettingsManager::isPlainName(name))) {
        cmd->req().name = name;
        ok = run(cmd, parent) && Q_VERIFY(m_coreSettings->saveGlobalDataFile(cmd->req().name, cmd->res().data));
    }
    cmd->release();
    return ok;
}

bool QHuxPluginSystemSettings::saveDataFile(const QString& name, QWidget* parent)
{
    IfSystemSettingsSaveDataFile* cmd = nullptr;
    if (!create(&cmd))
        return false;
    logInfo(QStringLiteral("Saving data file %1").arg(name));
    emit processingFile(name, 1);
    cmd->req().name = name;
    bool ok = false;
    if (Q_VERIFY(m_coreSettings->loadGlobalDataFile(cmd->req().name, &cmd->req().data)))
        ok = run(cmd, parent);
    cmd->release();
    return ok;
}

bool QHuxPluginSystemSettings::deleteDataFile(const QString& name, QWidget* parent)
{
    logInfo(QStringLiteral("Delete data file %1").arg(name));
    IfSystemSettingsDeleteDataFile* cmd = nullptr;
    if (!create(&cmd))
        return false;
    emit processingFile(name, 2);
    cmd->req().name = name;
    const bool ok = run(cmd, parent);
    cmd->release();
    return ok;
}
