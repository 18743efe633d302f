#include "qposbrowserview.h"

#include "dialogs/qcmddialog.h"
#include "dialogs/qviewhooks.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "pos/qposmessages.h"
#include "qbinio.h"
#include "qhuxutils.h"
#include "qposamount.h"
#include "qposeventtypescolordialog.h"
#include "qposimagesclient.h"
#include "qposreceiptrows.h"
#include "widgets/qflowlayout.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtGui/QCursor>
#include <QtGui/QDoubleValidator>
#include <QtGui/QIntValidator>
#include <QtGui/QResizeEvent>
#include <QtGui/QShowEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>


namespace {

QPosBrowserView::Hooks& hooks() { return QPosBrowserView::hooksStore(); }

// Reads field after field, each only when it is there whole; the first that is not ends the reading.
struct PartialReader
{
    QBinIoReader& reader;
    bool ok = true;
    template <class T> PartialReader& operator()(const char*, T& field)
    {
        if (!ok)
            return *this;
        T value {};
        if (qBinReadField(reader, value))
            field = value;
        else
            ok = false;
        return *this;
    }
};

constexpr int CompactHeight = 650;

QListWidgetItem* checkItem(QListWidget* list, const QString& text, const QVariant& data, bool checked)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, data);
    return item;
}

// Decimals of a condition column: counts are whole numbers, every other column is in thousandths.
int decimalsOf(const QString& column)
{
    return column == QLatin1String("transactionId") || column == QLatin1String("value1") ? 0 : 3;
}

// Where a server is chosen: the views waited for one without saying where.
QString noServerText()
{
    return QCoreApplication::translate("QPosBrowserView",
        "No server selected: click one in the \"Layouts\" panel or one of its camera tiles, or choose it in the "
        "\"Servers\" panel.");
}

} // namespace

QPosBrowserView::Hooks& QPosBrowserView::hooksStore()
{
    static Hooks instance;
    return instance;
}

void QPosBrowserView::setHooks(const Hooks& h) { hooksStore() = h; }

QPosEventQueryRequest QPosBrowserView::clearedRequest() { return QPosEventQueryRequest(); }

QByteArray QPosBrowserView::encodeRequest(const QPosEventQueryRequest& request)
{
    return QBinIoWriter::toBytes(request);
}

QPosEventQueryRequest QPosBrowserView::decodeRequest(const QByteArray& bytes)
{
    QPosEventQueryRequest request;
    QBinIoReader reader(bytes);
    PartialReader visitor { reader };
    request.fields(visitor);
    return request;
}

QPosBrowserView::QPosBrowserView(const QString& serverObject, HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_context(context)
    , m_detailFont(QStringLiteral("Lucida Console"), 8)
{
    Q_UNUSED(serverObject)
    buildForm();
    // The fixed column names are there before a configuration adds the server's own.
    applyColumnNames();
    delete localSettings;
    delete globalSettings;
    if (app && app->settings()) {
        m_settings = app->settings()->globalSettings(QStringLiteral("posSearches"));
        if (m_settings)
            m_settings->setParent(this);
    }
    loadCriticalEvents();
    const int at = viewName.indexOf(QLatin1String(".."));
    m_deviceId = at < 0 ? QString() : viewName.mid(at + 2);
    if (m_deviceId.isEmpty()) {
        m_followsCurrent = true;
        if (QObject* current = app ? dynamic_cast<QObject*>(app->current()) : nullptr)
            connect(current, SIGNAL(deviceChanged()), this, SLOT(currentDeviceChanged()));
        m_deviceId = app && app->current() ? app->current()->device() : QString();
    }
    if (ArchiveInterface* archive = app ? app->archive() : nullptr) {
        const int number = qMax(0, m_context.value(QStringLiteral("archnum"), -1).toInt());
        if (QObject* playerObject = archive->playerObject(number))
            connect(
                playerObject, SIGNAL(mapRangeChanged(qint64, qint64)), this, SLOT(archiveMapRangeChanged()));
    }
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->devices() && !m_deviceId.isEmpty() && !core->devices()->device(m_deviceId, &m_device))
        m_device = nullptr;
    if (!m_deviceId.isEmpty())
        m_images = new QPosImagesClient(m_deviceId, app, this);

    m_infoLabel->hide();
    for (int c = 0; c < ColumnCount; ++c)
        m_tree->setColumnHidden(c, true);
    m_tree->sortByColumn(IdColumn, Qt::AscendingOrder);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &QPosBrowserView::doubleClicked);
    connect(m_tree, &QTreeWidget::itemPressed, this, &QPosBrowserView::startDrag);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &QPosBrowserView::showTransaction);
    m_header->hide();
    showOrHideHeader();
    for (const QString& tab : { tr("Query"), tr("Type"), tr("POS"), tr("Cashier") })
        m_searchTab->addTab(tab);
    m_searchTab->setExpanding(false);
    m_searchTab->setUsesScrollButtons(false);
    connect(m_searchTab, &QTabBar::currentChanged, this, &QPosBrowserView::searchTabChanged);
    searchTabChanged();
    // The default range is the time menu's "Today", to 23:59:59.999.
    const auto today = QHuxUtils::namedTimeRange(QHuxUtils::NamedTimeRange::Today, QDateTime::currentDateTime());
    m_beginEdit->setDateTime(today.first);
    m_endEdit->setDateTime(today.second);
    updatePageLabel();
    m_request = clearedRequest();
}

