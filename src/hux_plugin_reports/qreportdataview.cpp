#include "qreportdataview.h"

#include "browser/qcsvexport.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "report/qreportmessages.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QLocale>
#include <QtGui/QCursor>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

#include <limits>

namespace {

const QString GroupPrefix = QStringLiteral("group.");
const QString ReportsObject = QString::fromLatin1(kReportsObject);
const QString DefaultMessage = QStringLiteral("DEFAULT_MESSAGE");
// The entries of "Show columns", in this order.
enum GroupEntry { GroupDvr = 0, GroupSource = 1, GroupItem = 2 };

// Saturating: a server's huge values must not overflow the row's sum.
qint64 addSaturated(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (!__builtin_add_overflow(a, b, &out))
        return out;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

qint64 mulSaturated(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (!__builtin_mul_overflow(a, b, &out))
        return out;
    return (a < 0) != (b < 0) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

QDate firstOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }

} // namespace

bool QTableDoubleItem::operator<(const QTableWidgetItem& other) const
{
    return text().toDouble() < other.text().toDouble();
}

QReportDataView::QReportDataView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    Q_ASSERTL(app);
    IfApp* core = app ? app->core() : nullptr;
    m_io = core ? core->ioManager() : nullptr;
    buildControls();
    m_date1->setDate(QDate::currentDate().addDays(-1));
    m_date2->setDate(QDate::currentDate());
    if (app) {
        m_dvrTree->setIconManager(app->icons());
        m_serverCombo->setIconManager(app->icons());
    }
    m_dvrTree->setAcceptDrops(false);
    m_dvrTree->setDragEnabled(false);
    m_dvrTree->setDragDropMode(QAbstractItemView::NoDragDrop);
    delete localSettings;
    delete globalSettings;
    // The combo's own choice signal: an index can stay the same while the chosen server changes
    // (the same row under another group).
    connect(m_serverCombo, &QXmlComboBox::currentItemChanged, this, &QReportDataView::currentServerChanged);

    fillServerList();
    for (const auto& entry : { qMakePair(tr("Sum"), QStringLiteral("sum")),
             qMakePair(tr("Minimum"), QStringLiteral("min")), qMakePair(tr("Maximum"), QStringLiteral("max")),
             qMakePair(tr("Average"), QStringLiteral("avg")) })
        m_valueCombo->addItem(entry.first, entry.second);
    m_tabs->setCurrentIndex(0);
    for (const auto& entry : { qMakePair(tr("Minute ( Quarters )"), QStringLiteral("minute")),
             qMakePair(tr("Hour"), QStringLiteral("hour")),
             qMakePair(tr("Day of week"), QStringLiteral("weekday")),
             qMakePair(tr("Day of month"), QStringLiteral("day")),
             qMakePair(tr("Month"), QStringLiteral("month")) })
        m_scaleCombo->addItem(entry.first, entry.second);
    m_scaleCombo->setCurrentIndex(0);
    setRangeDay();
    setCurrentQueryDevice(m_serverCombo->selectedObject());

    const QString rest = name.section(QLatin1Char('.'), 1);
    if (!rest.isEmpty()) {
        QConfigItemInfo info;
        setCurrentQueryDevice(info.parse(rest) ? info.device : QString());
    }
}

QReportDataView::~QReportDataView()
{
    if (m_proxy)
        m_proxy->release();
}

