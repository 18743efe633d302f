#include "app/connection/qconnectionmanager.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "interfaces/admininterface.h"
#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "ifcentralserverconnection.h"
#include "interfaces/ifconnectionmanager.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/messagecenterinterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/systemsettingsinterface.h"
#include "qassert.h"
#include "app/connection/qconnectionaddressbook.h"
#include "app/connection/qconnectioneditwidget.h"
#include "callbacks/qcorecallbackqueued.h"
#include "services/settings/qsettingslocal.h"
#include "services/settings/qsettingsmanager.h"
#include "quserex.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>

#include <utility>

namespace {

const QString CentralServerDevice = QStringLiteral("centralServer");

bool isLoginOver(int state) { return state == 0 || state == 4 || state == 5; }

} // namespace

QConnectionManager::QConnectionManager(QObject* parent, QSettingsManager* settings)
    : QObject(parent)
    , m_settings(settings)
{
    m_addressBook = new QConnectionAddressBook(this);
}

QConnectionManager::~QConnectionManager() { release(); }

void QConnectionManager::init(HuxInterface* owner)
{
    m_owner = owner;
    if (owner) {
        m_log = owner->log();
        m_admin = owner->admin();
        m_cmdLine = owner->cmdLine();
        m_addressBook->setLog(m_log);
        m_addressBook->setCmdLine(m_cmdLine);
        m_addressBook->init(m_settings, owner->dealers());
        if (IfApp* core = owner->core()) {
            m_engine = core->connectionManager();
            if (IfPluginManager* plugins = core->plugins()) {
                IfDvrController* controller = nullptr;
                if (plugins->object(QStringLiteral("DvrController"), &controller))
                    m_dvrController = controller;
                IfCentralServerConnection* central = nullptr;
                if (plugins->object(QStringLiteral("CentralServerConnection"), &central))
                    m_central = central;
            }
        }
        // Central-server notifications come from the network thread; they run here as GUI tasks,
        // which the login loop keeps running too.
        if (IfTaskScheduler* gui = owner->guiThread()) {
            m_stateCallback.reset(new QCoreCallback(gui));
            if (m_central && m_central->stateNotifier())
                Q_VERIFY(m_stateCallback->connect(
                    m_central->stateNotifier(), this, &QConnectionManager::onCentralServerState));
        }
    } else {
        m_addressBook->init(m_settings, nullptr);
    }
}

void QConnectionManager::release()
{
    releaseKeptEngine();
    // Disconnecting waits for a notification in progress, so none runs after this.
    m_stateCallback.reset();
    m_engine = nullptr;
    m_dvrController = nullptr;
    m_central = nullptr;
}

bool QConnectionManager::isCentralServerAdmin() const
{
    if (!m_central || m_central->state() != 4)
        return false;
    QUserEx* raw = nullptr;
    if (!m_central->user(&raw) || !raw)
        return false;
    const QIfPtr<QUserEx> user = QIfPtr<QUserEx>::adopt(raw);
    return user->isAdmin(CentralServerDevice);
}

bool QConnectionManager::saveSystemSettings(QWidget* parent)
{
    // Needs the central-server administrator and a settings download: both come with server profiles.
    if (!syncSettings() || !isCentralServerAdmin() || m_settingsLoadResult == 0 || !m_systemSettings)
        return false;
    return m_systemSettings->save(parent);
}

void QConnectionManager::findSystemSettings()
{
    if (m_systemSettings || !m_owner || !m_owner->plugins())
        return;
    QObject* plugin = m_owner->plugins()->object(QStringLiteral("SystemSettings"));
    m_systemSettings = plugin ? qobject_cast<SystemSettingsInterface*>(plugin) : nullptr;
    if (!m_systemSettings)
        return;
    QObject::connect(plugin, SIGNAL(processingFile(QString, int)), this, SLOT(onSystemSettingsFile(QString, int)));
    QObject::connect(plugin, SIGNAL(progress(int, int)), this, SLOT(onSystemSettingsProgress(int, int)));
}

bool QConnectionManager::connect(const QString& id, const QString& title)
{
    QConnectionAddress address;
    address.m_id = id.isEmpty() ? QStringLiteral("default") : id;
    address.m_description = title;
    address.setServerManager(false);
    return connect(address);
}

