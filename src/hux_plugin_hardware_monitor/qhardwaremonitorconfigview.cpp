#include "qhardwaremonitorconfigview.h"
#include "qobjectviewpoll.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "dialogs/qcmddialog.h"
#include "hardwaremonitor/qhardwaremonitormessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "widgets/qconfigheaderlabel.h"

#include <QtCore/QLocale>
#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const int DefaultInterval = 10;

// The locale's decimal sign, no group separators: readings are short and 1024 stays "1024".
QLocale numbers()
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

QString general(double value) { return numbers().toString(value, 'g', 6); }

QSpinBox* spinBox(const char* name, int maximum, const QString& suffix, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(0, maximum);
    box->setSuffix(suffix);
    return box;
}

QLabel* label(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

QHardwareMonitorConfigView::QHardwareMonitorConfigView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    IfApp* core = app ? app->core() : nullptr;
    m_io = core ? core->ioManager() : nullptr;
    m_callback.reset(new QCoreCallback(app ? app->guiThread() : nullptr));
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
    connect(m_timer, &QTimer::timeout, this, &QHardwareMonitorConfigView::getSensorValues);
    // clicked, not toggled: a check made by the view itself does not reset the interval.
    connect(m_monitor, &QCheckBox::clicked, this, &QHardwareMonitorConfigView::enableMonitor);
    // Tree order; indexed by sensor type (0 temperature, 1 fan, 2 free space, 3 load).
    const int order[4] = { 0, 2, 1, 3 };
    const QString texts[4] = { tr("Temperature"), tr("Fan"), tr("Free space"), tr("Load") };
    for (int type : order) {
        auto* item = new QTreeWidgetItem(m_tree, QStringList(texts[type]));
        item->setFlags(Qt::ItemIsEnabled);
        item->setHidden(true);
        m_groups[type] = item;
    }
    const QString objectName = viewObjectName(viewName);
    if (core && core->objects() && !objectName.isEmpty() && !core->objects()->object(objectName, &m_proxy))
        m_proxy = nullptr;
    loadLimits();
    connect(m_apply, &QPushButton::clicked, this, &QHardwareMonitorConfigView::setMonitorLimits);
}

QHardwareMonitorConfigView::~QHardwareMonitorConfigView()
{
    m_callback->disconnectAll();
    dropSensorsCmd();
    if (m_proxy)
        m_proxy->release();
}

