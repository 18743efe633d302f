#include "qreportmanager.h"

#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifsettingsmanager.h"
#include "qassert.h"
#include "qcoreutils.h"
#include "qreportdatatable.h"
#include "qsettingskeyio.h"
#include "report/qreportmessages.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimer>

namespace {

QString trText(const char* text) { return translateText("QReportManager", QString::fromLatin1(text)); }

} // namespace

QReportManager::QReportManager(IfApp* app)
    : m_app(app)
{
    IfDvrController* controller = nullptr;
    if (m_app && m_app->plugins()
        && m_app->plugins()->object(
            QStringLiteral("DvrController"), IfDvrController::IID, reinterpret_cast<void**>(&controller))
        && controller) {
        for (const QString& id : controller->serverIds())
            m_dvrList.insert(id, controller->server(id).name);
    }
}

QReportDefinition& QReportManager::report(int index)
{
    if (index < 0 || index >= m_reports.size()) {
        m_empty = QReportDefinition();
        return m_empty;
    }
    return m_reports[index];
}

bool QReportManager::removeReport(int index)
{
    if (index < 0 || index >= m_reports.size())
        return false;
    m_reports.removeAt(index);
    return true;
}

bool QReportManager::load()
{
    IfSettings* group = nullptr;
    if (!m_app || !m_app->settings()
        || !m_app->settings()->globalGroupForConnection(QStringLiteral("Reports"), &group) || !group)
        return true;
    m_reports.clear();
    const int count = storedSubgroupCount(group, QStringLiteral("reportCount"), QStringLiteral("report"));
    for (int i = 0; i < count; ++i) {
        IfSettings* sub = nullptr;
        if (!group->subgroup(QStringLiteral("report%1").arg(i), &sub) || !sub)
            continue;
        QReportDefinition definition;
        definition.load(sub);
        m_reports.append(definition);
        sub->release();
    }
    group->release();
    return true;
}

bool QReportManager::save()
{
    IfSettings* group = nullptr;
    if (!m_app || !m_app->settings()
        || !m_app->settings()->globalGroupForConnection(QStringLiteral("Reports"), &group) || !group)
        return true;
    group->setValue(QStringLiteral("reportCount"), m_reports.size());
    for (int i = 0; i < m_reports.size(); ++i) {
        IfSettings* sub = nullptr;
        if (!group->subgroup(QStringLiteral("report%1").arg(i), &sub) || !sub)
            continue;
        m_reports.at(i).save(sub);
        sub->release();
    }
    group->sync();
    group->release();
    return true;
}

bool QReportManager::wait(IfCmd* cmd)
{
    if (m_waiter)
        return m_waiter->wait(cmd);
    // A dialog of its own keeps the GUI alive; the limit completes a command nobody answers.
    QCmdDialog dialog(nullptr, nullptr);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [cmd] {
        if (cmd->isReady())
            cmd->setError(IfCmdBase::Timeout);
    });
    limit.start(m_timeoutMs);
    return dialog.wait(cmd);
}

bool QReportManager::execute(const QString& deviceId, IfCmd* cmd)
{
    if (deviceId.isEmpty() || !cmd || !m_app || !m_app->objects())
        return false;
    const QConfigItemInfo info(QString::fromLatin1(kReportsObject), deviceId);
    IfObjectProxy* proxy = nullptr;
    if (!Q_VERIFY(m_app->objects()->object(info.name(), &proxy)) || !proxy)
        return false;
    proxy->send(cmd);
    const bool ok = wait(cmd) && cmd->isSuccess();
    proxy->release();
    return ok;
}

bool QReportManager::dvrNames(const QString& deviceId, QHash<QString, QString>& out)
{
    QReportDeviceCache& cache = m_cache[deviceId];
    if (cache.dvrNames.isEmpty()) {
        auto cmd = qCreateMessage<IfReportGetDvrNames>(m_app);
        if (cmd && execute(deviceId, cmd.get()))
            for (const QReportDvr& dvr : cmd->res().dvrs)
                cache.dvrNames.insert(dvr.id, dvr.name);
    }
    if (cache.dvrNames.isEmpty())
        return false;
    out = cache.dvrNames;
    return true;
}