void QReportDataView::buildControls()
{
    setObjectName(QStringLiteral("QReportDataView"));
    setWindowTitle(tr("Reports "));
    resize(1101, 770);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    const auto arrow = [this, top] {
        auto* label = new QLabel(QStringLiteral(">"), this);
        top->addWidget(label);
    };

    auto* valueBox = new QGroupBox(tr("Choose value"), this);
    valueBox->setObjectName(QStringLiteral("groupBox"));
    auto* form = new QFormLayout(valueBox);
    auto* serverLabel = new QLabel(tr("Server to download reports from :"), valueBox);
    serverLabel->setObjectName(QStringLiteral("label_9"));
    form->addRow(serverLabel);
    m_serverCombo = new QXmlComboBox(valueBox);
    m_serverCombo->setObjectName(QStringLiteral("serverComboBox"));
    form->addRow(m_serverCombo);
    auto* reportLabel = new QLabel(tr("Report type :"), valueBox);
    reportLabel->setObjectName(QStringLiteral("label"));
    m_reportCombo = new QComboBox(valueBox);
    m_reportCombo->setObjectName(QStringLiteral("reportComboBox"));
    form->addRow(reportLabel, m_reportCombo);
    auto* columnLabel = new QLabel(tr("Report data :"), valueBox);
    columnLabel->setObjectName(QStringLiteral("label_2"));
    m_columnCombo = new QComboBox(valueBox);
    m_columnCombo->setObjectName(QStringLiteral("columnComboBox"));
    form->addRow(columnLabel, m_columnCombo);
    top->addWidget(valueBox);
    arrow();

    auto* scaleBox = new QGroupBox(tr("Choose time scale"), this);
    scaleBox->setObjectName(QStringLiteral("additionalRowsBox"));
    scaleBox->setMaximumWidth(220);
    auto* scaleForm = new QFormLayout(scaleBox);
    auto* scaleLabel = new QLabel(tr("Scale:"), scaleBox);
    scaleLabel->setObjectName(QStringLiteral("scaleLabel"));
    m_scaleCombo = new QComboBox(scaleBox);
    m_scaleCombo->setObjectName(QStringLiteral("scaleComboBox"));
    scaleForm->addRow(scaleLabel, m_scaleCombo);
    m_statistical = new QCheckBox(tr("Statistical view"), scaleBox);
    m_statistical->setObjectName(QStringLiteral("statisticalCheckBox"));
    m_statistical->setToolTip(
        tr("<html><head/><body><p>Group time values in selected time range according to "
           "selected statistical function. </p></body></html>"));
    scaleForm->addRow(m_statistical);
    m_valueLabel = new QLabel(tr("Statistics:"), scaleBox);
    m_valueLabel->setObjectName(QStringLiteral("valueLabel"));
    m_valueCombo = new QComboBox(scaleBox);
    m_valueCombo->setObjectName(QStringLiteral("valueComboBox"));
    scaleForm->addRow(m_valueLabel, m_valueCombo);
    top->addWidget(scaleBox);
    arrow();

    auto* groupBy = new QGroupBox(tr("Show columns"), this);
    groupBy->setObjectName(QStringLiteral("groupByBox"));
    auto* groupLayout = new QVBoxLayout(groupBy);
    m_groupWidget = new QListWidget(groupBy);
    m_groupWidget->setObjectName(QStringLiteral("groupWidget"));
    m_groupWidget->setSelectionMode(QAbstractItemView::NoSelection);
    for (const QString& text : { tr("DVR"), tr("Source"), tr("Item") }) {
        auto* item = new QListWidgetItem(text, m_groupWidget);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    groupLayout->addWidget(m_groupWidget);
    top->addWidget(groupBy);
    arrow();

    m_dvrBox = new QGroupBox(tr("DVR ( leave empty to show all )"), this);
    m_dvrBox->setObjectName(QStringLiteral("dvrBox"));
    m_dvrBox->setMaximumWidth(220);
    auto* dvrLayout = new QVBoxLayout(m_dvrBox);
    m_dvrTree = new QXmlTreeWidget(m_dvrBox);
    m_dvrTree->setObjectName(QStringLiteral("dvrTreeWidget"));
    m_dvrTree->setHeaderHidden(true);
    m_dvrTree->setSelectionMode(QAbstractItemView::NoSelection);
    dvrLayout->addWidget(m_dvrTree);
    top->addWidget(m_dvrBox);
    arrow();

    m_itemBox = new QGroupBox(tr("Item ( leave empty to show all )"), this);
    m_itemBox->setObjectName(QStringLiteral("itemBox"));
    m_itemBox->setMaximumWidth(220);
    auto* itemLayout = new QVBoxLayout(m_itemBox);
    m_itemWidget = new QListWidget(m_itemBox);
    m_itemWidget->setObjectName(QStringLiteral("itemWidget"));
    m_itemWidget->setSortingEnabled(true);
    m_itemWidget->setSelectionMode(QAbstractItemView::NoSelection);
    m_itemWidget->setUniformItemSizes(true);
    m_itemWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    itemLayout->addWidget(m_itemWidget);
    top->addWidget(m_itemBox);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabs, 1);
    auto* tableTab = new QWidget(m_tabs);
    tableTab->setObjectName(QStringLiteral("tableTab"));
    auto* tabLayout = new QVBoxLayout(tableTab);
    auto* row = new QHBoxLayout;
    tabLayout->addLayout(row);
    auto* config = new QToolButton(tableTab);
    config->setObjectName(QStringLiteral("configButton"));
    config->setIcon(QIcon(QStringLiteral(":/icons/edit.png")));
    config->setText(QStringLiteral("..."));
    row->addWidget(config);
    row->addStretch();
    QFont small = font();
    small.setPointSize(10);
    auto* fromLabel = new QLabel(tr("From :"), tableTab);
    fromLabel->setObjectName(QStringLiteral("label_3"));
    row->addWidget(fromLabel);
    m_date1 = new QDateEdit(tableTab);
    m_date1->setObjectName(QStringLiteral("dateEdit1"));
    m_date1->setFont(small);
    m_date1->setDisplayFormat(QStringLiteral("d MMMM yyyy"));
    row->addWidget(m_date1);
    auto* toLabel = new QLabel(tr("To : "), tableTab);
    toLabel->setObjectName(QStringLiteral("label_4"));
    row->addWidget(toLabel);
    m_date2 = new QDateEdit(tableTab);
    m_date2->setObjectName(QStringLiteral("dateEdit2"));
    m_date2->setFont(small);
    m_date2->setDisplayFormat(QStringLiteral("d MMMM yyyy"));
    row->addWidget(m_date2);
    auto* prev = new QToolButton(tableTab);
    prev->setObjectName(QStringLiteral("prevDateButton"));
    prev->setIcon(QIcon(QStringLiteral(":/icons/back.png")));
    prev->setText(tr("Previous"));
    prev->setToolTip(tr("Previous page"));
    row->addWidget(prev);
    auto* next = new QToolButton(tableTab);
    next->setObjectName(QStringLiteral("nextDateButton"));
    next->setIcon(QIcon(QStringLiteral(":/icons/forward.png")));
    next->setText(tr("Next"));
    next->setToolTip(tr("Next page"));
    row->addWidget(next);
    row->addStretch();
    auto* refresh
        = new QPushButton(QIcon(QStringLiteral(":/icons/browser_refresh.png")), tr("Refresh"), tableTab);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    row->addWidget(refresh);
    m_table = new QTableWidget(tableTab);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setSortingEnabled(true);
    m_table->setCornerButtonEnabled(false);
    m_table->horizontalHeader()->setDefaultSectionSize(60);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(25);
    tabLayout->addWidget(m_table, 1);
    m_tabs->addTab(tableTab, tr("Data preview"));

    connect(m_reportCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QReportDataView::setReport);
    connect(m_scaleCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QReportDataView::onScaleChanged);
    connect(refresh, &QPushButton::clicked, this, &QReportDataView::sendQuery);
    connect(m_itemWidget, &QListWidget::customContextMenuRequested, this, &QReportDataView::itemsContextMenu);
    connect(next, &QToolButton::clicked, this, &QReportDataView::nextDate);
    connect(prev, &QToolButton::clicked, this, &QReportDataView::prevDate);
    connect(m_groupWidget, &QListWidget::itemChanged, this, &QReportDataView::groupByChanged);
    connect(m_statistical, &QCheckBox::toggled, this, &QReportDataView::groupByChanged);
    connect(config, &QToolButton::clicked, this, &QReportDataView::configMenu);
}

