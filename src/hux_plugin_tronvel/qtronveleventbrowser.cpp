#include "qtronveleventbrowser.h"

#include "qtronveldatabasedialog.h"
#include "qtronvelstoredsearch.h"
#include "qtronveltreewidgetitem.h"

#include "app/qhuxfiledialog.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qexportvideosequencesdialog.h"
#include "files/qsystemreport.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/gridlayoutmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "layouts/qgridlayoutsettings.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "tronvel/qtronvelmessages.h"

#include <QtCore/QFile>
#include <QtGui/QDoubleValidator>
#include <QtGui/QShowEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtXml/QDomDocument>

#include <cmath>

namespace {

QTronvelEventBrowser::Clock& clockHook()
{
    static QTronvelEventBrowser::Clock clock;
    return clock;
}

QDateTime localNow() { return clockHook() ? clockHook()() : QDateTime::currentDateTime(); }

const QString kHeaderState = QStringLiteral("headerState");
const QString kNames = QStringLiteral("requestNames");
const QString kRequests = QStringLiteral("requests");
const QString kAssertCounts = QStringLiteral("Q_ASSERTL(names.size() == requests.size())");
const QString kAssertIndex = QStringLiteral("Q_ASSERTL(m_requests.size() > index)");
const QString kAssertPlayer = QStringLiteral("Q_ASSERTL(m_player)");

QString textColumn(int k) { return QStringLiteral("pml_P%1v").arg(k); }
QString numberColumn(int k) { return QStringLiteral("pml_P%1d").arg(k); }

QStringList splitCameras(const QString& text) { return text.split(QLatin1Char(','), Qt::SkipEmptyParts); }

int indexOfData(QComboBox* box, const QString& value)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i, Qt::UserRole).toString() == value)
            return i;
    return -1;
}

QString decimalText(const QLocale& locale, qint64 value) { return locale.toString(double(value) / 10000.0, 'g', 4); }

} // namespace

void QTronvelEventBrowser::setClock(Clock clock) { clockHook() = std::move(clock); }

QString QTronvelEventBrowser::formatDecimal(qint64 value) { return decimalText(QLocale(), value); }