QPosBrowserView::~QPosBrowserView()
{
    removeArchiveEvents();
    if (m_device)
        m_device->release();
}

void QPosBrowserView::buildForm()
{
    setObjectName(QStringLiteral("QPosBrowserView"));
    resize(1207, 666);
    setWindowTitle(tr("POS Browser"));
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto* layout = new QVBoxLayout(this);
    // Wraps in a side panel's width instead of squeezing its labels and buttons.
    auto* top = new QFlowLayout();
    m_hideButton = new QPushButton(this);
    named(m_hideButton, "hideButton");
    m_hideButton->setCheckable(true);
    m_hideButton->setIcon(QIcon(QStringLiteral(":/icons/panel_resize_up.png")));
    m_requestBox = new QComboBox(this);
    named(m_requestBox, "requestBox");
    QFont boxFont = m_requestBox->font();
    boxFont.setPointSize(10);
    m_requestBox->setFont(boxFont);
    m_configButton = new QToolButton(this);
    named(m_configButton, "configButton");
    m_configButton->setIcon(QIcon(QStringLiteral(":/icons/edit.png")));
    m_configButton->setToolTip(tr("Save request"));
    auto* dates = new QFormLayout();
    m_beginLabel = new QLabel(tr("Begin:"), this);
    named(m_beginLabel, "beginDateLabel");
    m_beginEdit = new QDateTimeEdit(this);
    named(m_beginEdit, "beginDateTimeEdit");
    m_beginEdit->setCalendarPopup(true);
    m_beginEdit->setToolTip(tr("Begin time"));
    m_endLabel = new QLabel(tr("End:"), this);
    named(m_endLabel, "endDateLabel");
    m_endEdit = new QDateTimeEdit(this);
    named(m_endEdit, "endDateTimeEdit");
    m_endEdit->setCalendarPopup(true);
    m_endEdit->setToolTip(tr("End time"));
    dates->addRow(m_beginLabel, m_beginEdit);
    dates->addRow(m_endLabel, m_endEdit);
    m_timeButton = new QToolButton(this);
    named(m_timeButton, "timeButton");
    m_timeButton->setIcon(QIcon(QStringLiteral(":/icons/calendar.png")));
    m_prevButton = new QPushButton(QIcon(QStringLiteral(":/icons/back.png")), tr("Previous"), this);
    named(m_prevButton, "prevButton");
    m_prevButton->setToolTip(tr("Previous page"));
    m_pageLabel = new QLabel(QStringLiteral("0/0"), this);
    named(m_pageLabel, "pageLabel");
    m_nextButton = new QPushButton(QIcon(QStringLiteral(":/icons/forward.png")), tr("Next"), this);
    named(m_nextButton, "nextButton");
    m_nextButton->setToolTip(tr("Next page"));
    m_searchButton = new QPushButton(QIcon(QStringLiteral(":/icons/search.png")), tr("Search"), this);
    named(m_searchButton, "searchButton");
    top->addWidget(m_hideButton);
    // Takes the line's spare room, as its stretch did in a row.
    m_requestBox->setSizePolicy(QSizePolicy::Expanding, m_requestBox->sizePolicy().verticalPolicy());
    top->addWidget(m_requestBox);
    top->addWidget(m_configButton);
    top->addLayout(dates);
    top->addWidget(m_timeButton);
    top->addWidget(m_prevButton);
    top->addWidget(m_pageLabel);
    top->addWidget(m_nextButton);
    top->addWidget(m_searchButton);
    layout->addLayout(top);

    m_header = new QWidget(this);
    named(m_header, "headerWidget");
    m_header->setMinimumHeight(130);
    auto* headerLayout = new QVBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    m_searchTab = new QTabBar(m_header);
    named(m_searchTab, "searchTab");
    headerLayout->addWidget(m_searchTab);
    auto* panels = new QFlowLayout();
    m_queryWidget = new QWidget(m_header);
    named(m_queryWidget, "queryWidget");
    auto* grid = new QGridLayout(m_queryWidget);
    auto edit = [this](const char* name, const QString& tip) {
        auto* e = new QLineEdit(m_queryWidget);
        e->setObjectName(QString::fromLatin1(name));
        if (!tip.isEmpty())
            e->setToolTip(tip);
        return e;
    };
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(m_queryWidget);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    m_transactionEdit = edit("transactionEdit", QString());
    m_transactionEdit->setValidator(new QIntValidator(m_transactionEdit));
    m_nameEdit = edit("nameEdit", tr("Name"));
    m_minPriceEdit = edit("minPriceEdit", tr("Minimum price"));
    m_maxPriceEdit = edit("maxPriceEdit", tr("Maximum price"));
    m_colName3 = combo("colNameBox3");
    m_colData3 = edit("colDataEdit3", tr("Card Number"));
    m_colName1 = combo("colNameBox1");
    m_compare1 = combo("compareBox1");
    m_colData1 = edit("colDataEdit1", QString());
    m_colName2 = combo("colNameBox2");
    m_compare2 = combo("compareBox2");
    m_colData2 = edit("colDataEdit2", QString());
    for (QLineEdit* e : { m_minPriceEdit, m_maxPriceEdit, m_colData1, m_colData2 })
        e->setValidator(new QDoubleValidator(e));
    for (QComboBox* c : { m_compare1, m_compare2 })
        c->addItems({ QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("=") });
    // The column names keep their width; the value fields beside them give way.
    for (QComboBox* c : { m_colName1, m_colName2, m_colName3, m_compare1, m_compare2 })
        c->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    grid->addWidget(new QLabel(tr("Transaction:"), m_queryWidget), 0, 0);
    grid->addWidget(m_transactionEdit, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Name:"), m_queryWidget), 1, 0);
    grid->addWidget(m_nameEdit, 1, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Min. price:"), m_queryWidget), 2, 0);
    grid->addWidget(m_minPriceEdit, 2, 1, 1, 2);
    grid->addWidget(new QLabel(tr("Max. price:"), m_queryWidget), 3, 0);
    grid->addWidget(m_maxPriceEdit, 3, 1, 1, 2);
    grid->addWidget(m_colName3, 4, 0);
    grid->addWidget(m_colData3, 4, 1, 1, 2);
    grid->addWidget(m_colName1, 5, 0);
    grid->addWidget(m_compare1, 5, 1);
    grid->addWidget(m_colData1, 5, 2);
    grid->addWidget(m_colName2, 6, 0);
    grid->addWidget(m_compare2, 6, 1);
    grid->addWidget(m_colData2, 6, 2);
    auto list = [this](const char* name) {
        auto* l = new QListWidget(m_header);
        l->setObjectName(QString::fromLatin1(name));
        l->setContextMenuPolicy(Qt::CustomContextMenu);
        l->setSelectionMode(QAbstractItemView::NoSelection);
        return l;
    };
    m_typeList = list("eventTypeWidget");
    m_typeList->setSortingEnabled(true);
    m_posList = list("posWidget");
    m_cashierList = list("cashiersWidget");
    panels->addWidget(m_queryWidget);
    panels->addWidget(m_typeList);
    panels->addWidget(m_posList);
    panels->addWidget(m_cashierList);
    headerLayout->addLayout(panels);
    layout->addWidget(m_header);

    m_tree = new QTreeWidget(this);
    named(m_tree, "treeWidget");
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setAlternatingRowColors(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setRootIsDecorated(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setSortingEnabled(true);
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->header()->setDefaultSectionSize(50);
    m_tree->header()->setMinimumSectionSize(15);
    m_tree->setColumnCount(ColumnCount);
    QStringList captions { tr("Overview"), tr("ID"), tr("Type"), tr("POS number"), tr("Time"),
        tr("Transaction"), tr("Name"), tr("Quantity"), tr("Unit price"), tr("Total price"), tr("Tax"),
        tr("Discount"), tr("To pay"), tr("Payment"), tr("Payment type"), tr("Change"), tr("Card"), tr("Code"),
        tr("Cashier") };
    for (int i = 1; i <= 4; ++i)
        captions << QStringLiteral("Value%1").arg(i);
    for (int i = 1; i <= 4; ++i)
        captions << QStringLiteral("Data%1").arg(i);
    m_tree->setHeaderLabels(captions);
    layout->addWidget(m_tree, 1);
    m_infoLabel = new QLabel(tr("Can't get POS data from this server."), this);
    named(m_infoLabel, "infoLabel");
    m_infoLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_infoLabel);

    connect(m_prevButton, &QPushButton::released, this, &QPosBrowserView::prevPage);
    connect(m_nextButton, &QPushButton::released, this, &QPosBrowserView::nextPage);
    connect(m_searchButton, &QPushButton::released, this, &QPosBrowserView::searchEvents);
    connect(m_hideButton, &QPushButton::clicked, this, &QPosBrowserView::showOrHideHeader);
    connect(m_timeButton, &QToolButton::clicked, this, &QPosBrowserView::showTimeMenu);
    connect(m_configButton, &QToolButton::clicked, this, &QPosBrowserView::showConfigMenu);
    connect(
        m_requestBox, QOverload<int>::of(&QComboBox::activated), this, &QPosBrowserView::requestActivated);
    connect(m_typeList, &QWidget::customContextMenuRequested, this, &QPosBrowserView::showTypesContextMenu);
    connect(m_posList, &QWidget::customContextMenuRequested, this, &QPosBrowserView::showPosContextMenu);
    connect(
        m_cashierList, &QWidget::customContextMenuRequested, this, &QPosBrowserView::showCashiersContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &QPosBrowserView::showTableContextMenu);
}

void QPosBrowserView::logWarning(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->write(text);
    else
        qWarning("%s", qPrintable(text));
}

QMessageBox::StandardButton QPosBrowserView::message(
    QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons buttons)
{
    if (hooks().message)
        return hooks().message(icon, title, text, buttons);
    return QHuxUtils::showMessage(icon, this, title, text, buttons);
}

QAction* QPosBrowserView::runMenu(QMenu* menu, const QPoint& globalPos)
{
    if (hooks().runMenu)
        return hooks().runMenu(menu, globalPos);
    return menu->exec(globalPos);
}

void QPosBrowserView::loadCriticalEvents()
{
    const QPosReceiptRows::Critical critical = QPosReceiptRows::loadCritical(m_settings);
    m_criticalColor = critical.color;
    m_criticalTypes = critical.types;
    // The read is done: the group grants writes only after it.
    if (m_settings)
        m_settings->setValid();
}

IfObjectProxy* QPosBrowserView::findObject(const QString& object) const
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!m_device || !core || !core->objects())
        return nullptr;
    IfObjectProxy* proxy = nullptr;
    const QString name = m_device->configItemObject(object);
    if (name.isEmpty() || !core->objects()->object(name, &proxy))
        return nullptr;
    return proxy;
}

void QPosBrowserView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_loaded)
        return;
    loadPosConfiguration();
    fillPosList();
    loadRequestsSettings();
    m_loaded = true;
}

