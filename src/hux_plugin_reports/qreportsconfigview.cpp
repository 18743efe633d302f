#include "qreportsconfigview.h"

#include "qreportdataview.h"

#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qhuxutils.h"
#include "report/qreportmessages.h"
#include "texts/qtimestamp.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTimeEdit>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

QLabel* heading(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(105, 105, 105));
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setStyleSheet(QStringLiteral("QLabel { background-color: rgb(105, 105, 105); color: white; }"));
    label->setFrameShape(QFrame::NoFrame);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setMargin(10);
    return label;
}

} // namespace

QReportsConfigView::QReportsConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("QReportsConfigView"));
    setWindowTitle(tr("Reports config"));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabs);

    auto* config = new QWidget(m_tabs);
    config->setObjectName(QStringLiteral("tab"));
    auto* grid = new QGridLayout(config);
    grid->addWidget(heading(config, "configLabel_3", tr("Active reports")), 0, 0, 1, 3);
    auto* hourLabel = new QLabel(tr("Update report data everyday at :"), config);
    hourLabel->setObjectName(QStringLiteral("hourLabel"));
    grid->addWidget(hourLabel, 1, 0);
    m_hour = new QTimeEdit(config);
    m_hour->setObjectName(QStringLiteral("hourTimeEdit"));
    m_hour->setWrapping(true);
    m_hour->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    grid->addWidget(m_hour, 1, 1);
    auto* update = new QPushButton(
        QIcon(QStringLiteral(":/icons/browser_refresh.png")), tr("Update report data now ..."), config);
    update->setObjectName(QStringLiteral("updateButton"));
    grid->addWidget(update, 1, 2);
    m_reports = new QListWidget(config);
    m_reports->setObjectName(QStringLiteral("reportsWidget"));
    grid->addWidget(m_reports, 2, 0, 1, 3);
    auto* save = new QPushButton(QIcon(QStringLiteral(":/icons/apply.png")), tr("Apply changes"), config);
    save->setObjectName(QStringLiteral("saveButton"));
    grid->addWidget(save, 3, 2);
    auto* desc = new QLabel(config);
    desc->setObjectName(QStringLiteral("descLabel"));
    desc->setWordWrap(true);
    desc->setText(
        tr("<html><head/><body><p><span style=\" font-weight:600;\">Reports</span> presents various "
           "statistics and aggregated data in table or on charts.</p><p>If the required report type is "
           "not available by default you can try to use <span style=\" font-weight:600;\">Counter "
           "</span>module to count your own types of events. <span style=\" "
           "font-weight:600;\">Reports</span> are not generated real-time but are generated from "
           "aggregated data which is updated from all system events once a day. It is recommended to "
           "turn off unused reports to save  database disk space.</p></body></html>"));
    grid->addWidget(desc, 4, 0, 1, 3);
    m_tabs->addTab(config, tr("Configuration"));

    auto* statusTab = new QWidget(m_tabs);
    statusTab->setObjectName(QStringLiteral("tab_2"));
    auto* statusLayout = new QVBoxLayout(statusTab);
    statusLayout->addWidget(heading(statusTab, "configLabel_2", tr("Report status browser")));
    m_status = new QTreeWidget(statusTab);
    m_status->setObjectName(QStringLiteral("statusTreeWidget"));
    m_status->setColumnCount(3);
    m_status->setHeaderLabels({ tr("Report"), tr("DVR"), tr("Status") });
    m_status->setMinimumWidth(600);
    m_status->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_status->setAlternatingRowColors(true);
    m_status->setSelectionMode(QAbstractItemView::SingleSelection);
    m_status->setSelectionBehavior(QAbstractItemView::SelectRows);
    statusLayout->addWidget(m_status);
    auto* row = new QHBoxLayout;
    auto* showLast = new QLabel(tr("Show last:"), statusTab);
    showLast->setObjectName(QStringLiteral("label"));
    row->addWidget(showLast);
    m_range = new QSpinBox(statusTab);
    m_range->setObjectName(QStringLiteral("rangeSpinBox"));
    m_range->setRange(1, 365);
    m_range->setSuffix(tr(" days"));
    row->addWidget(m_range);
    m_errorsOnly = new QCheckBox(tr("Show only errors"), statusTab);
    m_errorsOnly->setObjectName(QStringLiteral("errorsCheckBox"));
    row->addWidget(m_errorsOnly);
    row->addStretch();
    auto* refresh
        = new QPushButton(QIcon(QStringLiteral(":/icons/browser_refresh.png")), tr("Update"), statusTab);
    refresh->setObjectName(QStringLiteral("updateStatusButton"));
    row->addWidget(refresh);
    statusLayout->addLayout(row);
    m_tabs->addTab(statusTab, tr("Status"));
    m_viewer = new QReportDataView(m_app, QStringLiteral("ReportDataView"), nullptr, nullptr, QContextData(), m_tabs);
    m_tabs->addTab(m_viewer, tr("Viewer"));
    m_tabs->setCurrentIndex(0);

    connect(save, &QPushButton::clicked, this, &QReportsConfigView::saveSettings);
    connect(update, &QPushButton::clicked, this, &QReportsConfigView::updateNow);
    connect(refresh, &QPushButton::clicked, this, &QReportsConfigView::sendQuery);
    connect(m_tabs, &QTabWidget::currentChanged, this, &QReportsConfigView::tabChanged);
    delete localSettings;
    delete globalSettings;

    m_proxyName = name.section(QLatin1Char('.'), 1);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!core || !core->objects() || m_proxyName.isEmpty() || !core->objects()->object(m_proxyName, &m_proxy)
        || !m_proxy) {
        m_proxy = nullptr;
        return;
    }
    if (!m_proxy->isConnected() && m_app->log())
        m_app->log()->write(QStringLiteral("Reports object %1 is not connected").arg(m_proxyName));
    loadInfo();
}