template <class I> I* QReportDataView::create() const
{
    I* out = nullptr;
    if (!m_proxy || !m_io || !m_io->create(&out))
        return nullptr;
    return out;
}

bool QReportDataView::run(IfCmd* cmd, const QString& errorText)
{
    if (!cmd || !m_proxy)
        return false;
    m_proxy->send(cmd);
    return executeCmd(cmd, this, m_app ? m_app->log() : nullptr, errorText);
}

void QReportDataView::fillServerList()
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("item"));
    root.setAttribute(QStringLiteral("text"), tr("Select server ..."));
    doc.appendChild(root);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->devices())
        core->devices()->deviceTree(ReportsObject, root);
    const QSignalBlocker blocker(m_serverCombo);
    m_serverCombo->setContent(root, true);
}

void QReportDataView::setCurrentQueryDevice(const QString& device)
{
    if (m_proxy)
        m_proxy->release();
    m_proxy = nullptr;
    m_device = device;
    if (!device.isEmpty()) {
        const QConfigItemInfo info(ReportsObject, device);
        IfApp* core = m_app ? m_app->core() : nullptr;
        IfObjectManager* objects = core ? core->objects() : nullptr;
        if (!objects || !objects->object(info.name(), &m_proxy) || !m_proxy) {
            m_proxy = nullptr;
            qAssertL(false,
                "Q_VERIFY(m_app->core()->objects()->object(info.name(), &m_proxy)) failed at " __FILE__
                ":" Q_ASSERTL_STR(__LINE__),
                __FILE__, __LINE__);
        }
    }
    // Selecting it must not come back here as the user's choice.
    m_serverCombo->setSelectedObjectNoSignals(device);
    reload();
}