void QPosBrowserView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    searchTabChanged();
}

void QPosBrowserView::reset()
{
    m_loaded = false;
    m_cashierList->clear();
    m_posList->clear();
    m_typeList->clear();
    m_tree->clear();
    removeArchiveEvents();
    m_page = 0;
    m_lastPage = 0;
    updatePageLabel();
}

void QPosBrowserView::currentDeviceChanged()
{
    if (!m_followsCurrent)
        return;
    reset();
    if (m_device) {
        m_device->release();
        m_device = nullptr;
    }
    m_deviceId = m_app && m_app->current() ? m_app->current()->device() : QString();
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->devices() && !m_deviceId.isEmpty() && !core->devices()->device(m_deviceId, &m_device))
        m_device = nullptr;
    delete m_images;
    m_images = m_deviceId.isEmpty() ? nullptr : new QPosImagesClient(m_deviceId, m_app, this);
    if (isVisible()) {
        loadPosConfiguration();
        fillPosList();
    }
}

void QPosBrowserView::loadPosConfiguration()
{
    IfObjectProxy* manager = findObject(QStringLiteral("object.pos.manager"));
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfPosGetConfig* cmd = nullptr;
    if (!manager) {
        if (m_deviceId.isEmpty()) {
            setEnabled(false);
            m_tree->hide();
            m_header->hide();
            m_infoLabel->setText(noServerText());
            m_infoLabel->show();
        }
        return;
    }
    if (!core->ioManager() || !core->ioManager()->create(&cmd) || !cmd) {
        manager->release();
        return;
    }
    manager->send(cmd);
    m_loaded = executeCmd(cmd, this, m_app->log(), QString());
    if (m_loaded) {
        const QPosConfigResponse& res = cmd->res();
        m_eventConfigs = res.events.eventTypes;
        m_columnNames.clear();
        for (const QString& name : res.columns.valueNames)
            m_columnNames << name;
        for (const QString& name : res.columns.dataNames)
            m_columnNames << name;
        m_eventNames = res.eventNames;
        fillEventTypeList();
        applyColumnNames();
        queryCashiers();
        queryCameraOverlays(manager);
        setEnabled(true);
        m_tree->show();
        m_infoLabel->hide();
    } else {
        setEnabled(false);
        m_tree->hide();
        m_header->hide();
        if (m_deviceId.startsWith(QLatin1String("kols."))) {
            if (cmd->state() == 10) {
                m_infoLabel->setText(tr("POS not supported on this server."));
            } else {
                showCmdError(cmd, this, QStringLiteral("DEFAULT_MESSAGE"));
                m_infoLabel->setText(tr("Error loading POS data !"));
            }
        } else {
            m_infoLabel->setText(noServerText());
        }
        m_infoLabel->show();
    }
    cmd->release();
    manager->release();
}