bool QReportManager::reportInfo(const QString& deviceId, qint32 reportId, QReportInfo& out)
{
    QReportDeviceCache& cache = m_cache[deviceId];
    if (cache.infos.isEmpty()) {
        auto cmd = qCreateMessage<IfReportGetInfo>(m_app);
        if (cmd && execute(deviceId, cmd.get()))
            for (const QReportInfo& info : cmd->res().info)
                cache.infos.insert(info.id, info);
    }
    const auto it = cache.infos.constFind(reportId);
    if (it == cache.infos.constEnd())
        return false;
    out = *it;
    return true;
}

bool QReportManager::reportConfig(const QString& deviceId, qint32 reportId, QReportGetConfigRes& out)
{
    QReportDeviceCache& cache = m_cache[deviceId];
    if (!cache.configs.contains(reportId)) {
        auto cmd = qCreateMessage<IfReportGetConfig>(m_app);
        if (cmd) {
            cmd->req().reportId = reportId;
            if (execute(deviceId, cmd.get()))
                cache.configs.insert(reportId, cmd->res());
        }
    }
    const auto it = cache.configs.constFind(reportId);
    if (it == cache.configs.constEnd())
        return false;
    out = *it;
    return true;
}

QString QReportManager::dvrName(const QString& deviceId) const
{
    // The central server is no recorder of the list: its device bears the name its connection gave
    // it (the profile's, else the address), as the device lists show it.
    if (deviceId == QLatin1String("centralServer") && m_app && m_app->devices()) {
        const QString name = m_app->devices()->deviceText(deviceId);
        if (!name.isEmpty())
            return name;
    }
    return m_dvrList.value(deviceId);
}

bool QReportManager::generate(int index, qint64 from, qint64 to, QGeneratedReport& out)
{
    if (index < 0 || index >= m_reports.size())
        return false;
    return m_reports.at(index).generate(this, from, to, out);
}

bool QReportManager::createSampleReports(const QString& deviceId)
{
    m_reports.clear();
    QReportInfo scratch;
    reportInfo(deviceId, 0, scratch);
    const QMap<qint32, QReportInfo> infos = m_cache.value(deviceId).infos;
    if (infos.isEmpty())
        return false;
    const QString deviceName = m_app && m_app->devices() ? m_app->devices()->deviceText(deviceId) : QString();
    for (const QReportInfo& info : infos) {
        const QString description = QReportTable::translate(info.description);
        QReportGetConfigRes config;
        if (!reportConfig(deviceId, info.id, config))
            return false;
        for (int i = 0; i < config.columns.size(); ++i) {
            const QReportColumn& column = config.columns.at(i);
            QReportDefinition definition;
            definition.title = trText("Sample report") + QStringLiteral(" - ") + deviceName
                + QStringLiteral(" - ") + description + QStringLiteral(" - ")
                + QReportTable::translate(column.name);
            QReportTable table;
            table.m_req.clear();
            table.m_req.reportId = info.id;
            table.m_req.groupByDvr = true;
            table.m_req.groupBySource = false;
            table.m_req.groupByName = info.description.contains(QLatin1String("VCA"), Qt::CaseSensitive);
            table.m_req.groupByTime = true;
            table.m_req.column = i;
            table.m_req.aggregateFunction = column.type;
            table.setDeviceId(deviceId);
            table.setTotals(true);
            table.setSortColumn(-1);
            QStringList scales;
            if (config.scale == QLatin1String("minute") || config.scale == QLatin1String("hour"))
                scales << QStringLiteral("hour");
            scales << QStringLiteral("weekday") << QStringLiteral("month");
            for (const QString& scale : scales) {
                table.m_req.scale = scale;
                definition.addTable(table);
            }
            m_reports.append(definition);
        }
    }
    return true;
}

bool QReportDefinition::generate(QReportManager* manager, qint64 from, qint64 to, QGeneratedReport& out) const
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    out.setTitle(title + QStringLiteral("\r\n")
        + trText("Time range from: %1 to: %2")
              .arg(QDateTime::fromMSecsSinceEpoch(from, Qt::LocalTime).date().toString(format),
                  QDateTime::fromMSecsSinceEpoch(to, Qt::LocalTime).date().toString(format)));
    for (const QReportTable& table : m_tables) {
        QReportDataTable data;
        if (!table.generate(manager, from, to, data))
            return false;
        out.addTable(data);
    }
    return true;
}

