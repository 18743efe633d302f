#include "qdvreventsstatusview.h"

#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "dvrevents/qdvreventsmessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "texts/qeventtexts.h"

#include <QtWidgets/QHeaderView>

QDvrEventsStatusView::QDvrEventsStatusView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QTreeWidget(parent)
    , m_app(app)
{
    delete localSettings;
    delete globalSettings;
    m_titles.insert(QStringLiteral("SystemUptimeHours"), tr("System uptime"));
    m_titles.insert(QStringLiteral("ApplicationUptimeHours"), tr("Application uptime"));
    m_titles.insert(QStringLiteral("MediaDatabaseUsedPercent"), tr("Database used"));
    m_titles.insert(QStringLiteral("MediaDatabaseTimeHours"), tr("Database time"));
    m_titles.insert(QStringLiteral("MediaDatabaseSizeMB"), tr("Database size"));
    header()->hide();
    setColumnCount(4);
    setRootIsDecorated(false);
    loadStatus(viewName);
    addVersionInfo(viewName);
    expandAll();
    for (int c = 0; c < columnCount(); ++c)
        resizeColumnToContents(c);
}

QString QDvrEventsStatusView::stateTitle(const QString& key) const { return m_titles.value(key, key); }

QString QDvrEventsStatusView::sizeText(qint64 megabytes)
{
    return tr("%1 GB").arg(double(megabytes) / 1024.0, 0, 'f', 3);
}

QString QDvrEventsStatusView::hoursText(qint64 hours)
{
    const qint64 days = hours / 24;
    const qint64 rest = hours % 24;
    if (days > 0)
        return tr("%1 day(s) %2 hour(s)").arg(days).arg(rest);
    if (rest > 0)
        return tr("%1 hour(s)").arg(rest);
    return tr("less than 1 hour");
}

QString QDvrEventsStatusView::stateValueText(const QString& key, const QString& value)
{
    // A value that is no number reads as 0, as the server's own text would for an empty figure.
    if (key.endsWith(QLatin1String("MB")))
        return sizeText(value.toLongLong());
    if (key.endsWith(QLatin1String("Hours")))
        return hoursText(value.toLongLong());
    if (key.endsWith(QLatin1String("Percent")))
        return value + QStringLiteral("%");
    return value;
}

QTreeWidgetItem* QDvrEventsStatusView::addSection(const QString& title, const QString& icon)
{
    auto* section = new QTreeWidgetItem(this);
    section->setText(0, title);
    QFont f = font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    section->setFont(0, f);
    section->setFirstColumnSpanned(true);
    if (!icon.isEmpty() && m_app && m_app->icons())
        section->setIcon(0, m_app->icons()->icon(icon, 0));
    return section;
}

void QDvrEventsStatusView::loadStatus(const QString& viewName)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    const QString object = viewName.section(QLatin1Char('.'), 1, -1);
    IfObjectProxy* proxy = nullptr;
    if (!core || !core->objects() || object.isEmpty() || !core->objects()->object(object, &proxy) || !proxy)
        return;
    IfDvrEventGetStatus* cmd = nullptr;
    // Without a provider (a workstation that runs no event server) the request could only fail.
    if (proxy->isConnected() && core->ioManager() && core->ioManager()->create(&cmd) && cmd) {
        cmd->req().messages = false;
        proxy->send(cmd);
        if (executeCmd(cmd, this, m_app->log(), QString())) {
            const QDvrStatus& status = cmd->res().status;
            if (!status.errors.isEmpty()) {
                QTreeWidgetItem* problems = addSection(tr("Problems :"), QStringLiteral("critical"));
                for (const QDvrEvent& e : status.errors) {
                    auto* row = new QTreeWidgetItem(problems);
                    row->setText(0, QStringLiteral("%1 - [%2]").arg(dvrEventDescription(e), e.sourceName));
                    row->setFirstColumnSpanned(true);
                    if (m_app->icons())
                        row->setIcon(0,
                            m_app->icons()->icon(e.severity == 3 ? QStringLiteral("error_small")
                                                                 : QStringLiteral("warning_small"),
                                0));
                }
            }
            if (!status.state.isEmpty()) {
                QTreeWidgetItem* state = addSection(tr("System state :"), QString());
                for (auto it = status.state.cbegin(); it != status.state.cend(); ++it) {
                    auto* row = new QTreeWidgetItem(state);
                    row->setText(0, stateTitle(it.key()));
                    row->setText(1, stateValueText(it.key(), it.value()));
                }
            }
        }
        cmd->release();
    }
    proxy->release();
}

void QDvrEventsStatusView::addVersionInfo(const QString& viewName)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    const QConfigItemInfo info(viewName.section(QLatin1Char('.'), 1, -1));
    // The manager makes a device it does not know when asked for one: only a known one is shown.
    if (!devices || info.device.isEmpty() || devices->deviceText(info.device).isEmpty())
        return;
    IfDeviceInfo* device = nullptr;
    if (!devices->device(info.device, &device) || !device)
        return;
    QTreeWidgetItem* version = addSection(tr("Version:"), QString());
    const struct
    {
        QString label;
        QString value;
    } rows[] = { { tr("Version:"), device->version() },
        { tr("Architecture:"), device->info(QStringLiteral("build.arch")) },
        { tr("Build:"), device->info(QStringLiteral("build.date")) } };
    for (const auto& r : rows) {
        auto* row = new QTreeWidgetItem(version);
        row->setText(0, r.label);
        row->setText(1, r.value);
    }
    device->release();
}