QTronvelEventBrowser::QTronvelEventBrowser(const QString& device, HuxInterface* app, const QString&,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QItemContext& context,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_device(device)
    , m_settings(localSettings)
    , m_context(context)
{
    buildForm();
    delete globalSettings;
    if (app && app->settings()) {
        m_searches = app->settings()->globalSettings(QStringLiteral("TronvelEventSearches"));
        if (m_searches)
            m_searches->setParent(this);
    }
    for (int i = 0; i < NumberRows; ++i)
        m_values[i]->setValidator(new QDoubleValidator(m_values[i]));
    IfApp* core = app ? app->core() : nullptr;
    const QConfigItemInfo info(QStringLiteral("object.tronvel"), device);
    if (!core || !core->objects() || !core->objects()->object(info.name(), &m_proxy)) {
        m_proxy = nullptr;
        logText(QStringLiteral("Q_VERIFYL(m_app->core()->objects()->object(info.name(), &m_proxy)) failed at "
                               __FILE__ ":" Q_ASSERTL_STR(__LINE__)));
    }
    m_events->setItemDelegateForColumn(1, new QTimestampItemDelegate(m_events));
    m_events->setColumnHidden(0, true);
    m_events->header()->setSectionsMovable(true);
    if (m_settings)
        m_events->header()->restoreState(m_settings->value(kHeaderState).toByteArray());
    m_events->sortByColumn(1, Qt::DescendingOrder);
    // From yesterday's start to the end of the time menu's "Today", 23:59:59.999.
    const auto today = QHuxUtils::namedTimeRange(QHuxUtils::NamedTimeRange::Today, localNow());
    m_beginEdit->setDateTime(today.first.addDays(-1));
    m_endEdit->setDateTime(today.second);

    const int number = m_context.value(QStringLiteral("archnum"), -1).toInt();
    ArchiveInterface* archive = app ? app->archive() : nullptr;
    if (archive) {
        m_player = archive->player(number < 0 ? 0 : number);
        if (QObject* playerObject = archive->playerObject(number < 0 ? 0 : number))
            connect(playerObject, SIGNAL(mapRangeChanged(qint64, qint64)), this,
                SLOT(archiveMapRangeChanged(qint64, qint64)));
    }
    connect(m_searchButton, &QPushButton::clicked, this, &QTronvelEventBrowser::browseEvents);
    connect(m_hideButton, &QPushButton::clicked, this, &QTronvelEventBrowser::showHideQueryWidget);
    connect(m_timeButton, &QToolButton::clicked, this, &QTronvelEventBrowser::showTimeMenu);
    connect(m_predefined, QOverload<int>::of(&QComboBox::activated), this, &QTronvelEventBrowser::requestActivated);
    connect(m_events, &QTreeWidget::itemDoubleClicked, this, &QTronvelEventBrowser::doubleClicked);
    connect(m_events, &QTreeWidget::customContextMenuRequested, this, &QTronvelEventBrowser::showEventsContexMenu);
    connect(m_operations, &QListWidget::customContextMenuRequested, this,
        &QTronvelEventBrowser::showOperationsCtxMenu);

    auto* menu = new QMenu(m_predefinedButton);
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    auto icon = [icons](const char* name) { return icons ? icons->icon(QString::fromLatin1(name), 0) : QIcon(); };
    menu->addAction(icon("database_config"), tr("Database configuration"), this,
        &QTronvelEventBrowser::setDbConnectionSettings);
    menu->addAction(icon("browser_refresh"), tr("Refresh configuration"), this,
        &QTronvelEventBrowser::refreshConfiguration);
    menu->addSeparator();
    menu->addAction(icon("add"), tr("Add predefined search..."), this, &QTronvelEventBrowser::addRequest);
    menu->addAction(icon("delete"), tr("Delete predefined search..."), this, &QTronvelEventBrowser::delRequest);
    menu->addSeparator();
    menu->addAction(icon("save"), tr("Export to CSV..."), this, &QTronvelEventBrowser::exportToCSV);
    m_predefinedButton->setMenu(menu);

    showHideQueryWidget();
    fillNameBoxes({});
}

QTronvelEventBrowser::~QTronvelEventBrowser()
{
    // The header's order, widths and hidden sections come back with the next view of these settings.
    if (m_settings) {
        m_settings->setValue(kHeaderState, m_events->header()->saveState());
        delete m_settings;
    }
    // The dialog reads its settings subgroup until it is gone.
    delete m_exportDialog;
    delete m_exportSettings;
    if (m_proxy)
        m_proxy->release();
}

void QTronvelEventBrowser::buildForm()
{
    setObjectName(QStringLiteral("QTronvelEventBrowser"));
    resize(1346, 671);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("headerWidget"));
    auto* row = new QHBoxLayout(header);
    row->setObjectName(QStringLiteral("horizontalLayout_4"));
    m_hideButton = new QPushButton(header);
    m_hideButton->setObjectName(QStringLiteral("hideButton"));
    m_hideButton->setIcon(QIcon(QStringLiteral(":/icons/panel_resize_up.png")));
    m_hideButton->setCheckable(true);
    row->addWidget(m_hideButton);
    m_predefined = new QComboBox(header);
    m_predefined->setObjectName(QStringLiteral("predefinedComboBox"));
    m_predefined->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(m_predefined);
    m_predefinedButton = new QToolButton(header);
    m_predefinedButton->setObjectName(QStringLiteral("predefinedButton"));
    m_predefinedButton->setIcon(QIcon(QStringLiteral(":/icons/edit.png")));
    m_predefinedButton->setPopupMode(QToolButton::InstantPopup);
    row->addWidget(m_predefinedButton);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* beginLabel = new QLabel(tr("Begin time:"), header);
    beginLabel->setObjectName(QStringLiteral("beginTimeLabel"));
    row->addWidget(beginLabel);
    m_beginEdit = new QDateTimeEdit(header);
    m_beginEdit->setObjectName(QStringLiteral("beginTimeEdit"));
    m_beginEdit->setCalendarPopup(true);
    row->addWidget(m_beginEdit);
    auto* endLabel = new QLabel(tr("End time:"), header);
    endLabel->setObjectName(QStringLiteral("endTimeLabel"));
    row->addWidget(endLabel);
    m_endEdit = new QDateTimeEdit(header);
    m_endEdit->setObjectName(QStringLiteral("endTimeEdit"));
    m_endEdit->setCalendarPopup(true);
    row->addWidget(m_endEdit);
    m_timeButton = new QToolButton(header);
    m_timeButton->setObjectName(QStringLiteral("timeButton"));
    m_timeButton->setIcon(QIcon(QStringLiteral(":/icons/calendar.png")));
    row->addWidget(m_timeButton);
    row->addItem(new QSpacerItem(66, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_searchButton = new QPushButton(QIcon(QStringLiteral(":/icons/search.png")), tr("Search"), header);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setMinimumWidth(150);
    row->addWidget(m_searchButton);
    grid->addWidget(header, 0, 0);

    m_queryWidget = new QWidget(this);
    m_queryWidget->setObjectName(QStringLiteral("queryWidget"));
    auto* query = new QGridLayout(m_queryWidget);
    query->setObjectName(QStringLiteral("gridLayout_2"));
    QWidget* previous = m_timeButton;
    setTabOrder(m_hideButton, m_predefined);
    setTabOrder(m_predefined, m_predefinedButton);
    setTabOrder(m_predefinedButton, m_beginEdit);
    setTabOrder(m_beginEdit, m_endEdit);
    setTabOrder(m_endEdit, m_timeButton);
    for (int i = 0; i < NumberRows + TextRows; ++i) {
        m_names[i] = new QComboBox(m_queryWidget);
        m_names[i]->setObjectName(QStringLiteral("nameComboBox_%1").arg(i + 1));
        query->addWidget(m_names[i], i, 0);
        setTabOrder(previous, m_names[i]);
        previous = m_names[i];
        if (i < NumberRows) {
            m_ops[i] = new QComboBox(m_queryWidget);
            m_ops[i]->setObjectName(QStringLiteral("opComboBox_%1").arg(i + 1));
            m_ops[i]->addItems({ QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("="),
                QStringLiteral("<="), QStringLiteral("<") });
            query->addWidget(m_ops[i], i, 1);
            setTabOrder(previous, m_ops[i]);
            previous = m_ops[i];
        }
        m_values[i] = new QLineEdit(m_queryWidget);
        m_values[i]->setObjectName(QStringLiteral("valueLineEdit_%1").arg(i + 1));
        m_values[i]->setClearButtonEnabled(true);
        query->addWidget(m_values[i], i, 2);
        setTabOrder(previous, m_values[i]);
        previous = m_values[i];
    }
    setTabOrder(previous, m_searchButton);
    auto* group = new QGroupBox(tr("Operations"), m_queryWidget);
    group->setObjectName(QStringLiteral("groupBox"));
    group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->setObjectName(QStringLiteral("verticalLayout"));
    groupLayout->setContentsMargins(0, 0, 0, 0);
    m_operations = new QListWidget(group);
    m_operations->setObjectName(QStringLiteral("operationsWidget"));
    m_operations->setContextMenuPolicy(Qt::CustomContextMenu);
    groupLayout->addWidget(m_operations);
    query->addWidget(group, 0, 3, NumberRows + TextRows, 1);
    grid->addWidget(m_queryWidget, 1, 0);

    m_events = new QTreeWidget(this);
    m_events->setObjectName(QStringLiteral("eventsWidget"));
    m_events->setContextMenuPolicy(Qt::CustomContextMenu);
    m_events->setIndentation(0);
    m_events->setSortingEnabled(true);
    QStringList headers { tr("ID"), tr("Time"), tr("Cameras"), tr("Operation"), tr("Order number"), tr("Palette"),
        tr("Waybill"), tr("Item index"), tr("Login"), tr("Warehouse area") };
    for (int k = 7; k <= 10; ++k)
        headers << textColumn(k);
    for (int k = 11; k <= 15; ++k)
        headers << numberColumn(k);
    m_events->setHeaderLabels(headers);
    grid->addWidget(m_events, 3, 0);
    setTabOrder(m_searchButton, m_events);
}

void QTronvelEventBrowser::logText(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->write(text);
}

template <class If, class Fill, class Use> bool QTronvelEventBrowser::run(Fill fill, Use use)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    If* cmd = nullptr;
    // Without the object nothing would answer; its failed lookup is logged already.
    if (!m_proxy || !io || !io->create(&cmd) || !cmd)
        return false;
    fill(cmd->req());
    m_proxy->send(cmd);
    const bool ok = executeCmd(cmd, this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"));
    if (ok)
        use(cmd->res());
    cmd->release();
    return ok;
}

void QTronvelEventBrowser::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    queryDatabase();
    if (!m_database.isEmpty())
        queryOperations(false);
    loadRequests();
}

bool QTronvelEventBrowser::queryDatabase()
{
    return run<IfTronvelGetDatabase>([](QTronvelGetDatabaseReq&) {},
        [this](const QTronvelGetDatabaseRes& res) {
            m_database = res.databaseName;
            setColumnNames(res.columnNames);
        });
}

void QTronvelEventBrowser::setColumnNames(const QList<QTronvelColumnName>& names)
{
    QMap<QString, QString> captions;
    for (const QTronvelColumnName& name : names)
        captions.insert(name.pml_name, name.name);
    QTreeWidgetItem* header = m_events->headerItem();
    header->setText(1, captions.value(QStringLiteral("pml_dt")));
    header->setText(2, captions.value(QStringLiteral("pml_cameras")));
    header->setText(3, captions.value(QStringLiteral("pml_operations")));
    for (int k = 1; k <= 15; ++k) {
        const QString column = k <= 10 ? textColumn(k) : numberColumn(k);
        const bool known = captions.contains(column);
        if (known)
            header->setText(k + 3, captions.value(column));
        m_events->setColumnHidden(k + 3, !known);
    }
    fillNameBoxes(captions);
}

void QTronvelEventBrowser::fillNameBoxes(const QMap<QString, QString>& captions)
{
    for (int i = 0; i < NumberRows + TextRows; ++i) {
        QComboBox* box = m_names[i];
        box->clear();
        const int first = i < NumberRows ? 11 : 1;
        const int last = i < NumberRows ? 15 : 10;
        for (int k = first; k <= last; ++k) {
            const QString column = k <= 10 ? textColumn(k) : numberColumn(k);
            box->addItem(captions.value(column, column), column);
        }
        box->setCurrentIndex(0);
    }
}

bool QTronvelEventBrowser::queryOperations(bool refresh)
{
    return run<IfTronvelGetOperations>([refresh](QTronvelGetOperationsReq& req) { req.refresh = refresh; },
        [this](const QTronvelGetOperationsRes& res) { setOperations(res.operations); });
}

void QTronvelEventBrowser::setOperations(const QStringList& operations)
{
    QStringList checked;
    for (int i = 0; i < m_operations->count(); ++i)
        if (m_operations->item(i)->checkState() == Qt::Checked)
            checked << m_operations->item(i)->text();
    m_operations->clear();
    for (const QString& text : operations) {
        auto* item = new QListWidgetItem(text, m_operations);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.contains(text) ? Qt::Checked : Qt::Unchecked);
    }
}