void QReportDataView::reload()
{
    loadReportTypes();
    loadDvrTree();
    groupByChanged();
}

void QReportDataView::refreshReportData() { reload(); }

void QReportDataView::loadReportTypes()
{
    m_reports.clear();
    {
        const QSignalBlocker blocker(m_reportCombo);
        m_reportCombo->clear();
    }
    auto* cmd = create<IfReportGetInfo>();
    if (!cmd)
        return;
    const bool ok = run(cmd, DefaultMessage);
    if (ok) {
        const QSignalBlocker blocker(m_reportCombo);
        for (const QReportInfo& info : cmd->res().info)
            if (info.active)
                m_reportCombo->addItem(QHuxUtils::translate(info.description, "reports.xml"), info.id);
    }
    cmd->release();
    if (ok)
        setReport(0);
}

void QReportDataView::loadDvrTree()
{
    m_dvrNames.clear();
    m_dvrTree->clear();
    if (auto* cmd = create<IfReportGetDvrNames>()) {
        if (run(cmd, DefaultMessage))
            showDvrNames(cmd->res());
        cmd->release();
    }
}

void QReportDataView::showDvrNames(const QReportGetDvrNamesRes& names)
{
    m_dvrNames.clear();
    m_dvrTree->clear();
    QDomDocument doc;
    QDomElement root;
    for (const QReportDvr& dvr : names.dvrs)
        m_dvrNames.insert(dvr.id, dvr.name);
    if (!names.dvrTree.isEmpty()) {
        // A server's text: no document type or entities (qParseItemXml refuses them).
        if (qParseItemXml(names.dvrTree, &doc))
            root = doc.documentElement();
    } else {
        root = doc.createElement(QStringLiteral("item"));
        root.setAttribute(QStringLiteral("text"), tr("DVRs"));
        root.setAttribute(QStringLiteral("object"), QStringLiteral("group.root"));
        doc.appendChild(root);
        for (const QReportDvr& dvr : names.dvrs) {
            QDomElement item = doc.createElement(QStringLiteral("item"));
            item.setAttribute(QStringLiteral("object"), dvr.id);
            item.setAttribute(QStringLiteral("icon"), dvr.id);
            item.setAttribute(QStringLiteral("text"), dvr.name);
            root.appendChild(item);
        }
    }
    const QSignalBlocker blocker(m_dvrTree);
    if (!root.isNull())
        m_dvrTree->setContent(root, true);
    m_dvrTree->expandAll();
    QTreeWidgetItemIterator it(m_dvrTree);
    for (; *it; ++it) {
        auto* item = static_cast<QXmlTreeWidgetItem*>(*it);
        if (item->object().startsWith(GroupPrefix))
            continue;
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(0, Qt::Unchecked);
    }
}

