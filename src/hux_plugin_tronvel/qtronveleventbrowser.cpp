#include "qtronveleventbrowser.h"
#include "dialogs/qmodalloops.h"

#include "qtronveldatabasedialog.h"
#include "qtronvelstoredsearch.h"
#include "qtronveltreewidgetitem.h"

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

#include <QtGui/QDoubleValidator>
#include <QtGui/QShowEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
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
const QString kAssertIndex = QStringLiteral("m_requests.size() > index");
const QString kAssertPlayer = QStringLiteral("m_player");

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
    : QSearchBrowser(app, parent)
    , m_device(device)
    , m_settings(localSettings)
    , m_context(context)
    , m_requests(&QTronvelStoredSearch::encode, &QTronvelStoredSearch::decode)
{
    buildForm();
    delete globalSettings;
    openStoredSearches(QStringLiteral("TronvelEventSearches"), &m_requests);
    for (int i = 0; i < NumberRows; ++i)
        m_values[i]->setValidator(new QDoubleValidator(m_values[i]));
    IfApp* core = app ? app->core() : nullptr;
    const QConfigItemInfo info(QStringLiteral("object.tronvel"), device);
    if (!core || !core->objects() || !core->objects()->object(info.name(), &m_proxy)) {
        m_proxy = nullptr;
        logLine(QStringLiteral("Q_VERIFYL(app()->core()->objects()->object(info.name(), &m_proxy)) failed at "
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
    beginEdit()->setDateTime(today.first.addDays(-1));
    endEdit()->setDateTime(today.second);

    const int number = m_context.value(QStringLiteral("archnum"), -1).toInt();
    ArchiveInterface* archive = app ? app->archive() : nullptr;
    if (archive) {
        m_player = archive->player(number < 0 ? 0 : number);
        if (QObject* playerObject = archive->playerObject(number < 0 ? 0 : number))
            connect(playerObject, SIGNAL(mapRangeChanged(qint64, qint64)), this,
                SLOT(archiveMapRangeChanged(qint64, qint64)));
    }
    connect(searchButton(), &QPushButton::clicked, this, &QTronvelEventBrowser::browseEvents);
    connect(m_events, &QTreeWidget::itemDoubleClicked, this, &QTronvelEventBrowser::doubleClicked);
    connect(m_events, &QTreeWidget::customContextMenuRequested, this, &QTronvelEventBrowser::showEventsContexMenu);
    connect(m_operations, &QListWidget::customContextMenuRequested, this,
        &QTronvelEventBrowser::showOperationsCtxMenu);

    // The database's two entries lead the searches menu.
    buildSearchesMenu();
    QMenu* menu = predefinedButton()->menu();
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    auto icon = [icons](const char* name) { return icons ? icons->icon(QString::fromLatin1(name), 0) : QIcon(); };
    QAction* first = menu->actions().first();
    auto* database = new QAction(icon("database_config"), tr("Database configuration"), menu);
    connect(database, &QAction::triggered, this, &QTronvelEventBrowser::setDbConnectionSettings);
    auto* refresh = new QAction(icon("browser_refresh"), tr("Refresh configuration"), menu);
    connect(refresh, &QAction::triggered, this, &QTronvelEventBrowser::refreshConfiguration);
    menu->insertActions(first, { database, refresh });
    menu->insertSeparator(first);

    showOrHideHeader();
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

bool QTronvelEventBrowser::confirmDelete()
{
    return showBox(QMessageBox::Question, tr("Delete predefined search"),
               tr("Are you sure you want to delete the element: \"%1\"?").arg(predefinedBox()->currentText()),
               QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

void QTronvelEventBrowser::buildForm()
{
    setObjectName(QStringLiteral("QTronvelEventBrowser"));
    resize(1346, 671);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));

    SearchBar bar;
    bar.beginText = tr("Begin time:");
    bar.endText = tr("End time:");
    bar.exportText = tr("Export to CSV...");
    bar.exportName = QStringLiteral("tronvelEvents");
    grid->addWidget(buildSearchRow(bar), 0, 0);

    auto* queryWidget = new QWidget(this);
    queryWidget->setObjectName(QStringLiteral("queryWidget"));
    setHeader(queryWidget);
    auto* query = new QGridLayout(queryWidget);
    query->setObjectName(QStringLiteral("gridLayout_2"));
    // The filters come between the range and "Search".
    setSearchBarTabOrder();
    QWidget* previous = timeButton();
    for (int i = 0; i < NumberRows + TextRows; ++i) {
        m_names[i] = new QComboBox(queryWidget);
        m_names[i]->setObjectName(QStringLiteral("nameComboBox_%1").arg(i + 1));
        query->addWidget(m_names[i], i, 0);
        setTabOrder(previous, m_names[i]);
        previous = m_names[i];
        if (i < NumberRows) {
            m_ops[i] = new QComboBox(queryWidget);
            m_ops[i]->setObjectName(QStringLiteral("opComboBox_%1").arg(i + 1));
            m_ops[i]->addItems({ QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("="),
                QStringLiteral("<="), QStringLiteral("<") });
            query->addWidget(m_ops[i], i, 1);
            setTabOrder(previous, m_ops[i]);
            previous = m_ops[i];
        }
        m_values[i] = new QLineEdit(queryWidget);
        m_values[i]->setObjectName(QStringLiteral("valueLineEdit_%1").arg(i + 1));
        m_values[i]->setClearButtonEnabled(true);
        query->addWidget(m_values[i], i, 2);
        setTabOrder(previous, m_values[i]);
        previous = m_values[i];
    }
    setTabOrder(previous, searchButton());
    auto* group = new QGroupBox(tr("Operations"), queryWidget);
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
    grid->addWidget(queryWidget, 1, 0);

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
    adoptResults(m_events);
    grid->addWidget(m_events, 3, 0);
    setTabOrder(searchButton(), m_events);
}

void QTronvelEventBrowser::logAssertion(const QString& condition) const
{
    logLine(QStringLiteral("Q_ASSERTL(%1)").arg(condition));
}

QDateTime QTronvelEventBrowser::now() const { return localNow(); }

ArchivePlayerInterface* QTronvelEventBrowser::archivePlayer() const { return m_player; }

void QTronvelEventBrowser::storeCurrentSearch()
{
    // A stored search keeps no time range.
    QTronvelBrowseDatabaseReq request = readRequest();
    request.time1 = request.time2 = 0;
    m_requests.append(request);
}

template <class If, class Fill, class Use> bool QTronvelEventBrowser::run(Fill fill, Use use)
{
    IfApp* core = app() ? app()->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    If* cmd = nullptr;
    // Without the object nothing would answer; its failed lookup is logged already.
    if (!m_proxy || !io || !io->create(&cmd) || !cmd)
        return false;
    fill(cmd->req());
    m_proxy->send(cmd);
    const bool ok = executeCmd(cmd, this, app()->log(), QStringLiteral("DEFAULT_MESSAGE"));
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
    if (QModalLoops::execDialog(&dialog) != QDialog::Accepted)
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
    requestActivated(predefinedBox()->currentIndex());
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
    request.time1 = beginEdit()->dateTime().toMSecsSinceEpoch();
    request.time2 = endEdit()->dateTime().toMSecsSinceEpoch();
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
    IfApp* core = app() ? app()->core() : nullptr;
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
        logAssertion(kAssertPlayer);
        return;
    }
    m_player->removeEvents(this);
    const AnswerTexts texts { tr("Tronvel"), tr("No events found matching these criteria."), {}, {} };
    if (events.isEmpty()) {
        showRows({}, false, texts, {});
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
    showRows(rows, false, texts, {});
    m_player->addEvents(marks);
}

void QTronvelEventBrowser::doubleClicked(QTreeWidgetItem* item, int)
{
    if (!m_player) {
        logAssertion(kAssertPlayer);
        return;
    }
    if (!item)
        return;
    m_player->seek(item->data(1, Qt::UserRole).toLongLong());
    const QString windowName = m_context.value(QStringLiteral("window")).toString();
    WindowManagerInterface* windows = app() ? app()->windows() : nullptr;
    WindowStateInterface* window = windows ? windows->windowState(windowName) : nullptr;
    const QStringList channels = channelObjects(splitCameras(item->text(2)));
    if (channels.size() == 1) {
        if (app() && app()->current())
            app()->current()->setVideoChannel(channels.first());
        if (window)
            window->setView(channels.first());
    } else if (channels.size() > 1) {
        const QString layout = QStringLiteral("layout.grid2x2c4.%1.tronvel").arg(QChannelInfo(channels.first()).device);
        GridLayoutManagerInterface* layouts = app() ? app()->layouts() : nullptr;
        if (QGridLayoutSettings* settings = layouts ? layouts->layoutSettings(layout) : nullptr)
            for (int cell = 0; cell < 4; ++cell)
                settings->setView(cell, cell < channels.size() ? channels.at(cell) : QString());
        if (window)
            window->setView(layout);
    }
}

void QTronvelEventBrowser::archiveMapRangeChanged(qint64 begin, qint64 end) { showArchiveRange(begin, end); }

void QTronvelEventBrowser::showOperationsCtxMenu(const QPoint& pos)
{
    QMenu menu(m_operations);
    QAction* all = menu.addAction(tr("Select all"));
    QAction* none = menu.addAction(tr("Clear selection"));
    menu.addSeparator();
    QAction* refresh = menu.addAction(tr("Refresh operation list"));
    QAction* chosen = runMenu(&menu, m_operations->mapToGlobal(pos));
    if (chosen == all || chosen == none)
        for (int i = 0; i < m_operations->count(); ++i)
            m_operations->item(i)->setCheckState(chosen == all ? Qt::Checked : Qt::Unchecked);
    else if (chosen == refresh)
        queryOperations(true);
}

void QTronvelEventBrowser::requestActivated(int index)
{
    if (index >= m_requests.size())
        logAssertion(kAssertIndex);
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

void QTronvelEventBrowser::showEventsContexMenu(const QPoint& pos)
{
    QTreeWidgetItem* item = m_events->itemAt(pos);
    if (!item)
        return;
    QMenu menu;
    QAction* exportAction = menu.addAction(tr("Export video sequence for this event"));
    if (runMenu(&menu, m_events->mapToGlobal(pos)) == exportAction)
        exportVideoSequence(item);
}

void QTronvelEventBrowser::exportVideoSequence(QTreeWidgetItem* item)
{
    if (!item || !m_player)
        return;
    if (!m_exportDialog) {
        m_exportSettings = m_settings ? m_settings->subgroup(QStringLiteral("exportVideoSequences")) : nullptr;
        m_exportDialog = new QExportVideoSequencesDialog(app(), m_exportSettings,
            QStringLiteral("object.kolsAviExport.%1").arg(m_player->playerNo()), this);
    }
    QHash<QString, QString> placeholders;
    for (int k = 1; k <= 15; ++k)
        placeholders.insert(QStringLiteral("%DB%1%").arg(k), item->text(k + 3));
    m_exportDialog->setPlaceholders(placeholders);
    m_exportDialog->showForEvent(item->data(1, Qt::UserRole).toLongLong(), channelObjects(splitCameras(item->text(2))),
        item->text(4) + QLatin1Char('\n') + item->text(6), QString(), QString(), QString());
}