QReportsConfigView::~QReportsConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

QString QReportsConfigView::viewerDevice() const
{
    QConfigItemInfo info;
    return info.parse(m_proxyName) ? info.device : QString();
}

void QReportsConfigView::loadInfo()
{
    m_errorsOnly->setChecked(false);
    m_range->setValue(7);
    loadTypes();
    // Whatever the list did, the viewer shows the configured server.
    const QString device = viewerDevice();
    if (!device.isEmpty())
        m_viewer->setCurrentQueryDevice(device);
}

void QReportsConfigView::loadTypes()
{
    auto cmd = qCreateMessage<IfReportGetInfo>(m_app);
    if (!cmd || !m_proxy)
        return;
    m_proxy->send(cmd.get());
    if (!executeCmd(cmd.get(), this, m_app->log(), tr("Unable to get report type list!")))
        return;
    for (const QReportInfo& info : cmd->res().info) {
        auto* item = new QListWidgetItem(
            QStringLiteral("%1. %2").arg(info.id).arg(QHuxUtils::translate(info.description, "reports.xml")),
            m_reports);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(info.active ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, info.id);
    }
    m_hour->setTime(QTime::fromString(cmd->res().hour, Qt::TextDate));
}

void QReportsConfigView::saveSettings()
{
    applySettings();
    // Whether the server took the changes or not, the viewer shows what it has now.
    m_viewer->refreshReportData();
}

void QReportsConfigView::applySettings()
{
    auto cmd = qCreateMessage<IfReportSetInfo>(m_app);
    if (!cmd || !m_proxy)
        return;
    cmd->req().hour = m_hour->time().toString(Qt::TextDate);
    for (int i = 0; i < m_reports->count(); ++i) {
        const QListWidgetItem* item = m_reports->item(i);
        cmd->req().active << QReportActivation { item->data(Qt::UserRole).toInt(),
            item->checkState() == Qt::Checked };
    }
    m_proxy->send(cmd.get());
    executeCmd(cmd.get(), this, m_app->log());
}

void QReportsConfigView::sendQuery()
{
    auto cmd = qCreateMessage<IfReportGetStatus>(m_app);
    if (!cmd || !m_proxy)
        return;
    const QDateTime from(QDate::currentDate().addDays(-m_range->value()), m_hour->time(), Qt::LocalTime);
    cmd->req().from = from.toMSecsSinceEpoch();
    cmd->req().errorsOnly = m_errorsOnly->isChecked();
    m_proxy->send(cmd.get());
    if (!executeCmd(cmd.get(), this, m_app->log(), tr("Unable to get report status!")))
        return;
    m_status->setSortingEnabled(false);
    m_status->clear();
    for (const QReportStatus& status : cmd->res().status)
        addStatusItem(status);
    m_status->setSortingEnabled(true);
    m_status->expandAll();
    m_status->resizeColumnToContents(0);
    m_status->resizeColumnToContents(1);
}

QTreeWidgetItem* QReportsConfigView::dateItem(const QString& date)
{
    for (int i = 0; i < m_status->topLevelItemCount(); ++i)
        if (m_status->topLevelItem(i)->text(0) == date)
            return m_status->topLevelItem(i);
    auto* item = new QTreeWidgetItem(m_status, { date });
    item->setFirstColumnSpanned(true);
    return item;
}

void QReportsConfigView::addStatusItem(const QReportStatus& status)
{
    const QString date = QTimestamp::toDateString(status.date);
    const QString text = !status.error.isEmpty() ? status.error : status.status ? tr("OK") : tr("Error");
    new QTreeWidgetItem(dateItem(date), { status.reportName, status.deviceName, text });
}

void QReportsConfigView::updateNow()
{
    auto cmd = qCreateMessage<IfReportUpdateData>(m_app);
    if (!cmd || !m_proxy)
        return;
    m_proxy->send(cmd.get());
    if (executeCmd(cmd.get(), this, m_app->log()))
        m_status->clear();
}

void QReportsConfigView::tabChanged(int index)
{
    if (index != 1 || !m_statusPending)
        return;
    m_statusPending = false;
    sendQuery();
}