QString QPosBrowserView::typeName(int type) const
{
    return QPosEventTypesColorDialog::typeName(m_eventNames, type);
}

void QPosBrowserView::fillEventTypeList()
{
    m_typeList->clear();
    for (int i = 0; i < m_eventConfigs.size(); ++i) {
        if (m_eventConfigs.at(i).supported)
            checkItem(m_typeList, typeName(i), i, true);
    }
}

void QPosBrowserView::fillPosList()
{
    m_posList->clear();
    if (!m_device)
        return;
    const QBitArray mask = m_device->mask(QStringLiteral("pos"));
    for (int i = 0; i < mask.size(); ++i) {
        if (mask.testBit(i))
            checkItem(m_posList,
                QStringLiteral("POS %1: %2")
                    .arg(qint64(i) + 1)
                    .arg(m_device->itemName(QStringLiteral("pos"), i)),
                i, true);
    }
}

void QPosBrowserView::applyColumnNames()
{
    for (int i = 0; i < 8; ++i) {
        const QString caption = m_columnNames.value(i);
        if (i < m_columnNames.size())
            m_tree->headerItem()->setText(Value1Column + i, caption);
    }
    const QList<QPair<QString, QString>> numeric { { "transactionId", tr("Transaction") },
        { "quantity", tr("Quantity") }, { "unitPrice", tr("Unit price") }, { "tax", tr("Tax") },
        { "discount", tr("Discount") }, { "toPay", tr("To Pay") }, { "payment", tr("Payment") },
        { "change", tr("Change") } };
    const QList<QPair<QString, QString>> texts { { "code", tr("Code") }, { "cardNo", tr("Card") },
        { "paymentType", tr("Payment Type") }, { "rawData", tr("Raw data") } };
    for (QComboBox* box : { m_colName1, m_colName2 }) {
        box->clear();
        for (const auto& entry : numeric)
            box->addItem(entry.second, entry.first);
        for (int i = 0; i < 4; ++i) {
            if (!m_columnNames.value(i).isEmpty())
                box->addItem(m_columnNames.at(i), QStringLiteral("value%1").arg(i + 1));
        }
    }
    m_colName3->clear();
    for (const auto& entry : texts)
        m_colName3->addItem(entry.second, entry.first);
    for (int i = 0; i < 4; ++i) {
        if (!m_columnNames.value(4 + i).isEmpty())
            m_colName3->addItem(m_columnNames.at(4 + i), QStringLiteral("data%1").arg(i + 1));
    }
}