QReportQueryReq QReportDataView::currentQueryReq() const
{
    QReportQueryReq req;
    req.reportId = m_reportCombo->currentIndex() >= 0 ? m_reportCombo->currentData().toInt() : 0;
    req.column = m_columnCombo->currentIndex();
    req.groupByTime = m_statistical->isChecked();
    req.groupBySource = m_groupWidget->item(GroupSource)->checkState() == Qt::Checked;
    req.groupByName = m_groupWidget->item(GroupItem)->checkState() == Qt::Checked;
    req.groupByDvr = m_groupWidget->item(GroupDvr)->checkState() == Qt::Checked;
    req.scale = m_scaleCombo->currentData().toString();
    req.aggregateFunction = m_valueCombo->currentData().toString();
    req.dvrIds = m_dvrTree->checkedObjects(GroupPrefix);
    for (int i = 0; i < m_itemWidget->count(); ++i)
        if (m_itemWidget->item(i)->checkState() == Qt::Checked)
            req.nameIds << m_itemWidget->item(i)->data(Qt::UserRole).toInt();
    return req;
}

void QReportDataView::setQueryDates(QReportQueryReq& req) const
{
    const QDate from = m_date1->date();
    const QDate to = m_date2->date();
    QDate first = from;
    QDate end = to.addDays(1);
    if (m_rangeType == 1) {
        first = firstOfMonth(from);
        end = firstOfMonth(to).addMonths(1);
    } else if (m_rangeType == 2) {
        first = QDate(from.year(), 1, 1);
        end = QDate(to.year() + 1, 1, 1);
    }
    req.date1 = QReportDate { first.year(), first.month(), first.day() };
    req.date2 = QReportDate { end.year(), end.month(), end.day() };
}

void QReportDataView::clearTable()
{
    m_table->clear();
    m_table->setRowCount(0);
    m_table->setColumnCount(1);
    m_table->setColumnHidden(0, false);
    m_table->setHorizontalHeaderItem(0, new QTableWidgetItem(tr("Name")));
}

void QReportDataView::setReport(int index)
{
    clearTable();
    m_itemWidget->clear();
    m_columnCombo->clear();
    if (index < 0 || index >= m_reportCombo->count())
        return;
    const qint32 id = m_reportCombo->itemData(index).toInt();
    if (!m_reports.contains(id)) {
        if (auto* cmd = create<IfReportGetConfig>()) {
            cmd->req().reportId = id;
            if (run(cmd, DefaultMessage))
                m_reports.insert(id, cmd->res());
            cmd->release();
        }
    }
    const auto it = m_reports.constFind(id);
    if (it == m_reports.constEnd())
        return;
    const QReportGetConfigRes& config = *it;
    for (const QReportColumn& column : config.columns)
        m_columnCombo->addItem(QHuxUtils::translate(column.name, "reports.xml"));
    {
        // Only the texts change: not the user's grouping.
        const QSignalBlocker blocker(m_groupWidget);
        m_groupWidget->item(GroupSource)->setText(config.groups.sourceDescription);
        m_groupWidget->item(GroupSource)->setData(Qt::UserRole, config.groups.sourceType);
        m_groupWidget->item(GroupItem)->setText(config.groups.nameDescription);
    }
    m_itemBox->setTitle(QHuxUtils::translate(config.groups.nameDescription, "reports.xml") + QLatin1Char(' ')
        + tr("(leave empty to select all)"));
    for (const QReportName& name : config.names) {
        auto* item = new QListWidgetItem(name.name.isEmpty()
                ? config.groups.nameDescription + QLatin1Char(' ') + QString::number(name.id)
                : name.name);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setData(Qt::UserRole, name.id);
        m_itemWidget->addItem(item);
    }
}

void QReportDataView::onScaleChanged(int) { }

void QReportDataView::sendQuery()
{
    auto* cmd = create<IfReportQuery>();
    if (!cmd)
        return;
    cmd->req() = currentQueryReq();
    setQueryDates(cmd->req());
    const QReportQueryReq req = cmd->req();
    clearTable();
    if (run(cmd, tr("Unable to get report!")))
        showAnswer(req, cmd->res().cells);
    cmd->release();
}

void QReportDataView::showAnswer(const QReportQueryReq& req, const QList<QReportCell>& cells)
{
    clearTable();
    qint64 divisor = 1;
    const auto it = m_reports.constFind(req.reportId);
    if (req.aggregateFunction != QLatin1String("count") && it != m_reports.constEnd() && req.column >= 0
        && req.column < it->columns.size())
        divisor = it->columns.at(req.column).div;
    fillTable(req, cells, divisor);
    if (m_hideEmptyColumns)
        hideEmptyColumns();
    addStatistics();
    m_table->resizeColumnsToContents();
}