void QTronvelEventBrowser::setDbConnectionSettings()
{
    QTronvelDatabaseDialog dialog(m_database, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString text = dialog.database();
    if (!run<IfTronvelSetDatabase>([&text](QTronvelSetDatabaseReq& req) { req.databaseName = text; },
            [](const QTronvelSetDatabaseRes&) {}))
        return;
    if (queryDatabase() && !m_database.isEmpty())
        queryOperations(true);
}

void QTronvelEventBrowser::refreshConfiguration()
{
    queryDatabase();
    requestActivated(m_predefined->currentIndex());
}

void QTronvelEventBrowser::browseEvents()
{
    if (m_database.isEmpty()) {
        setDbConnectionSettings();
        if (m_database.isEmpty())
            return;
    }
    const QTronvelBrowseDatabaseReq request = readRequest();
    run<IfTronvelBrowseDatabase>([&request](QTronvelBrowseDatabaseReq& req) { req = request; },
        [this](const QTronvelBrowseDatabaseRes& res) { showEvents(res.events); });
}

QTronvelBrowseDatabaseReq QTronvelEventBrowser::readRequest() const
{
    QTronvelBrowseDatabaseReq request;
    request.time1 = m_beginEdit->dateTime().toMSecsSinceEpoch();
    request.time2 = m_endEdit->dateTime().toMSecsSinceEpoch();
    for (int i = 0; i < NumberRows; ++i) {
        const QString text = m_values[i]->text();
        if (text.isEmpty())
            continue;
        QTronvelFilter filter;
        filter.name = m_names[i]->currentIndex() < 0 ? QString() : m_names[i]->currentData(Qt::UserRole).toString();
        filter.op = m_ops[i]->currentText();
        bool ok = false;
        const double value = QLocale().toDouble(text, &ok);
        // Out of the 64-bit range counts as no number, as the validator lets such texts through.
        const double scaled = ok ? value * 10000.0 : 0.0;
        filter.value = std::isfinite(scaled) && std::fabs(scaled) < 9.2e18 ? qRound64(scaled) : 0;
        request.decimals << filter;
    }
    for (int i = NumberRows; i < NumberRows + TextRows; ++i) {
        if (m_values[i]->text().isEmpty())
            continue;
        QTronvelTextFilter filter;
        filter.name = m_names[i]->currentIndex() < 0 ? QString() : m_names[i]->currentData(Qt::UserRole).toString();
        filter.value = m_values[i]->text();
        request.values << filter;
    }
    for (int i = 0; i < m_operations->count(); ++i)
        if (m_operations->item(i)->checkState() == Qt::Checked)
            request.operations << m_operations->item(i)->text();
    return request;
}

QDomElement QTronvelEventBrowser::videoTree(QDomDocument* document) const
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    if (!devices)
        return QDomElement();
    QDomElement root = document->createElement(QStringLiteral("item"));
    document->appendChild(root);
    devices->defaultTree(QString(), QStringLiteral("video"), root, 3);
    return root;
}