void QPosBrowserView::queryCashiers()
{
    m_cashierList->clear();
    IfObjectProxy* pos = findObject(QStringLiteral("object.pos"));
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfPosCashiersQuery* cmd = nullptr;
    if (!pos)
        return;
    if (core->ioManager() && core->ioManager()->create(&cmd) && cmd) {
        pos->send(cmd);
        if (executeCmd(cmd, this, m_app->log(), tr("Cashiers query failed!"))) {
            for (const QPosCashierInfo& cashier : cmd->res().cashiers) {
                QListWidgetItem* item = checkItem(m_cashierList, cashier.name, cashier.id, false);
                if (cashier.lastLogin > 0)
                    item->setToolTip(
                        tr("Last login: %1 on POS %2 <br> %3")
                            .arg(QDateTime::fromMSecsSinceEpoch(cashier.lastLogin).toString(Qt::TextDate))
                            .arg(cashier.posId)
                            .arg(imageTag(cashier.name, QStringLiteral("cashiers"))));
            }
        }
        cmd->release();
    }
    pos->release();
}

QPosEventQueryRequest QPosBrowserView::fillRequest() const
{
    QPosEventQueryRequest request = clearedRequest();
    request.transactionList = m_transactionView;
    request.time1 = m_beginEdit->dateTime().toMSecsSinceEpoch();
    request.time2 = m_endEdit->dateTime().toMSecsSinceEpoch();
    for (int i = 0; i < m_typeList->count(); ++i) {
        if (m_typeList->item(i)->checkState() == Qt::Checked)
            request.eventTypes << m_typeList->item(i)->data(Qt::UserRole).toInt();
    }
    request.name = m_nameEdit->text();
    if (!request.name.isEmpty() && !request.name.contains(QLatin1Char('%'))
        && !request.name.contains(QLatin1Char('_')))
        request.name = QLatin1Char('%') + request.name + QLatin1Char('%');
    for (int i = 0; i < m_posList->count(); ++i) {
        if (m_posList->item(i)->checkState() == Qt::Checked)
            request.posId << m_posList->item(i)->data(Qt::UserRole).toLongLong();
    }
    if (!m_transactionEdit->text().isEmpty()) {
        bool ok = false;
        const qint64 number = m_transactionEdit->text().toLongLong(&ok);
        if (ok)
            request.transactionId = number;
    }
    QPosAmount::fromText(m_minPriceEdit->text(), 3, &request.minPrice);
    QPosAmount::fromText(m_maxPriceEdit->text(), 3, &request.maxPrice);
    for (int i = 0; i < m_cashierList->count(); ++i) {
        if (m_cashierList->item(i)->checkState() == Qt::Checked)
            request.cashiers << m_cashierList->item(i)->data(Qt::UserRole).toLongLong();
    }
    request.column3 = m_colData3->text();
    request.column3Name = m_colName3->currentData().toString();
    const auto condition = [](QComboBox* name, QComboBox* op, QLineEdit* edit, QPosQueryCondition& out) {
        qint64 value = 0;
        if (!QPosAmount::fromText(edit->text(), decimalsOf(name->currentData().toString()), &value))
            return;
        out.name = name->currentData().toString();
        out.op = op->currentText();
        out.value = value;
    };
    condition(m_colName1, m_compare1, m_colData1, request.column1);
    condition(m_colName2, m_compare2, m_colData2, request.column2);
    request.startAt = 0;
    request.maxEventCount = PageSize;
    return request;
}