QString QReportTable::translate(const QString& text) { return translateText("reports.xml", text); }

QString QReportTable::scaleText(const QString& scale)
{
    const char* text = nullptr;
    if (scale == QLatin1String("hour"))
        text = "by hour";
    else if (scale == QLatin1String("weekday"))
        text = "by weekday";
    else if (scale == QLatin1String("month"))
        text = "by month";
    else if (scale == QLatin1String("minute"))
        text = "by minute";
    else if (scale == QLatin1String("day"))
        text = "by day of month";
    return text ? translateText("QReportTable", QString::fromLatin1(text)) : QString();
}

bool QReportTable::tableInfo(QReportManager* manager, QReportTableInfo& out) const
{
    if (!manager)
        return false;
    QHash<QString, QString> dvrs;
    QReportInfo info;
    QReportGetConfigRes reportConfig;
    if (!manager->dvrNames(m_deviceId, dvrs) || !manager->reportInfo(m_deviceId, m_req.reportId, info)
        || !manager->reportConfig(m_deviceId, m_req.reportId, reportConfig))
        return false;
    Q_ASSERTL(m_req.column < reportConfig.columns.size());
    if (m_req.column < 0 || m_req.column >= reportConfig.columns.size())
        return false;
    const QReportColumn& column = reportConfig.columns.at(m_req.column);
    out.divisor = column.div;
    out.nameDescription = translate(reportConfig.groups.nameDescription);
    out.sourceDescription = translate(reportConfig.groups.sourceDescription);
    out.names.clear();
    for (const QReportName& name : reportConfig.names)
        out.names.insert(name.id, name.name);
    out.dvrNames = dvrs;
    out.title = manager->dvrName(m_deviceId) + QStringLiteral(": ") + translate(info.description)
        + QStringLiteral(": ") + translate(column.name);
    if (m_req.groupByTime)
        out.title += QStringLiteral(" - ") + scaleText(m_req.scale);
    return true;
}

QString QReportTable::name(QReportManager* manager) const
{
    QReportTableInfo info;
    return tableInfo(manager, info) ? info.title : translate(QStringLiteral("Error loading table name!"));
}

bool QReportTable::generate(QReportManager* manager, qint64 from, qint64 to, QReportDataTable& out) const
{
    if (!manager || from <= 0 || to <= 0 || from >= to)
        return false;
    QReportTableInfo info;
    if (!tableInfo(manager, info))
        return false;
    auto cmd = qCreateMessage<IfReportQuery>(manager->app());
    if (!cmd)
        return false;
    cmd->req() = m_req;
    cmd->req().date1 = reportDate(from);
    cmd->req().date2 = reportDate(to);
    if (!manager->execute(m_deviceId, cmd.get()))
        return false;
    out = QReportDataTable(cmd->res().cells, m_req, info);
    if (m_totals)
        addTotals(out);
    if (m_sortColumn != -1)
        out.sortByColumn(out.headerColumnCount() + m_sortColumn);
    return true;
}

void QReportTable::addTotals(QReportDataTable& table)
{
    const int c = table.columnCount();
    if (table.headerRowCount() > 0) {
        table.setValue(0, c, translateText("QReportTable", QStringLiteral("Total")));
        table.setValue(0, c + 1, translateText("QReportTable", QStringLiteral("Minimum")));
        table.setValue(0, c + 2, translateText("QReportTable", QStringLiteral("Maximum")));
        table.setValue(0, c + 3, translateText("QReportTable", QStringLiteral("Average")));
    }
    for (int i = table.headerRowCount(); i < table.rowCount(); ++i) {
        double sum = 0;
        double low = 0;
        double high = 0;
        int count = 0;
        for (int j = table.headerColumnCount(); j < c; ++j) {
            const QVariant v = table.value(i, j);
            if (!v.isValid())
                continue;
            const double x = v.toDouble();
            sum += x;
            low = count == 0 ? x : qMin(low, x);
            high = count == 0 ? x : qMax(high, x);
            ++count;
        }
        table.setValue(i, c, sum);
        table.setValue(i, c + 1, low);
        table.setValue(i, c + 2, high);
        table.setValue(i, c + 3, count ? sum / count : 0.0);
    }
}