QStringList QTronvelEventBrowser::channelObjects(const QDomElement& root, const QStringList& names)
{
    QStringList result;
    if (root.isNull())
        return result;
    for (const QString& name : names) {
        const QString trimmed = name.trimmed();
        if (trimmed.isEmpty())
            continue;
        const QDomElement found = findElement(root, QStringLiteral("text"), trimmed, true, true);
        if (!found.isNull())
            result << found.attribute(QStringLiteral("object"));
    }
    return result;
}

QStringList QTronvelEventBrowser::channelObjects(const QStringList& names) const
{
    if (names.isEmpty())
        return QStringList();
    QDomDocument document;
    return channelObjects(videoTree(&document), names);
}

void QTronvelEventBrowser::showEvents(const QVector<QTronvelEvent>& events)
{
    if (!m_player) {
        logText(kAssertPlayer);
        return;
    }
    m_player->removeEvents(this);
    m_events->clear();
    if (events.isEmpty()) {
        QMessageBox::information(this, tr("Tronvel"), tr("No events found matching these criteria."));
        return;
    }
    QList<ArchivePlayerEvent> marks;
    QList<QTreeWidgetItem*> rows;
    // One device tree for the whole answer, and one lookup per distinct camera text: the rows of a
    // search name the same few cameras again and again.
    QDomDocument document;
    const QDomElement tree = videoTree(&document);
    // The player's channel names of each distinct camera text.
    QHash<QString, QStringList> channelsOf;
    const int playerNo = m_player->playerNo();
    const QLocale locale;
    rows.reserve(events.size());
    marks.reserve(events.size());
    for (const QTronvelEvent& event : events) {
        auto* item = new QTronvelTreeWidgetItem(0);
        // Columns in order: each text is appended, none compared with a value before it.
        item->setData(0, Qt::DisplayRole, event.id);
        item->setData(1, Qt::DisplayRole, event.time);
        item->setText(2, event.cameras);
        item->setText(3, event.operations);
        for (int k = 0; k < 10; ++k)
            item->setText(4 + k, event.values[k]);
        for (int k = 0; k < 5; ++k)
            item->setText(14 + k, decimalText(locale, event.decimals[k]));
        item->setSortValue(1, event.time);
        for (int k = 0; k < 5; ++k)
            item->setSortValue(14 + k, event.decimals[k]);
        rows << item;
        auto known = channelsOf.find(event.cameras);
        if (known == channelsOf.end()) {
            QStringList names;
            for (const QString& channel : channelObjects(tree, splitCameras(event.cameras))) {
                QChannelInfo info(channel);
                info.archive = true;
                info.archiveIndex = playerNo;
                names << info.name();
            }
            known = channelsOf.insert(event.cameras, names);
        }
        ArchivePlayerEvent mark;
        mark.owner = this;
        mark.startTime = mark.endTime = event.time;
        mark.text = event.operations;
        if (known->isEmpty())
            marks << mark;
        for (const QString& channel : *known) {
            mark.channel = channel;
            marks << mark;
        }
    }
    // One insertion: the list sorts once by its sort column.
    m_events->addTopLevelItems(rows);
    m_player->addEvents(marks);
}