void QPosBrowserView::loadRequestsSettings()
{
    m_requestBox->clear();
    m_requests.clear();
    if (!m_settings)
        return;
    const QStringList names = m_settings->value(QStringLiteral("requestNames")).toStringList();
    const QVariantList requests = m_settings->value(QStringLiteral("requests")).toList();
    if (names.size() != requests.size())
        logWarning(QStringLiteral("Q_ASSERTL(names.size() == requests.size())"));
    const int count = qMin(names.size(), requests.size());
    for (int i = 0; i < count; ++i) {
        m_requests << decodeRequest(requests.at(i).toByteArray());
        m_requestBox->addItem(names.at(i));
    }
    // The read is done: the group grants writes again (another reader's commit withdrew them).
    m_settings->setValid();
    if (m_requestBox->count() > 0) {
        m_requestBox->setCurrentIndex(0);
        requestActivated(0);
    }
}

void QPosBrowserView::saveRequestsSettings()
{
    if (!m_settings || !m_settings->lockForWrite())
        return;
    QVariantList requests;
    for (const QPosEventQueryRequest& request : m_requests)
        requests << encodeRequest(request);
    QStringList names;
    for (int i = 0; i < m_requestBox->count(); ++i)
        names << m_requestBox->itemText(i);
    if (names.size() != requests.size())
        logWarning(QStringLiteral("Q_ASSERTL(names.size() == requests.size())"));
    m_settings->setValue(QStringLiteral("requestNames"), names);
    m_settings->setValue(QStringLiteral("requests"), requests);
    m_settings->commit();
}