void QHardwareMonitorConfigView::buildForm()
{
    setObjectName(QStringLiteral("QHardwareMonitorConfigView"));
    resize(600, 550);
    setWindowTitle(tr("PC health"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* intervalWidget = new QWidget(this);
    intervalWidget->setObjectName(QStringLiteral("timeIntervalConfigWidget"));
    auto* intervalLayout = new QHBoxLayout(intervalWidget);
    intervalLayout->setContentsMargins(1, 1, 1, 1);
    grid->addWidget(intervalWidget, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    grid->addWidget(m_tabs, 0, 1);

    auto* status = new QWidget(m_tabs);
    status->setObjectName(QStringLiteral("tab"));
    auto* statusLayout = new QVBoxLayout(status);
    m_tree = new QTreeWidget(status);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setColumnCount(3);
    m_tree->setHeaderLabels({ tr("Sensor"), tr("Value"), QString() });
    m_tree->setMinimumWidth(400);
    m_tree->header()->setDefaultSectionSize(280);
    statusLayout->addWidget(m_tree);
    auto* desc = label(QString(), "descLabel", status);
    desc->setWordWrap(true);
    desc->setTextFormat(Qt::RichText);
    desc->setText(tr("<p><span style=\"font-weight:600;\">PC sensor</span> monitors the state of the "
                     "<span style=\"font-weight:600;\">PC</span>. When a sensor value exceeds its threshold, a "
                     "<span style=\"font-weight:600;\">DVR event</span> of "
                     "<span style=\"font-weight:600;\">Critical</span> priority is generated.</p>"
                     "<p>Number of available sensors depends on system and hardware capabilities and may be "
                     "different on different machines.</p>"));
    statusLayout->addWidget(desc);
    m_tabs->addTab(status, tr("Sensor status"));

    auto* config = new QWidget(m_tabs);
    config->setObjectName(QStringLiteral("tab_2"));
    auto* form = new QGridLayout(config);
    QLabel* general = makeTallConfigHeaderLabel(tr("General configuration"), QStringLiteral("configLabel_2"), config);
    form->addWidget(general, 1, 0, 1, 4);
    m_monitor = new QCheckBox(tr("Monitor hardware status every:"), config);
    m_monitor->setObjectName(QStringLiteral("monitorEnableCheckBox"));
    m_monitor->setChecked(true);
    form->addWidget(m_monitor, 2, 0, 1, 2);
    m_interval = new QSpinBox(config);
    m_interval->setObjectName(QStringLiteral("timeIntervalSpinBox"));
    m_interval->setMinimum(1);
    m_interval->setMaximum(99999);
    m_interval->setValue(DefaultInterval);
    m_interval->setSuffix(tr(" sec"));
    form->addWidget(m_interval, 2, 2);
    QLabel* levels = makeTallConfigHeaderLabel(tr("Alarm levels"), QStringLiteral("configLabel_1"), config);
    form->addWidget(levels, 4, 0, 1, 4);
    const QString degrees = tr(" %1C").arg(QChar(0x00B0));
    form->addWidget(label(tr("Maxmial CPU temperature:"), "cpuMaxTempLabel", config), 5, 0, 1, 2);
    m_cpu = spinBox("cpuMaxTempSpinBox", 999, degrees, config);
    form->addWidget(m_cpu, 5, 2);
    form->addWidget(label(tr("Maximal GPU temperature:"), "gpuMaxTempLabel", config), 6, 0, 1, 2);
    m_gpu = spinBox("gpuMaxTempSpinBox", 999, degrees, config);
    form->addWidget(m_gpu, 6, 2);
    form->addWidget(label(tr("Maximal disk temperature:"), "hddMaxTempLabel", config), 7, 0, 1, 2);
    m_hddTemp = spinBox("hddMaxTempSpinBox", 999, degrees, config);
    form->addWidget(m_hddTemp, 7, 2);
    form->addWidget(label(tr("Monitor free space on disks larger than:"), "hddMinSizeLabel", config), 8, 0, 1, 2);
    m_diskSize = new QDoubleSpinBox(config);
    m_diskSize->setObjectName(QStringLiteral("hddMinSizeSpinBox"));
    m_diskSize->setDecimals(3);
    m_diskSize->setRange(0, 1000000);
    m_diskSize->setSingleStep(0.001);
    m_diskSize->setSuffix(tr(" GB"));
    form->addWidget(m_diskSize, 8, 2);
    form->addWidget(label(tr("Minimal disk free space:"), "hddMinFreeSpaceLabel", config), 9, 0, 1, 2);
    m_freeSpace = spinBox("hddMinFreeSpaceSpinBox", 99999, tr(" MB"), config);
    form->addWidget(m_freeSpace, 9, 2);
    m_apply = new QPushButton(tr("Apply"), config);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    form->addWidget(m_apply, 11, 1, 1, 2);
    form->setRowStretch(12, 1);
    m_tabs->addTab(config, tr("Configuration"));
    m_tabs->setCurrentIndex(0);

    setTabOrder(m_tree, m_cpu);
    setTabOrder(m_cpu, m_gpu);
    setTabOrder(m_gpu, m_hddTemp);
    setTabOrder(m_hddTemp, m_diskSize);
    setTabOrder(m_diskSize, m_freeSpace);
}

QTreeWidgetItem* QHardwareMonitorConfigView::group(int sensorType) const
{
    return sensorType >= 0 && sensorType < 4 ? m_groups[sensorType] : nullptr;
}

bool QHardwareMonitorConfigView::connected() const { return m_proxy && m_proxy->isConnected() && m_io; }

void QHardwareMonitorConfigView::loadLimits()
{
    if (!connected())
        return;
    IfHardwareMonitorGetLimits* cmd = nullptr;
    if (!m_io->create(&cmd) || !cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"))) {
        const QHardwareMonitorGetLimitsRes& res = cmd->res();
        limitsToForm(res.limits);
        m_monitor->setChecked(res.timeInterval > 0);
        m_interval->setValue(std::max(res.timeInterval, 1));
        m_interval->setEnabled(res.timeInterval > 0);
        getSensorValues();
    }
    cmd->release();
}

void QHardwareMonitorConfigView::limitsToForm(const QHardwareMonitorLimits& limits)
{
    m_cpu->setValue(limits.cpuMaxTemp);
    m_gpu->setValue(limits.gpuMaxTemp);
    m_hddTemp->setValue(limits.hddMaxTemp);
    // Megabytes on the wire, gigabytes in the form.
    m_diskSize->setValue(limits.minDiskSize / 1024.0);
    m_freeSpace->setValue(limits.minFreeSpace);
}

QHardwareMonitorLimits QHardwareMonitorConfigView::limitsFromForm() const
{
    QHardwareMonitorLimits limits;
    limits.cpuMaxTemp = m_cpu->value();
    limits.gpuMaxTemp = m_gpu->value();
    limits.hddMaxTemp = m_hddTemp->value();
    // std::llround takes halves away from zero; the box's range keeps it inside an int.
    limits.minDiskSize = qint32(std::llround(m_diskSize->value() * 1024.0));
    limits.minFreeSpace = m_freeSpace->value();
    return limits;
}

void QHardwareMonitorConfigView::dropSensorsCmd()
{
    if (m_sensorsCmd) {
        m_sensorsCmd->release();
        m_sensorsCmd = nullptr;
    }
}

void QHardwareMonitorConfigView::getSensorValues()
{
    if (!connected())
        return;
    // Subscriptions go first: a stale completion never reaches the next command's handler.
    m_callback->disconnectAll();
    dropSensorsCmd();
    if (!m_io->create(&m_sensorsCmd) || !m_sensorsCmd) {
        m_sensorsCmd = nullptr;
        return;
    }
    // Asked again on the view's timer: the log keeps only a changed failure.
    m_sensorsCmd->setRepeated();
    m_callback->connectEmpty(m_sensorsCmd->notifier(), this, &QHardwareMonitorConfigView::onSensorValues);
    m_proxy->send(m_sensorsCmd);
}

void QHardwareMonitorConfigView::onSensorValues()
{
    Q_ASSERTL(m_sensorsCmd);
    if (!m_sensorsCmd || !m_sensorsCmd->isFinished())
        return;
    m_callback->disconnectAll();
    // A failed poll keeps the last readings.
    if (m_sensorsCmd->isSuccess())
        showSensorValues(m_sensorsCmd->res().values);
    dropSensorsCmd();
    scheduleNextPoll();
}

void QHardwareMonitorConfigView::scheduleNextPoll()
{
    if (!m_monitor->isChecked())
        return;
    // Twice per monitoring interval, at most once a second.
    m_timer->start(std::max(m_interval->value() * 500, 1000));
}

QString QHardwareMonitorConfigView::sensorValueText(int sensorType, qint64 value)
{
    const double hundredths = double(value) / 100.0;
    switch (sensorType) {
    case 0:
        return QStringLiteral("%1 %2C").arg(general(hundredths)).arg(QChar(0x00B0));
    case 1:
        return QStringLiteral("%1 rpm").arg(general(hundredths));
    case 2:
        if (value <= 1024)
            return QStringLiteral("%1 MB").arg(numbers().toString(value));
        return QStringLiteral("%1 GB").arg(numbers().toString(double(value) / 1024.0, 'f', 1));
    case 3:
        return QStringLiteral("%1 %").arg(general(hundredths));
    default:
        return general(hundredths);
    }
}

void QHardwareMonitorConfigView::showSensorValues(const QList<QHardwareMonitorSensorValue>& values)
{
    for (QTreeWidgetItem* g : m_groups)
        qDeleteAll(g->takeChildren());
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    for (const QHardwareMonitorSensorValue& v : values) {
        auto* item = new QTreeWidgetItem(QStringList { v.sourceName, sensorValueText(v.sensorType, v.value) });
        item->setFlags(Qt::ItemIsEnabled);
        if (icons)
            item->setIcon(0, icons->icon(v.alarm ? QStringLiteral("warning") : QStringLiteral("ok")));
        QTreeWidgetItem* parent = group(v.sensorType);
        if (!parent) {
            Q_ASSERTL(0);
            delete item;
            continue;
        }
        parent->addChild(item);
    }
    for (QTreeWidgetItem* g : m_groups)
        g->setHidden(g->childCount() == 0);
    m_tree->expandAll();
    m_tree->resizeColumnToContents(0);
    m_tree->setColumnWidth(0, m_tree->columnWidth(0) + 30);
}

void QHardwareMonitorConfigView::enableMonitor(bool on)
{
    // Nothing is sent until Apply.
    m_interval->setValue(on ? DefaultInterval : 1);
    m_interval->setEnabled(on);
}

void QHardwareMonitorConfigView::setMonitorLimits()
{
    if (!connected())
        return;
    IfHardwareMonitorSetLimits* cmd = nullptr;
    if (!m_io->create(&cmd) || !cmd)
        return;
    cmd->req().timeInterval = m_monitor->isChecked() ? m_interval->value() : 0;
    cmd->req().limits = limitsFromForm();
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"));
    cmd->release();
    // Whatever the outcome: a pending reading no longer reaches the view, and polling starts anew.
    m_timer->stop();
    m_callback->disconnectAll();
    getSensorValues();
}