void QTronvelEventBrowser::doubleClicked(QTreeWidgetItem* item, int)
{
    if (!m_player) {
        logText(kAssertPlayer);
        return;
    }
    if (!item)
        return;
    m_player->seek(item->data(1, Qt::UserRole).toLongLong());
    const QString windowName = m_context.value(QStringLiteral("window")).toString();
    WindowManagerInterface* windows = m_app ? m_app->windows() : nullptr;
    WindowStateInterface* window = windows ? windows->windowState(windowName) : nullptr;
    const QStringList channels = channelObjects(splitCameras(item->text(2)));
    if (channels.size() == 1) {
        if (m_app && m_app->current())
            m_app->current()->setVideoChannel(channels.first());
        if (window)
            window->setView(channels.first());
    } else if (channels.size() > 1) {
        const QString layout = QStringLiteral("layout.grid2x2c4.%1.tronvel").arg(QChannelInfo(channels.first()).device);
        GridLayoutManagerInterface* layouts = m_app ? m_app->layouts() : nullptr;
        if (QGridLayoutSettings* settings = layouts ? layouts->layoutSettings(layout) : nullptr)
            for (int cell = 0; cell < 4; ++cell)
                settings->setView(cell, cell < channels.size() ? channels.at(cell) : QString());
        if (window)
            window->setView(layout);
    }
}

