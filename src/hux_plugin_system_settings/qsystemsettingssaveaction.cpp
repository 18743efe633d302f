#include "qsystemsettingssaveaction.h"
#include "qhuxutils.h"

#include "interfaces/admininterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/systemsettingsinterface.h"

#include <QtWidgets/QMessageBox>

QSystemSettingsSaveAction::QSystemSettingsSaveAction(
    HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_app(app)
{
    setObjectName(name);
    setText(tr("Save configuration on the Vantor"));
    PluginManagerInterface* plugins = app ? app->plugins() : nullptr;
    QObject* plugin = plugins ? plugins->object(QStringLiteral("SystemSettings")) : nullptr;
    m_plugin = plugin ? qobject_cast<SystemSettingsInterface*>(plugin) : nullptr;
    if (!m_plugin) {
        setEnabled(false);
        return;
    }
    checkEnableState();
    connect(this, &QAction::triggered, this, &QSystemSettingsSaveAction::saveSettings);
    if (QObject* connection = dynamic_cast<QObject*>(app->connection()))
        connect(connection, SIGNAL(connectionStateChanged(bool)), this, SLOT(checkEnableState()));
    if (QObject* admin = dynamic_cast<QObject*>(app->admin()))
        connect(admin, SIGNAL(loginChanged(bool)), this, SLOT(checkEnableState()));
}

void QSystemSettingsSaveAction::checkEnableState()
{
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    const bool loaded = connection && connection->systemSettingsLoaded();
    if (IconManagerInterface* icons = m_app ? m_app->icons() : nullptr)
        setIcon(icons->icon(QStringLiteral("sync"), loaded ? 0 : 1));
    setEnabled(m_plugin && connection && connection->syncSettings() && admin && admin->isLoggedIn()
        && connection->isCentralServerAdmin());
}

void QSystemSettingsSaveAction::saveSettings()
{
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    if (!connection || !connection->systemSettingsLoaded()) {
        QHuxUtils::showMessage(QMessageBox::Warning, nullptr, tr("Vantor"),
            tr("Can't save configuration because it was not loaded properly. Reconnect and try again!"),
            QMessageBox::Ok);
        return;
    }
    if (connection->saveSystemSettings(nullptr))
        QHuxUtils::showMessage(QMessageBox::Information, nullptr, tr("Vantor"),
            tr("Configuration has been saved."), QMessageBox::Ok);
    else
        QHuxUtils::showMessage(QMessageBox::Warning, nullptr, tr("Vantor"),
            tr("Unable to save configuration!"), QMessageBox::Ok);
}