void QPosBrowserView::addRequest()
{
    QString name = m_requestBox->currentText();
    bool ok = false;
    if (hooks().askText) {
        ok = hooks().askText(this, tr("Add predefined request"), tr("Name:"), name);
    } else {
        ok = QViewHooks::showTextPrompt(this, tr("Add predefined request"), tr("Name:"), name);
    }
    if (!ok || name.isEmpty())
        return;
    QPosEventQueryRequest request = fillRequest();
    request.time1 = 0;
    request.time2 = 0;
    m_requests << request;
    m_requestBox->addItem(name);
    saveRequestsSettings();
    m_requestBox->setCurrentIndex(m_requestBox->count() - 1);
}

void QPosBrowserView::delRequest()
{
    const int index = m_requestBox->currentIndex();
    if (index < 0)
        return;
    if (message(QMessageBox::Question, tr("POS"), tr("Are you sure you want to delete this element ?"),
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_requestBox->removeItem(index);
    if (index < m_requests.size())
        m_requests.removeAt(index);
    saveRequestsSettings();
}

void QPosBrowserView::requestActivated(int index)
{
    if (index < 0 || index >= m_requests.size())
        return;
    const QPosEventQueryRequest& r = m_requests.at(index);
    m_nameEdit->setText(r.name);
    const auto price = [](qint64 value) { return value == -1 ? QString() : QPosAmount::toText(value, 3); };
    m_minPriceEdit->setText(price(r.minPrice));
    m_maxPriceEdit->setText(price(r.maxPrice));
    const auto check = [](QListWidget* list, const auto& values) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            const bool in = values.contains(static_cast<typename std::decay_t<decltype(values)>::value_type>(
                item->data(Qt::UserRole).toLongLong()));
            item->setCheckState(in ? Qt::Checked : Qt::Unchecked);
        }
    };
    check(m_typeList, r.eventTypes);
    check(m_posList, r.posId);
    check(m_cashierList, r.cashiers);
    m_colData3->setText(r.column3);
    const int text = m_colName3->findData(r.column3Name);
    if (text >= 0)
        m_colName3->setCurrentIndex(text);
    const auto condition = [](const QPosQueryCondition& c, QComboBox* name, QComboBox* op, QLineEdit* edit) {
        if (c.value == -1) {
            edit->clear();
            return;
        }
        const int at = name->findData(c.name);
        if (at >= 0)
            name->setCurrentIndex(at);
        const int opAt = op->findText(c.op);
        if (opAt >= 0)
            op->setCurrentIndex(opAt);
        edit->setText(QPosAmount::toText(c.value, decimalsOf(c.name)));
    };
    condition(r.column1, m_colName1, m_compare1, m_colData1);
    condition(r.column2, m_colName2, m_compare2, m_colData2);
}

void QPosBrowserView::setCriticalEvents()
{
    QPosEventTypesColorDialog dialog(m_criticalColor, m_criticalTypes, m_eventNames, m_eventConfigs, this);
    const bool accepted = hooks().runDialog ? hooks().runDialog(&dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted)
        return;
    m_criticalTypes = dialog.criticalTypes();
    m_criticalColor = dialog.chosenColor();
    QPosReceiptRows::Critical critical;
    critical.color = m_criticalColor;
    critical.types = m_criticalTypes;
    QPosReceiptRows::saveCritical(m_settings, critical);
    loadPage(m_page, true);
}

void QPosBrowserView::applyTimeEntry(const QString& entry)
{
    const QDateTime now = QDateTime::currentDateTime();
    using R = QHuxUtils::NamedTimeRange;
    const QList<QPair<QString, R>> entries { { tr("Last 15 min."), R::Last15Minutes },
        { tr("Last hour"), R::LastHour }, { tr("Today"), R::Today }, { tr("Yesterday"), R::Yesterday },
        { tr("This week"), R::ThisWeek }, { tr("This month"), R::ThisMonth } };
    for (const auto& e : entries) {
        if (e.first == entry) {
            const QPair<QDateTime, QDateTime> range = QHuxUtils::namedTimeRange(e.second, now);
            m_beginEdit->setDateTime(range.first);
            m_endEdit->setDateTime(range.second);
            return;
        }
    }
}

void QPosBrowserView::setUseArchiveRange(bool use)
{
    m_useArchiveRange = use;
    archiveMapRangeChanged();
}