bool QConnectionManager::connect(const QString& id, const QString& title, const QString& address, int port,
    const QString& login, const QString& password)
{
    QConnectionAddress profile;
    profile.m_id = id.isEmpty() ? QStringLiteral("default") : id;
    profile.m_description = title;
    profile.setServerManager(!address.isEmpty());
    profile.m_address = address;
    profile.m_port = port;
    profile.m_login = login;
    profile.m_password = password;
    return connect(profile);
}

void QConnectionManager::setState(ConnectionState state) { m_state = state; }

bool QConnectionManager::fail()
{
    setState(Disconnected);
    emit disconnected();
    emit connectionStateChanged(Disconnected);
    return false;
}

void QConnectionManager::tellEngine(const QConnectionAddress& address)
{
    // The profile an automatic logout left loaded goes on as it is (connect unloaded any other).
    if (m_engineKept) {
        m_engineKept = false;
        m_keptAddress = QConnectionAddress();
        info(QStringLiteral("The engine goes on with the profile `%1`").arg(address.id()));
    } else if (m_engine) {
        Q_VERIFY(m_engine->connect(address.id(), address.login(), address.password()));
    }
    if (m_settings)
        m_settings->connect(address.id());
}

void QConnectionManager::releaseKeptEngine()
{
    if (!m_engineKept)
        return;
    m_engineKept = false;
    m_keptAddress = QConnectionAddress();
    if (m_engine)
        Q_VERIFY(m_engine->disconnect());
}

void QConnectionManager::nameCentralServer()
{
    IfApp* core = m_owner ? m_owner->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    IfDeviceInfo* found = nullptr;
    if (!devices || !devices->device(CentralServerDevice, &found) || !found)
        return;
    const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(found);
    const QString name = m_address.description().trimmed();
    device->setName(name.isEmpty() ? m_address.address() : name);
}

bool QConnectionManager::connect(const QConnectionAddress& address)
{
    if (m_state != Disconnected)
        return false;
    // Another profile than the one an automatic logout left in the engine unloads it before anything
    // else: a server profile's settings are loaded while the engine holds none.
    const bool same = !address.serverManager() && address.id() == m_keptAddress.id()
        && address.login() == m_keptAddress.login() && address.password() == m_keptAddress.password();
    if (m_engineKept && !same)
        releaseKeptEngine();
    m_address = address;
    m_reason.clear();
    m_lastError = 0;
    setState(Connecting);
    emit connectionStateChanged(Connecting);

    if (m_address.serverManager())
        return connectToCentralServer();

    if (m_admin)
        m_admin->setLoginAllowed(true);
    tellEngine(m_address);
    if (m_dvrController)
        m_dvrController->connectToLocal();
    emit loadSettings();
    setState(Connected);
    emit connectionStateChanged(true);
    emit connected();
    emit connectionStateChanged(Connected);
    return true;
}

bool QConnectionManager::connectToCentralServer()
{
    if (!m_central) {
        Q_ASSERTL(0);
        m_address = QConnectionAddress();
        return fail();
    }
    m_loginAborted = false;
    if (!m_address.isComplete()) {
        // Only for this connection: the address book keeps the profile as it is.
        QConnectionEditWidget dialog;
        dialog.setEditMode(false);
        dialog.setAddress(m_address);
        const bool accepted = QModalLoops::execDialog(&dialog) == QDialog::Accepted;
        // A disconnect while the dialog was open ends the connection as well.
        if (!accepted || !dialog.address().isComplete() || m_loginAborted) {
            m_address = QConnectionAddress();
            return fail();
        }
        m_address = dialog.address();
    }

    // A profile stored with "host:port" in its address connects to that port.
    m_central->connectToServer(m_address.host(), m_address.hostPort(), m_address.login(), m_address.password(),
        m_address.domainLogin() ? 1 : 0);
    // The callback quits the loop at the end of a login; a notification still queued from before this
    // login may quit it early, so the connection's own state decides when the login is over.
    while (!m_loginAborted && !isLoginOver(m_central->state()))
        m_loop.exec();

    if (!m_loginAborted && m_central->state() == 4) {
        // The central copy of the settings is written before the engine and the GUI settings connect
        // to this profile; a failed load does not stop the connection. With synchronisation only a
        // central-server administrator may log in as administrator here.
        findSystemSettings();
        m_settingsLoadResult = 0;
        if (m_systemSettings && syncSettings())
            m_settingsLoadResult = m_systemSettings->load(m_address.id(), QApplication::activeWindow()) ? 1 : 0;
        if (m_admin)
            m_admin->setLoginAllowed(!syncSettings() || isCentralServerAdmin());
        tellEngine(m_address);
        nameCentralServer();
        if (m_dvrController) {
            const bool proxy = m_address.proxy();
            m_dvrController->connectToSource(CentralServerDevice, m_central->login(), m_central->password(),
                proxy ? m_central->relayAddress() : QString(), proxy ? m_central->relayPort() : 0);
        }
        emit loadSettings();
        setState(Connected);
        emit connectionStateChanged(true);
        emit connected();
        emit connectionStateChanged(Connected);
        return true;
    }

    // An aborted login (a disconnect, the program closing) is not reported as a failure.
    const QString text = m_loginAborted ? QString() : errorText();
    if (!text.isEmpty())
        QHuxUtils::showMessage(
            QMessageBox::Critical, nullptr, tr("Hux VUR connection error !"), text, QMessageBox::Ok);
    m_central->disconnectFromServer();
    m_address = QConnectionAddress();
    return fail();
}