void QTronvelEventBrowser::applyTimeEntry(const QString& entry)
{
    static const QList<QPair<QString, QHuxUtils::NamedTimeRange>> ranges {
        { QStringLiteral("Last 15 min."), QHuxUtils::NamedTimeRange::Last15Minutes },
        { QStringLiteral("Last hour"), QHuxUtils::NamedTimeRange::LastHour },
        { QStringLiteral("Today"), QHuxUtils::NamedTimeRange::Today },
        { QStringLiteral("Yesterday"), QHuxUtils::NamedTimeRange::Yesterday },
        { QStringLiteral("This week"), QHuxUtils::NamedTimeRange::ThisWeek },
        { QStringLiteral("This month"), QHuxUtils::NamedTimeRange::ThisMonth },
    };
    if (entry == QLatin1String("Use archive browser time range")) {
        m_archiveRange = !m_archiveRange;
        if (m_player)
            archiveMapRangeChanged(m_player->mapBegin(), m_player->mapEnd());
        return;
    }
    for (const auto& range : ranges)
        if (range.first == entry) {
            const auto times = QHuxUtils::namedTimeRange(range.second, localNow());
            m_beginEdit->setDateTime(times.first);
            m_endEdit->setDateTime(times.second);
        }
}

void QTronvelEventBrowser::showTimeMenu()
{
    QMenu menu(this);
    for (const char* text : { "Last 15 min.", "Last hour", "Today", "Yesterday", "This week", "This month" })
        menu.addAction(tr(text))->setData(QString::fromLatin1(text));
    menu.addSeparator();
    QAction* follow = menu.addAction(tr("Use archive browser time range"));
    follow->setData(QStringLiteral("Use archive browser time range"));
    follow->setCheckable(true);
    follow->setChecked(m_archiveRange);
    if (QAction* chosen = menu.exec(m_timeButton->mapToGlobal(QPoint(5, 5))))
        applyTimeEntry(chosen->data().toString());
}