void QPosBrowserView::showTimeMenu()
{
    QMenu menu(this);
    for (const QString& entry : { tr("Last 15 min."), tr("Last hour"), tr("Today"), tr("Yesterday"),
             tr("This week"), tr("This month") })
        menu.addAction(entry);
    menu.addSeparator();
    QAction* archiveRange = menu.addAction(tr("Use archive browser time range"));
    archiveRange->setCheckable(true);
    archiveRange->setChecked(m_useArchiveRange);
    QAction* chosen = runMenu(&menu, m_timeButton->mapToGlobal(QPoint(5, 5)));
    if (!chosen)
        return;
    if (chosen == archiveRange)
        setUseArchiveRange(!m_useArchiveRange);
    else
        applyTimeEntry(chosen->text());
}

ArchivePlayerInterface* QPosBrowserView::player() const
{
    ArchiveInterface* archive = m_app ? m_app->archive() : nullptr;
    return archive ? archive->player(qMax(0, m_context.value(QStringLiteral("archnum"), -1).toInt()))
                   : nullptr;
}

void QPosBrowserView::archiveMapRangeChanged()
{
    ArchivePlayerInterface* p = player();
    if (!m_useArchiveRange || !p)
        return;
    m_beginEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(p->mapBegin()));
    m_endEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(p->mapEnd()));
}

void QPosBrowserView::searchTabChanged()
{
    const bool compact = height() < CompactHeight;
    m_searchTab->setVisible(compact);
    QWidget* panels[] = { m_queryWidget, m_typeList, m_posList, m_cashierList };
    for (int i = 0; i < 4; ++i)
        panels[i]->setVisible(!compact || i == m_searchTab->currentIndex());
    for (QWidget* w : std::initializer_list<QWidget*> {
             m_beginLabel, m_endLabel, m_pageLabel, m_prevButton, m_nextButton, m_hideButton })
        w->setVisible(!compact);
}

void QPosBrowserView::showOrHideHeader()
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    if (m_header->isHidden()) {
        m_header->show();
        m_hideButton->setIcon(icons ? icons->icon(QStringLiteral("panel_resize_up")) : QIcon());
    } else {
        m_header->hide();
        m_hideButton->setIcon(icons ? icons->icon(QStringLiteral("panel_resize_down")) : QIcon());
    }
}

void QPosBrowserView::showConfigMenu()
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    const auto icon
        = [icons](const char* name) { return icons ? icons->icon(QString::fromLatin1(name)) : QIcon(); };
    QMenu menu(this);
    if (height() < CompactHeight) {
        menu.addAction(tr("Page %1").arg(m_pageLabel->text()))->setEnabled(false);
        menu.addAction(icon("forward"), tr("Next page"), this, &QPosBrowserView::nextPage)
            ->setEnabled(m_nextButton->isEnabled());
        menu.addAction(icon("back"), tr("Previous page"), this, &QPosBrowserView::prevPage)
            ->setEnabled(m_prevButton->isEnabled());
        menu.addAction(tr("Show/hide configuration panel"), this, &QPosBrowserView::showOrHideHeader);
        menu.addSeparator();
    }
    menu.addAction(icon("add"), tr("Add predefined search ..."), this, &QPosBrowserView::addRequest);
    menu.addAction(icon("delete"), tr("Delete predefined search ..."), this, &QPosBrowserView::delRequest);
    menu.addAction(tr("Update list ..."), this, &QPosBrowserView::loadRequestsSettings);
    menu.addSeparator();
    menu.addAction(tr("Set critical events..."), this, &QPosBrowserView::setCriticalEvents);
    QAction* transaction
        = menu.addAction(tr("Transaction view"), this, &QPosBrowserView::changeTransactionView);
    transaction->setCheckable(true);
    transaction->setChecked(m_transactionView);
    QAction* simplified = menu.addAction(tr("Simplified view"), this, &QPosBrowserView::changeViewType);
    simplified->setCheckable(true);
    simplified->setChecked(m_simplified);
    menu.addSeparator();
    menu.addAction(tr("Export to CSV file ..."), this, &QPosBrowserView::exportList);
    // The chosen entry's slot runs from its triggered signal.
    if (QAction* chosen = runMenu(&menu, QCursor::pos()); chosen && hooks().runMenu)
        chosen->trigger();
}

void QPosBrowserView::showTypesContextMenu(const QPoint& position)
{
    QHuxUtils::listSelectionMenu(m_typeList, position, m_typeList);
}

void QPosBrowserView::showPosContextMenu(const QPoint& position)
{
    QHuxUtils::listSelectionMenu(m_posList, position, m_posList);
}

void QPosBrowserView::showCashiersContextMenu(const QPoint& position)
{
    QHuxUtils::listSelectionMenu(m_cashierList, position, m_cashierList);
}