QString QConnectionManager::errorText() const
{
    if (!m_central || m_central->state() != 5)
        return QString();
    return errorText(m_central->error(), m_central->errorString(), m_address.login(), m_address.password());
}

void QConnectionManager::onCentralServerState(IfNotifyParamStatus* status)
{
    if (!status)
        return;
    const int state = status->state();
    emit connectionStateMessage(stateText(state));
    if (m_central && m_central->state() == 5)
        m_lastError = m_central->error();
    if (m_state == Connecting && isLoginOver(state))
        m_loop.quit();
    if (m_address.serverManager() && m_state == Connected && (state == 5 || state == 0))
        showMessage(QStringLiteral("Hux VUR: %1").arg(errorText()));
}

void QConnectionManager::showMessage(const QString& text)
{
    if (MessageCenterInterface* messages = m_owner ? m_owner->message() : nullptr)
        messages->show(text);
    else if (m_log)
        // A root without a message centre (tests of the manager alone): the notice is not lost.
        m_log->warning(text, QString());
}

bool QConnectionManager::disconnect(const QString& reason)
{
    // Nothing left in the GUI: an explicit disconnection (the program's end among them) unloads
    // the profile an automatic logout left in the engine.
    if (m_state == Disconnected && m_engineKept) {
        releaseKeptEngine();
        return true;
    }
    return leave(reason, false);
}

bool QConnectionManager::leave(const QString& reason, bool keepEngine)
{
    if (m_state == Connecting) {
        m_reason = reason;
        info(QStringLiteral("Disconnecting `%1`").arg(reason));
        if (!m_address.serverManager() || !m_central)
            return false;
        // The login loop ends at the connection's next notification and the pending connect fails.
        m_loginAborted = true;
        m_central->disconnectFromServer();
        m_loop.quit();
        return true;
    }
    if (m_state != Connected)
        return false;
    setState(Disconnecting);
    emit connectionStateChanged(false);
    emit connectionStateChanged(Disconnecting);
    emit saveSettings();
    saveSystemSettings(nullptr);
    m_settingsLoadResult = 0;
    if (m_settings)
        m_settings->disconnect();
    // A server profile's engine works for the user who logged out (its recorders' logins are the
    // user's): only a local profile is kept.
    if (keepEngine && !m_address.serverManager() && m_engine) {
        m_engineKept = true;
        m_keptAddress = m_address;
    } else if (m_engine) {
        Q_VERIFY(m_engine->disconnect());
    }
    if (m_dvrController)
        m_dvrController->disconnectSource();
    if (m_address.serverManager() && m_central)
        m_central->disconnectFromServer();
    m_address = QConnectionAddress();
    m_reason = reason;
    info(QStringLiteral("Disconnecting `%1`").arg(reason));
    if (m_engineKept)
        info(QStringLiteral("The engine records on with the profile `%1` while no one is logged in").arg(m_keptAddress.id()));
    if (m_admin)
        m_admin->logOut();
    setState(Disconnected);
    emit disconnected();
    emit connectionStateChanged(Disconnected);
    return true;
}

bool QConnectionManager::closeAllDialogsAndDisconnect(const QString& reason) { return closeAllDialogsThenLeave(reason, false); }

bool QConnectionManager::closeAllDialogsAndLogOut(const QString& reason) { return closeAllDialogsThenLeave(reason, true); }