void QTronvelEventBrowser::archiveMapRangeChanged(qint64 begin, qint64 end)
{
    if (!m_archiveRange)
        return;
    m_beginEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(begin));
    m_endEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(end));
}

void QTronvelEventBrowser::showHideQueryWidget()
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    const bool show = m_queryWidget->isHidden();
    m_queryWidget->setVisible(show);
    const QString name = show ? QStringLiteral("panel_resize_up") : QStringLiteral("panel_resize_down");
    m_hideButton->setIcon(icons ? icons->icon(name, 0) : QIcon());
    m_hideButton->setProperty("iconName", name);
}

void QTronvelEventBrowser::showOperationsCtxMenu(const QPoint& pos)
{
    QMenu menu(m_operations);
    QAction* all = menu.addAction(tr("Select all"));
    QAction* none = menu.addAction(tr("Clear selection"));
    menu.addSeparator();
    QAction* refresh = menu.addAction(tr("Refresh operation list"));
    QAction* chosen = menu.exec(m_operations->mapToGlobal(pos));
    if (chosen == all || chosen == none)
        for (int i = 0; i < m_operations->count(); ++i)
            m_operations->item(i)->setCheckState(chosen == all ? Qt::Checked : Qt::Unchecked);
    else if (chosen == refresh)
        queryOperations(true);
}

void QTronvelEventBrowser::addRequest()
{
    const QString name = QInputDialog::getText(
        this, tr("Add predefined search"), tr("Name:"), QLineEdit::Normal, m_predefined->currentText());
    if (name.isEmpty())
        return;
    QTronvelBrowseDatabaseReq request = readRequest();
    request.time1 = request.time2 = 0;
    m_requests << request;
    m_predefined->addItem(name);
    saveRequests();
}

void QTronvelEventBrowser::delRequest()
{
    const int index = m_predefined->currentIndex();
    if (index < 0)
        return;
    QMessageBox box(QMessageBox::Question, tr("Delete predefined search"),
        tr("Are you sure you want to delete the element: \"%1\"?").arg(m_predefined->currentText()),
        QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::NoButton);
    if (box.exec() != QMessageBox::Yes)
        return;
    m_predefined->removeItem(index);
    if (m_requests.size() > index)
        m_requests.removeAt(index);
    else
        logText(kAssertIndex);
    saveRequests();
}