QString QReportDataView::formatValue(qint64 value, qint64 divisor)
{
    const quint64 d = quint64(divisor);
    const double shown = d == 0 || d == 1 ? double(value) : double(value) / double(divisor);
    return QString::number(shown, 'g', shown < 1000000.0 ? 6 : 15);
}

QTableDoubleItem* QReportDataView::valueItem(qint64 value, qint64 divisor) const
{
    auto* item = new QTableDoubleItem(formatValue(value, divisor));
    item->setData(Qt::UserRole, value);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QString QReportDataView::bucketLabel(const QString& date, const QString& scale, bool groupByTime)
{
    if (groupByTime) {
        bool ok = false;
        const qint64 n = date.toLongLong(&ok);
        if (!ok)
            return date;
        if (scale == QLatin1String("minute"))
            return QStringLiteral("%1:%2")
                .arg(n / 4, 2, 10, QLatin1Char('0'))
                .arg((n % 4) * 15, 2, 10, QLatin1Char('0'));
        // Out of range the locale has no name: the number itself.
        if (scale == QLatin1String("weekday") && n >= 1 && n <= 7)
            return QLocale::system().standaloneDayName(int(n), QLocale::LongFormat);
        if (scale == QLatin1String("month") && n >= 1 && n <= 12)
            return QLocale::system().standaloneMonthName(int(n), QLocale::LongFormat);
        return date;
    }
    const QStringList parts = date.split(QLatin1Char(':'));
    if (parts.size() != 5)
        return date;
    int v[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        v[i] = parts.at(i).toInt(&ok);
        if (!ok)
            return date;
    }
    const QDateTime at(QDate(v[0], v[1], v[2]), QTime(v[3], v[4], 0), Qt::LocalTime);
    if (!at.isValid())
        return date;
    QString format;
    if (scale == QLatin1String("minute"))
        format = QStringLiteral("yyyy.MM.dd hh:mm");
    else if (scale == QLatin1String("hour"))
        format = QStringLiteral("yyyy.MM.dd hh:00");
    else if (scale == QLatin1String("weekday") || scale == QLatin1String("day"))
        format = QStringLiteral("yyyy.MM.dd ddd");
    else if (scale == QLatin1String("month"))
        format = QStringLiteral("MMM yyyy.MM");
    else
        return date;
    return QLocale::system().toString(at, format);
}

QString QReportDataView::rowLabel(const QReportCell& cell, const QReportGetConfigRes* config) const
{
    QStringList parts;
    if (!cell.dvr_id.isEmpty())
        parts << m_dvrNames.value(cell.dvr_id, cell.dvr_id);
    if (cell.source != -1)
        parts << (config ? config->groups.sourceDescription : QString()) + QLatin1Char(' ')
                + QString::number(qint64(cell.source) + 1);
    if (cell.name_id != -1) {
        for (int i = 0; i < m_itemWidget->count(); ++i) {
            if (m_itemWidget->item(i)->data(Qt::UserRole).toInt() == cell.name_id) {
                parts << m_itemWidget->item(i)->text();
                break;
            }
        }
    }
    return parts.join(QStringLiteral(" - "));
}

void QReportDataView::fillTable(const QReportQueryReq& req, const QList<QReportCell>& cells, qint64 divisor)
{
    m_table->setSortingEnabled(false);
    m_table->horizontalHeader()->setSortIndicatorShown(false);
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    const auto it = m_reports.constFind(req.reportId);
    const QReportGetConfigRes* config = it != m_reports.constEnd() ? &*it : nullptr;
    QHash<QString, int> rows;
    QHash<QString, int> columns;
    for (const QReportCell& cell : cells) {
        const QString key
            = QStringLiteral("%1|%2|%3")
                  .arg(cell.dvr_id, QString::number(cell.source), QString::number(cell.name_id));
        int row = rows.value(key, -1);
        if (row < 0) {
            row = m_table->rowCount();
            m_table->insertRow(row);
            auto* name = new QTableWidgetItem(rowLabel(cell, config));
            name->setData(Qt::UserRole, key);
            m_table->setItem(row, 0, name);
            rows.insert(key, row);
        }
        int column = columns.value(cell.date, -1);
        if (column < 0) {
            column = m_table->columnCount();
            m_table->insertColumn(column);
            m_table->setHorizontalHeaderItem(
                column, new QTableWidgetItem(bucketLabel(cell.date, req.scale, req.groupByTime)));
            columns.insert(cell.date, column);
        }
        m_table->setItem(row, column, valueItem(cell.value, divisor));
    }
    m_table->setSortingEnabled(true);
}

qint64 QReportDataView::selectedDivisor() const
{
    const auto it = m_reports.constFind(m_reportCombo->currentData().toInt());
    const int column = m_columnCombo->currentIndex();
    if (m_reportCombo->currentIndex() < 0 || it == m_reports.constEnd() || column < 0
        || column >= it->columns.size())
        return 1;
    return it->columns.at(column).div;
}

void QReportDataView::addStatistics()
{
    const int rows = m_table->rowCount();
    if (rows == 0)
        return;
    const bool sorting = m_table->isSortingEnabled();
    m_table->setSortingEnabled(false);
    const int m = m_table->columnCount();
    m_table->setColumnCount(m + 4);
    const QString titles[] = { tr("Total"), tr("Minimum"), tr("Maximum"), tr("Average") };
    for (int i = 0; i < 4; ++i) {
        m_table->setHorizontalHeaderItem(m + i, new QTableWidgetItem(titles[i]));
        m_table->setColumnHidden(m + i, false);
    }
    const qint64 d = selectedDivisor();
    for (int r = 0; r < rows; ++r) {
        qint64 n = 0;
        qint64 sum = 0;
        qint64 minimum = std::numeric_limits<qint64>::max();
        // From the lowest value, so that a row of negative values has its own maximum.
        qint64 maximum = std::numeric_limits<qint64>::min();
        for (int c = 1; c < m; ++c) {
            const QTableWidgetItem* item = m_table->item(r, c);
            if (!item)
                continue;
            const qint64 v = item->data(Qt::UserRole).toLongLong();
            ++n;
            sum = addSaturated(sum, v);
            minimum = qMin(minimum, v);
            maximum = qMax(maximum, v);
        }
        if (n == 0)
            minimum = maximum = 0;
        m_table->setItem(r, m, valueItem(sum, d));
        m_table->setItem(r, m + 1, valueItem(minimum, d));
        m_table->setItem(r, m + 2, valueItem(maximum, d));
        m_table->setItem(r, m + 3, valueItem(sum, mulSaturated(n, d)));
    }
    m_table->setSortingEnabled(sorting);
}

void QReportDataView::hideEmptyColumns()
{
    for (int c = 0; c < m_table->columnCount(); ++c) {
        bool empty = true;
        for (int r = 0; r < m_table->rowCount() && empty; ++r) {
            const QTableWidgetItem* item = m_table->item(r, c);
            empty = !item || item->text().isEmpty();
        }
        m_table->setColumnHidden(c, empty);
    }
}

void QReportDataView::showOrHideEmptyColumns()
{
    m_hideEmptyColumns = !m_hideEmptyColumns;
    if (m_hideEmptyColumns) {
        hideEmptyColumns();
        return;
    }
    for (int c = 0; c < m_table->columnCount(); ++c)
        m_table->setColumnHidden(c, false);
}

void QReportDataView::setCurrentQueryReq(const QReportQueryReq& req)
{
    m_reportCombo->setCurrentIndex(m_reportCombo->findData(req.reportId));
    {
        const QSignalBlocker blocker(m_groupWidget);
        m_groupWidget->item(GroupDvr)->setCheckState(req.groupByDvr ? Qt::Checked : Qt::Unchecked);
        m_groupWidget->item(GroupSource)->setCheckState(req.groupBySource ? Qt::Checked : Qt::Unchecked);
        m_groupWidget->item(GroupItem)->setCheckState(req.groupByName ? Qt::Checked : Qt::Unchecked);
    }
    m_statistical->setChecked(req.groupByTime);
    m_columnCombo->setCurrentIndex(req.column);
    m_scaleCombo->setCurrentIndex(qMax(m_scaleCombo->findData(req.scale), 0));
    m_valueCombo->setCurrentIndex(qMax(m_valueCombo->findData(req.aggregateFunction), 0));
    {
        const QSignalBlocker blocker(m_dvrTree);
        m_dvrTree->setCheckedObjects(QSet<QString>(req.dvrIds.cbegin(), req.dvrIds.cend()), GroupPrefix);
    }
    for (int i = 0; i < m_itemWidget->count(); ++i) {
        QListWidgetItem* item = m_itemWidget->item(i);
        item->setCheckState(
            req.nameIds.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
    groupByChanged();
}

void QReportDataView::groupByChanged()
{
    m_dvrBox->setVisible(m_groupWidget->item(GroupDvr)->checkState() == Qt::Checked);
    m_itemBox->setVisible(m_groupWidget->item(GroupItem)->checkState() == Qt::Checked);
    m_valueLabel->setVisible(m_statistical->isChecked());
    m_valueCombo->setVisible(m_statistical->isChecked());
}

void QReportDataView::setRange(int type)
{
    m_rangeType = type;
    static const char* const formats[] = { "dddd d-MM-yyyy", "MMMM MM-yyyy", "yyyy" };
    static const QDateTimeEdit::Section sections[]
        = { QDateTimeEdit::DaySection, QDateTimeEdit::MonthSection, QDateTimeEdit::YearSection };
    for (QDateEdit* edit : { m_date1, m_date2 }) {
        edit->setDisplayFormat(QLatin1String(formats[type]));
        edit->setCurrentSection(sections[type]);
        edit->setCalendarPopup(type == 0);
    }
}

void QReportDataView::setRangeDay() { setRange(0); }
void QReportDataView::setRangeMonth() { setRange(1); }
void QReportDataView::setRangeYear() { setRange(2); }

void QReportDataView::moveDates(int step)
{
    for (QDateEdit* edit : { m_date1, m_date2 }) {
        const QDate d = edit->date();
        // addMonths and addYears keep the day where the target month has it, else take its last.
        edit->setDate(m_rangeType == 0 ? d.addDays(step)
                : m_rangeType == 1     ? d.addMonths(step)
                                       : d.addYears(step));
    }
    sendQuery();
}

void QReportDataView::nextDate() { moveDates(1); }
void QReportDataView::prevDate() { moveDates(-1); }

void QReportDataView::itemsContextMenu(const QPoint& pos)
{
    QHuxUtils::listSelectionMenu(this, pos, m_itemWidget);
}

void QReportDataView::configMenu()
{
    QMenu menu(this);
    QAction* day = menu.addAction(tr("Day"));
    QAction* month = menu.addAction(tr("Month"));
    QAction* year = menu.addAction(tr("Year"));
    QAction* ranges[] = { day, month, year };
    for (int i = 0; i < 3; ++i) {
        ranges[i]->setCheckable(true);
        ranges[i]->setChecked(i == m_rangeType);
    }
    menu.addSeparator();
    QAction* update = menu.addAction(tr("Update report data now ..."));
    menu.addSeparator();
    QAction* csv = menu.addAction(tr("Export to CSV file ..."));
    QAction* chosen = QHuxUtils::execMenu(&menu, QCursor::pos());
    if (chosen == day)
        setRangeDay();
    else if (chosen == month)
        setRangeMonth();
    else if (chosen == year)
        setRangeYear();
    else if (chosen == update)
        updateReportData();
    else if (chosen == csv)
        exportCSV();
}

void QReportDataView::updateReportData()
{
    if (auto* cmd = create<IfReportUpdateData>()) {
        run(cmd, DefaultMessage);
        cmd->release();
    }
}

void QReportDataView::exportCSV()
{
    exportCsvFile(this, tr("Export table"), QStringLiteral("reportData"),
        [this](QHuxUtils::CsvWriter& csv) { QHuxUtils::exportTableToCsv(m_table, csv, true, false); });
}

void QReportDataView::currentServerChanged() { setCurrentQueryDevice(m_serverCombo->selectedObject()); }