bool QConnectionManager::closeAllDialogsThenLeave(const QString& reason, bool logOut)
{
    if (m_state != Connected)
        return false;
    // Any other end of the session since a logout began (the closing, a sleep) unloads the engine
    // too, and a logout does not turn one already under way into a logout.
    m_loggingOut = logOut && (!m_endingLoops || m_loggingOut);
    m_reason = reason;
    // A second call while the first still ends loops only changes the reason.
    if (!m_endingLoops)
        closeModalDialogOrDisconnect();
    return true;
}

void QConnectionManager::closeModalDialogOrDisconnect()
{
    // The disconnection rebuilds every window's view: it waits until each loop ended here has
    // returned, not only until nothing is open.
    m_endingLoops = true;
    QModalLoops::endAll(
        this, m_closeInterval,
        [this] {
            m_endingLoops = false;
            const bool logOut = std::exchange(m_loggingOut, false);
            leave(m_reason, logOut);
        },
        [this](QWidget* widget) {
            // What the seam gives is a modal dialog, a menu, another popup (quick access, a list over
            // it), or the source of a drag it runs.
            const auto* dialog = qobject_cast<QDialog*>(widget);
            const QString text = QModalLoops::dragSource(widget) ? QStringLiteral("Cancelling drag from %1 (%2)")
                : dialog && dialog->isModal()                    ? QStringLiteral("Closing modal dialog %1 (%2)")
                : qobject_cast<QMenu*>(widget)                   ? QStringLiteral("Closing menu %1 (%2)")
                                                                 : QStringLiteral("Closing popup %1 (%2)");
            info(text.arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className())));
        });
}

bool QConnectionManager::autoConnect()
{
    const int number = m_cmdLine ? m_cmdLine->value(QStringLiteral("s"), 0).toInt() : 0;
    if (number >= 1 && number <= m_addressBook->count())
        return connect(m_addressBook->at(number - 1));
    bool on = false;
    {
        QSettingsLocal settings(QStringLiteral("AutoConnectSettings"));
        on = settings.value(QStringLiteral("autoConnect")).toBool();
    }
    if (!on || m_addressBook->count() == 0)
        return false;
    return connect(m_addressBook->at(0));
}

void QConnectionManager::setAutoConnect(bool on)
{
    QSettingsLocal settings(QStringLiteral("AutoConnectSettings"));
    settings.setValue(QStringLiteral("autoConnect"), on);
}

void QConnectionManager::onSysSleep()
{
    m_wakeAddress = m_address;
    m_hasWakeAddress = m_address.isValid();
    closeAllDialogsAndDisconnect(QString());
}

void QConnectionManager::onSysWake()
{
    // Nothing was connected before the sleep: nothing to resume.
    if (!m_hasWakeAddress)
        return;
    m_hasWakeAddress = false;
    connect(m_wakeAddress);
}

void QConnectionManager::onSystemSettingsFile(const QString& fileName, int state)
{
    switch (state) {
    case 0:
        emit connectionStateMessage(tr("Loading settings `%1` ...").arg(fileName));
        break;
    case 1:
        emit connectionStateMessage(tr("Saving settings `%1` ...").arg(fileName));
        break;
    case 2:
        emit connectionStateMessage(tr("Deleting settings `%1` ...").arg(fileName));
        break;
    default:
        break;
    }
}

void QConnectionManager::onSystemSettingsProgress(int progress, int state)
{
    Q_UNUSED(state)
    emit connectionSyncProgress(progress);
}

QString QConnectionManager::stateText(int state)
{
    switch (state) {
    case 0:
        return tr("Disconnected");
    case 1:
        return tr("Connecting ...");
    case 2:
        return tr("Logging in ...");
    case 3:
        return tr("Initializing ...");
    case 4:
        return tr("Connected");
    case 5:
        return tr("Connection error !");
    default:
        return QStringLiteral("...");
    }
}

QString QConnectionManager::errorHeadline(int error, const QString& login, const QString& password)
{
    switch (error) {
    case 1:
        return tr("Network error !");
    case 2:
        if (login == QLatin1String("localConfiguration") && password == QLatin1String("blankentry"))
            return tr("Authorization required !");
        return tr("Authorization error ! Contact your network administrator.");
    case 3:
        return tr("User blocked ! Contact your network administrator.");
    default:
        return tr("Unknown error !");
    }
}

QString QConnectionManager::errorText(int error, const QString& detail, const QString& login, const QString& password)
{
    return errorHeadline(error, login, password) + QStringLiteral("\r\n") + detail;
}

void QConnectionManager::info(const QString& text, const QString& argument)
{
    if (m_log)
        m_log->info(text, argument);
}