void QTronvelEventBrowser::requestActivated(int index)
{
    if (index >= m_requests.size())
        logText(kAssertIndex);
    if (index < 0 || index >= m_requests.size())
        return;
    const QTronvelBrowseDatabaseReq& request = m_requests.at(index);
    for (int i = 0; i < NumberRows; ++i) {
        const QTronvelFilter filter = i < request.decimals.size() ? request.decimals.at(i) : QTronvelFilter();
        m_values[i]->clear();
        if (filter.name.isEmpty() || filter.op.isEmpty())
            continue;
        const int name = indexOfData(m_names[i], filter.name);
        const int op = m_ops[i]->findText(filter.op, Qt::MatchExactly | Qt::MatchCaseSensitive);
        m_names[i]->setCurrentIndex(name);
        m_ops[i]->setCurrentIndex(op);
        if (name >= 0 && op >= 0)
            m_values[i]->setText(formatDecimal(filter.value));
    }
    for (int i = 0; i < TextRows; ++i) {
        const QTronvelTextFilter filter = i < request.values.size() ? request.values.at(i) : QTronvelTextFilter();
        QLineEdit* edit = m_values[NumberRows + i];
        if (filter.name.isEmpty()) {
            edit->clear();
            continue;
        }
        m_names[NumberRows + i]->setCurrentIndex(indexOfData(m_names[NumberRows + i], filter.name));
        edit->setText(filter.value);
    }
    for (int i = 0; i < m_operations->count(); ++i) {
        QListWidgetItem* item = m_operations->item(i);
        item->setCheckState(request.operations.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

void QTronvelEventBrowser::saveRequests()
{
    if (!m_searches || !m_searches->lockForWrite())
        return;
    QStringList names;
    for (int i = 0; i < m_predefined->count(); ++i)
        names << m_predefined->itemText(i);
    QVariantList requests;
    for (const QTronvelBrowseDatabaseReq& request : m_requests)
        requests << QTronvelStoredSearch::encode(request);
    if (names.size() != requests.size())
        logText(kAssertCounts);
    m_searches->setValue(kNames, names);
    m_searches->setValue(kRequests, requests);
    m_searches->commit();
}

void QTronvelEventBrowser::loadRequests()
{
    if (!m_searches)
        return;
    m_predefined->clear();
    m_requests.clear();
    const QVariantList requests = m_searches->value(kRequests, QVariantList()).toList();
    const QStringList names = m_searches->value(kNames, QStringList()).toStringList();
    if (names.size() != requests.size())
        logText(kAssertCounts);
    for (int i = 0; i < requests.size() && i < names.size(); ++i) {
        m_requests << QTronvelStoredSearch::decode(requests.at(i).toByteArray());
        m_predefined->addItem(names.at(i));
    }
    m_searches->setValid();
    if (m_predefined->count() > 0) {
        m_predefined->setCurrentIndex(0);
        requestActivated(0);
    }
}

void QTronvelEventBrowser::exportToCSV()
{
    const QString fileName = QHuxFileDialog::getSaveFileName(this, tr("Export list"),
        QHuxUtils::exportFilePath(QStringLiteral("tronvelEvents"), QStringLiteral("csv")),
        tr("CSV files (*.csv)"), nullptr, QFileDialog::Options(), 0);
    if (fileName.isEmpty())
        return;
    QHuxUtils::CsvFile csv(fileName);
    if (csv.open())
        QHuxUtils::exportTreeToCsv(m_events, csv.writer(), true);
    if (!csv.commit()) {
        QMessageBox::warning(this, tr("Export"), csv.errorText());
        return;
    }
    QMessageBox::information(this, tr("Export"), tr("Export finished!"));
}

void QTronvelEventBrowser::showEventsContexMenu(const QPoint& pos)
{
    QTreeWidgetItem* item = m_events->itemAt(pos);
    if (!item)
        return;
    QMenu menu;
    QAction* exportAction = menu.addAction(tr("Export video sequence for this event"));
    if (menu.exec(m_events->mapToGlobal(pos)) == exportAction)
        exportVideoSequence(item);
}

void QTronvelEventBrowser::exportVideoSequence(QTreeWidgetItem* item)
{
    if (!item || !m_player)
        return;
    if (!m_exportDialog) {
        m_exportSettings = m_settings ? m_settings->subgroup(QStringLiteral("exportVideoSequences")) : nullptr;
        m_exportDialog = new QExportVideoSequencesDialog(m_app, m_exportSettings,
            QStringLiteral("object.kolsAviExport.%1").arg(m_player->playerNo()), this);
    }
    QHash<QString, QString> placeholders;
    for (int k = 1; k <= 15; ++k)
        placeholders.insert(QStringLiteral("%DB%1%").arg(k), item->text(k + 3));
    m_exportDialog->setPlaceholders(placeholders);
    m_exportDialog->showForEvent(item->data(1, Qt::UserRole).toLongLong(), channelObjects(splitCameras(item->text(2))),
        item->text(4) + QLatin1Char('\n') + item->text(6), QString(), QString(), QString());
}
