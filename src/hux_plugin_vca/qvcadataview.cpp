#include "qvcadataview.h"
#include "dialogs/qmodalloops.h"

#include "browser/qcsvexport.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/admininterface.h"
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
#include "interfaces/windowmanagerinterface.h"
#include "qhuxutils.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QPointer>
#include <QtCore/QBitArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtGui/QCursor>
#include <QtGui/QDrag>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

QVcaDataView::Prompts& heldPrompts()
{
    static QVcaDataView::Prompts p;
    return p;
}

QListWidget* filterList(const char* name, QWidget* parent, bool alternate)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setAlternatingRowColors(alternate);
    list->setUniformItemSizes(alternate);
    return list;
}

QListWidgetItem* checkable(const QString& text, const QVariant& data, bool checked)
{
    auto* item = new QListWidgetItem(text);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setData(Qt::UserRole, data);
    return item;
}

// Where a server is chosen: the views waited for one without saying where.
QString noServerText()
{
    return QCoreApplication::translate("QVcaDataView",
        "No server selected: click one in the \"Layouts\" panel or one of its camera tiles, or choose it in the "
        "\"Servers\" panel.");
}

} // namespace

void QVcaDataView::setPrompts(const Prompts& p) { heldPrompts() = p; }

const QVcaDataView::Prompts& QVcaDataView::prompts() { return heldPrompts(); }

QVcaDataView::QVcaDataView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QSearchBrowser(app, parent)
    , m_ioManager(app && app->core() ? app->core()->ioManager() : nullptr)
    , m_context(context)
    , m_requests(&encodeRequest, &decodeRequest)
{
    buildForm();
    delete localSettings;
    delete globalSettings;
    // The keys and the log's conditions as this view has always had them.
    StoredSearchTexts texts;
    texts.unequalRead = texts.unequalWritten
        = QStringLiteral("Q_ASSERTL(names.size() == requests.size()) failed at qvcasavedsearches.cpp");
    texts.missing = QStringLiteral("Q_ASSERTL(m_requests.size() > index) failed at qvcasavedsearches.cpp");
    openStoredSearches(QStringLiteral("vcaSearches"), &m_requests, texts);
    m_info->hide();
    connect(searchButton(), &QPushButton::clicked, this, &QVcaDataView::sendQuery);
    for (QListWidget* list : { m_typesList, m_rulesList, m_zonesList, m_classesList, m_sources })
        connect(list, &QWidget::customContextMenuRequested, this,
            [this, list](const QPoint& pos) { QHuxUtils::listSelectionMenu(this, list->mapTo(this, pos), list); });
    connect(m_sources, &QListWidget::itemChanged, this, &QVcaDataView::sourcesChanged);
    connect(predefinedButton(), &QToolButton::clicked, this, &QVcaDataView::configMenu);
    ArchiveInterface* archive = app ? app->archive() : nullptr;
    if (QObject* player = archive && archive->playerCount() > 0 ? archive->playerObject(m_context.validArchNumber(app))
                                                                 : nullptr)
        connect(player, SIGNAL(mapRangeChanged(qint64, qint64)), this, SLOT(archiveMapRangeChanged()));
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &QVcaDataView::doubleClicked);
    connect(m_tree, &QTreeWidget::itemPressed, this, &QVcaDataView::startDrag);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &QVcaDataView::showTableContextMenu);
    // A search picked in the box is applied by the base (once a pick); the one that follows a deleted
    // search becomes the current one without a pick and is applied here.
    connect(predefinedBox()->model(), &QAbstractItemModel::rowsRemoved, this,
        [this] { requestActivated(predefinedBox()->currentIndex()); });
    // The default range is the time menu's "Today".
    setTodayRange();
    m_tree->hideColumn(RectColumn);
    m_tree->hideColumn(DirectionColumn);
    m_tree->hideColumn(SourceTypeColumn);
    auto* times = new QTimestampItemDelegate(m_tree);
    m_tree->setItemDelegateForColumn(StartColumn, times);
    m_tree->setItemDelegateForColumn(EndColumn, new QTimestampItemDelegate(m_tree));
    advancedSearch();
    showOrHideHeader();

    const int dot = viewName.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        setDevice(viewName.mid(dot + 1).split(QStringLiteral("..")).last());
    } else {
        if (QObject* current = app ? dynamic_cast<QObject*>(app->current()) : nullptr)
            connect(current, SIGNAL(deviceChanged()), this, SLOT(currentDeviceChanged()));
        setDevice(app && app->current() ? app->current()->device() : QString());
    }
}

QVcaDataView::~QVcaDataView()
{
    if (ArchivePlayerInterface* player = m_context.archivePlayer(app()))
        player->removeEvents(this);
    if (m_device)
        m_device->release();
    if (m_proxy)
        m_proxy->release();
}

void QVcaDataView::buildForm()
{
    setObjectName(QStringLiteral("QVcaDataView"));
    setWindowTitle(tr("Form"));
    resize(1225, 652);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    SearchBar bar;
    bar.beginText = tr("Begin:");
    bar.endText = tr("End:");
    layout->addWidget(buildSearchRow(bar));
    // The searches button opens the view's own configuration menu.
    predefinedButton()->setToolTip(tr("Configure ..."));
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("headerWidget"));
    setHeader(header);
    auto* lists = new QHBoxLayout(header);
    lists->setObjectName(QStringLiteral("horizontalLayout"));
    m_sources = filterList("sourcesWidget", header, false);
    m_rulesList = filterList("rulesWidget", header, true);
    m_zonesList = filterList("zonesWidget", header, true);
    m_classesList = filterList("classesWidget", header, true);
    m_typesList = filterList("typesWidget", header, true);
    for (QListWidget* list : { m_sources, m_rulesList, m_zonesList, m_classesList, m_typesList })
        lists->addWidget(list);
    lists->addStretch();
    layout->addWidget(header);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setAlternatingRowColors(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setUniformRowHeights(true);
    m_tree->setItemsExpandable(false);
    m_tree->setRootIsDecorated(false);
    m_tree->setSortingEnabled(true);
    m_tree->header()->setDefaultSectionSize(150);
    m_tree->header()->setSortIndicatorShown(true);
    m_tree->setHeaderLabels({ tr("Start time"), tr("Duration"), tr("Source type"), tr("Camera"), tr("Rule"),
        tr("Zone"), tr("Class"), tr("Type"), tr("Rect"), tr("Direction"), tr("Speed"), tr("End time") });
    layout->addWidget(m_tree, 1);
    m_info = new QLabel(tr("Can't get VCA data for this server."), this);
    m_info->setObjectName(QStringLiteral("infoLabel"));
    m_info->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_info);
    const QList<QWidget*> tabs { hideButton(), predefinedBox(), predefinedButton(), beginEdit(), endEdit(),
        timeButton(), m_sources, m_rulesList, m_zonesList, m_classesList, m_typesList, searchButton(), m_tree };
    for (int i = 1; i < tabs.size(); ++i)
        setTabOrder(tabs.at(i - 1), tabs.at(i));
}

void QVcaDataView::box(int kind, const QString& title, const QString& text)
{
    if (prompts().box) {
        prompts().box(this, kind, title, text);
        return;
    }
    if (kind == 2)
        QHuxUtils::showMessage(QMessageBox::Critical, this, title, text);
    else if (kind == 1)
        QHuxUtils::showMessage(QMessageBox::Warning, this, title, text);
    else
        QHuxUtils::showMessage(QMessageBox::Information, this, title, text);
}

void QVcaDataView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_initialized)
        return;
    loadCameras();
    loadInfo();
    detailedView();
    loadSettings();
    m_initialized = true;
}

void QVcaDataView::currentDeviceChanged() { setDevice(app() && app()->current() ? app()->current()->device() : QString()); }

void QVcaDataView::setDevice(const QString& id)
{
    if (id == m_deviceName)
        return;
    m_deviceName = id;
    if (m_device)
        m_device->release();
    if (m_proxy)
        m_proxy->release();
    m_device = nullptr;
    m_proxy = nullptr;
    m_initialized = false;
    if (id.isEmpty())
        return;
    IfApp* core = app() ? app()->core() : nullptr;
    if (!core || !core->devices() || !core->devices()->device(id, &m_device))
        m_device = nullptr;
    if (!m_device || !core->objects() || !core->objects()->object(m_device->configItemObject(QStringLiteral("object.vca")), &m_proxy)) {
        m_proxy = nullptr;
        logLine(QStringLiteral(
            "Q_ASSERTL(app()->core()->objects()->object(m_device->configItemObject(\"object.vca\"), &m_proxy)) failed at "
            "qvcadataview.cpp"));
    }
    if (!isVisible())
        return;
    loadCameras();
    loadInfo();
    advancedSearch();
    detailedView();
    requestActivated(predefinedBox()->currentIndex());
    m_initialized = true;
}

void QVcaDataView::loadCameras()
{
    m_cameraNames.clear();
    {
        const QSignalBlocker blocker(m_sources);
        m_sources->clear();
        if (m_device) {
            const QBitArray mask = m_device->mask(QStringLiteral("video"), 3);
            for (int i = 0; i < mask.size(); ++i) {
                if (!mask.testBit(i))
                    continue;
                const QString text = QStringLiteral("C%1: %2").arg(i + 1).arg(m_device->itemName(QStringLiteral("video"), i));
                m_sources->addItem(checkable(text, i, true));
                m_cameraNames.insert(i, text);
            }
        }
    }
    sourcesChanged();
}

void QVcaDataView::loadInfo()
{
    IfVcaGetInfo* cmd = nullptr;
    if (m_deviceName.isEmpty()) {
        setEnabled(false);
        m_tree->hide();
        headerWidget()->hide();
        m_info->setText(noServerText());
        m_info->show();
        return;
    }
    if (!m_proxy || !m_ioManager || !m_ioManager->create(&cmd) || !cmd)
        return;
    const QIfPtr<IfVcaGetInfo> held = QIfPtr<IfVcaGetInfo>::adopt(cmd);
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, app()->log(), QString())) {
        fillTypes(cmd->res().types);
        m_rules = cmd->res().rules;
        m_zones = cmd->res().zones;
        m_classes = cmd->res().classes;
        setupVcaDataWidgets();
        setEnabled(true);
        m_tree->show();
        m_info->hide();
        return;
    }
    setEnabled(false);
    m_tree->hide();
    headerWidget()->hide();
    if (m_deviceName.startsWith(QLatin1String("kols."))) {
        if (cmd->state() == 10) {
            m_info->setText(tr("VCA not supported on this server."));
        } else {
            executeCmd(cmd, this, nullptr, QStringLiteral("DEFAULT_MESSAGE"));
            m_info->setText(tr("Error loading VCA data !"));
        }
    } else {
        m_info->setText(noServerText());
    }
    m_info->show();
}

void QVcaDataView::fillTypes(const QList<QVcaIdName>& types)
{
    m_typeNames.clear();
    m_typesList->clear();
    for (const QVcaIdName& type : types) {
        m_typeNames.insert(type.id, type.name);
        m_typesList->addItem(checkable(type.name.isEmpty() ? tr("Unknown type") : type.name, type.id, false));
    }
}

void QVcaDataView::sourcesChanged() { setupVcaDataWidgets(); }

void QVcaDataView::setupVcaDataWidgets()
{
    fillItemList(m_rules, m_rulesList, tr("Unknown rule"));
    fillItemList(m_zones, m_zonesList, tr("Unknown zone"));
    fillItemList(m_classes, m_classesList, tr("Unknown class"));
}

void QVcaDataView::fillItemList(const QList<QVcaElementInfo>& items, QListWidget* list, const QString& fallback)
{
    list->clear();
    QList<int> cameras;
    for (int i = 0; i < m_sources->count(); ++i)
        if (m_sources->item(i)->checkState() == Qt::Checked)
            cameras << m_sources->item(i)->data(Qt::UserRole).toInt();
    for (const QVcaElementInfo& item : items) {
        bool found = false;
        for (int camera : cameras)
            found = found || (camera >= 0 && camera < item.sources.size() && item.sources.at(camera) != 0);
        if (found)
            list->addItem(checkable(item.name.isEmpty() ? fallback : item.name, item.name, false));
    }
    list->sortItems(Qt::AscendingOrder);
}

QStringList QVcaDataView::checkedNames(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            names << list->item(i)->data(Qt::UserRole).toString();
    return names;
}

void QVcaDataView::setCheckedNames(QListWidget* list, const QStringList& names)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(
            names.contains(list->item(i)->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
}

QVcaQueryReq QVcaDataView::requestFromControls() const
{
    QVcaQueryReq r;
    r.time1 = beginEdit()->dateTime().toMSecsSinceEpoch();
    r.time2 = endEdit()->dateTime().toMSecsSinceEpoch();
    for (int i = 0; i < m_sources->count(); ++i)
        if (m_sources->item(i)->checkState() == Qt::Checked)
            r.sources << m_sources->item(i)->data(Qt::UserRole).toInt();
    r.types = checkedNames(m_typesList);
    r.rules = checkedNames(m_rulesList);
    r.zones = checkedNames(m_zonesList);
    r.classes = checkedNames(m_classesList);
    r.limit = Limit;
    return r;
}

void QVcaDataView::sendQuery()
{
    if (!m_proxy) {
        box(2, tr("Error!"), tr("Current DVR is not set!"));
        return;
    }
    IfVcaQuery* cmd = nullptr;
    if (!m_ioManager || !m_ioManager->create(&cmd) || !cmd)
        return;
    const QIfPtr<IfVcaQuery> held = QIfPtr<IfVcaQuery>::adopt(cmd);
    cmd->req() = requestFromControls();
    m_proxy->send(cmd);
    if (ArchivePlayerInterface* player = m_context.archivePlayer(app()))
        player->setMapRange(cmd->req().time1, cmd->req().time2);
    if (!executeCmd(cmd, this, app()->log(), tr("Unable to get VCA events!")))
        return;
    // A peer may answer more than it was asked for: the table shows at most the limit.
    const QList<QVcaEvent> events = cmd->res().events.mid(0, Limit);
    showEvents(events);
    if (cmd->res().overflow || cmd->res().events.size() > Limit)
        box(0, tr("VCA"), tr("Only %1 recently finished events can be displayed.").arg(Limit));
    if (events.isEmpty())
        box(0, tr("VCA"), tr("No VCA event found matching these criteria!"));
    markEventsOnArchiveMap(events);
}

void QVcaDataView::showEvents(const QList<QVcaEvent>& events)
{
    m_tree->setSortingEnabled(false);
    m_tree->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(events.size());
    for (const QVcaEvent& event : events)
        rows << eventRow(event);
    m_tree->addTopLevelItems(rows);
    m_tree->setSortingEnabled(true);
    resizeColumns();
}

QString QVcaDataView::durationText(qint64 start, qint64 end)
{
    if (end == 0)
        return QObject::tr("ongoing ...");
    if (end == start)
        return QString();
    // A peer's end before its start reads as the length of the span.
    qint64 d = end > start ? end - start : start - end;
    QString text;
    if (d > 86400000) {
        text += QObject::tr(" %1d").arg(d / 86400000);
        d %= 86400000;
    }
    if (d > 3600000 || !text.isEmpty()) {
        text += QObject::tr(" %1h").arg(d / 3600000);
        d %= 3600000;
    }
    if (d > 60000 || !text.isEmpty()) {
        text += QObject::tr(" %1m").arg(d / 60000);
        d %= 60000;
    }
    text += QObject::tr(" %1s").arg(d / 1000);
    return text;
}

bool QVcaDataView::isCounter(const QVcaEvent& event)
{
    return event.type == QLatin1String("counter") || event.type == QLatin1String("counter-reset");
}

QString QVcaDataView::counterText(const QVcaEvent& event)
{
    if (event.type == QLatin1String("counter")) {
        const qint64 c = event.dir.dx;
        if (c == 0)
            return QStringLiteral("(=0)");
        return QStringLiteral("%1 (%2%3)").arg(event.speed).arg(c >= 0 ? QLatin1Char('+') : QLatin1Char('-')).arg(qAbs(c));
    }
    if (event.type == QLatin1String("counter-reset"))
        return QString::number(event.speed);
    return QString();
}

QTreeWidgetItem* QVcaDataView::eventRow(const QVcaEvent& event) const
{
    auto* item = new QTreeWidgetItem();
    // The last column first: the item's per-column lists are sized once.
    item->setData(EndColumn, Qt::DisplayRole, event.time2);
    item->setData(EndColumn, Qt::UserRole, event.time2);
    item->setData(StartColumn, Qt::DisplayRole, event.time1);
    item->setData(StartColumn, Qt::UserRole, event.time1);
    item->setText(DurationColumn, durationText(event.time1, event.time2));
    const auto camera = m_cameraNames.constFind(event.source);
    item->setText(CameraColumn, camera != m_cameraNames.constEnd() ? camera.value() : QStringLiteral("C%1").arg(qint64(event.source) + 1));
    item->setData(CameraColumn, Qt::UserRole, event.source);
    item->setText(RuleColumn, event.ruleName);
    item->setText(ZoneColumn, event.zoneName);
    item->setText(ClassColumn, isCounter(event) ? counterText(event) : event.className);
    item->setText(TypeColumn, m_typeNames.value(event.type));
    item->setData(TypeColumn, Qt::UserRole, event.type);
    item->setData(SpeedColumn, Qt::DisplayRole, event.speed);
    return item;
}

void QVcaDataView::markEventsOnArchiveMap(const QList<QVcaEvent>& events)
{
    if (!m_device) {
        logLine(QStringLiteral("Q_ASSERTL(m_device) failed at qvcadataview.cpp"));
        return;
    }
    ArchivePlayerInterface* player = m_context.archivePlayer(app());
    if (!player)
        return;
    player->removeEvents(this);
    const int archive = m_context.validArchNumber(app());
    QList<ArchivePlayerEvent> marks;
    for (const QVcaEvent& e : events)
        marks << ArchivePlayerEvent { this, e.time1, e.time2, QColor(Qt::darkMagenta), e.type,
            m_device->channelObject(QStringLiteral("video"), e.source, archive) };
    player->addEvents(marks);
}

namespace {

// Digits of one advance, as interface fonts draw them for tables: texts that differ only in their
// digits are then equally wide.
bool tabularDigits(const QFontMetrics& metrics)
{
    const int zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QLatin1Char(digit)) != zero)
            return false;
    return true;
}

// The text with its digits 1 to 9 written as 0, into a buffer kept between calls (no allocation
// once it is large enough); the text itself when it has none.
const QString& withZeroDigits(const QString& text, QString* buffer)
{
    const QChar* begin = text.constData();
    const QChar* end = begin + text.size();
    const QChar* digit = std::find_if(begin, end, [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
    if (digit == end)
        return text;
    buffer->resize(text.size());
    QChar* out = buffer->data();
    for (const QChar* in = begin; in != end; ++in, ++out)
        *out = *in >= QLatin1Char('1') && *in <= QLatin1Char('9') ? QLatin1Char('0') : *in;
    return *buffer;
}

int advanceOf(const QFontMetrics& metrics, const QString& text)
{
    if (!text.contains(QLatin1Char('\n')))
        return metrics.horizontalAdvance(text);
    int advance = 0;
    for (const QStringRef& line : text.splitRef(QLatin1Char('\n')))
        advance = qMax(advance, metrics.horizontalAdvance(line.toString()));
    return advance;
}

} // namespace

int QVcaDataView::contentsWidth(const QTreeWidget* tree, int column)
{
    // As wide as resizeColumnToContents makes it, without asking the delegate for every cell's
    // size hint (over 500 rows that was most of a search's time): the widest of the column's
    // texts, as its delegate formats them, is found by its advance, measured once for all texts
    // that differ only in their digits, and only that cell's size hint is asked.
    const int rows = tree->topLevelItemCount();
    int contents = -1;
    if (rows > 0) {
        const QAbstractItemDelegate* delegate = tree->itemDelegateForColumn(column);
        const auto* styled = qobject_cast<const QStyledItemDelegate*>(delegate ? delegate : tree->itemDelegate());
        const QFontMetrics metrics(tree->font());
        const bool sameDigits = tabularDigits(metrics);
        const QLocale locale = tree->locale();
        QHash<QString, int> advances;
        QString zeroed;
        int widestRow = 0;
        int widest = -1;
        for (int r = 0; r < rows && styled; ++r) {
            const QVariant value = tree->topLevelItem(r)->data(column, Qt::DisplayRole);
            const QString text = value.type() == QVariant::String ? value.toString() : styled->displayText(value, locale);
            const QString& key = sameDigits ? withZeroDigits(text, &zeroed) : text;
            auto it = advances.constFind(key);
            if (it == advances.constEnd())
                it = advances.insert(key, advanceOf(metrics, text));
            if (it.value() > widest) {
                widest = it.value();
                widestRow = r;
            }
        }
        const QModelIndex index = tree->model()->index(widestRow, column);
        contents = tree->sizeHintForIndex(index).width();
        if (column == tree->treePosition() && tree->rootIsDecorated())
            contents += tree->indentation();
    }
    const int header = tree->header()->isHidden() ? 0 : tree->header()->sectionSizeHint(column);
    return qMax(contents, header);
}

void QVcaDataView::resizeColumns()
{
    // Hidden columns are fitted when they are shown (detailedView fits again).
    for (int c = 0; c < m_tree->columnCount(); ++c) {
        if (!m_tree->isColumnHidden(c))
            m_tree->setColumnWidth(c, contentsWidth(m_tree, c) + 25);
    }
}

void QVcaDataView::advancedSearch()
{
    const bool show = m_typesList->isHidden();
    m_typesList->setVisible(show);
    m_zonesList->setVisible(show);
    m_classesList->setVisible(show);
    setupVcaDataWidgets();
}

void QVcaDataView::detailedView()
{
    const bool hidden = m_tree->isColumnHidden(EndColumn);
    for (int c : { EndColumn, TypeColumn, ZoneColumn, SpeedColumn })
        m_tree->setColumnHidden(c, !hidden);
    resizeColumns();
}

void QVcaDataView::applyTimeEntry(TimeEntry entry, const QDateTime& now)
{
    m_now = now;
    applyTimeEntry(entry == FollowArchive ? QString::fromLatin1(ArchiveEntry) : timeEntries().at(int(entry)));
    m_now = QDateTime();
}

QDateTime QVcaDataView::now() const { return m_now.isValid() ? m_now : QSearchBrowser::now(); }

ArchivePlayerInterface* QVcaDataView::archivePlayer() const { return m_context.archivePlayer(app()); }

void QVcaDataView::archiveMapRangeChanged() { followArchiveRange(); }

void QVcaDataView::configMenu()
{
    QMenu menu(this);
    IconManagerInterface* icons = app() ? app()->icons() : nullptr;
    auto icon = [icons](const char* name) { return icons ? icons->icon(QLatin1String(name)) : QIcon(); };
    menu.addAction(icon("add"), tr("Add predefined search ..."), this, &QVcaDataView::addRequest);
    menu.addAction(icon("delete"), tr("Delete predefined search ..."), this, &QVcaDataView::delRequest);
    menu.addAction(tr("Update list ..."), this, &QVcaDataView::loadSettings);
    menu.addSeparator();
    QAction* advanced = menu.addAction(tr("Advanced search"), this, &QVcaDataView::advancedSearch);
    advanced->setCheckable(true);
    advanced->setChecked(!m_typesList->isHidden());
    QAction* detailed = menu.addAction(tr("Detailed view"), this, &QVcaDataView::detailedView);
    detailed->setCheckable(true);
    detailed->setChecked(!m_tree->isColumnHidden(EndColumn));
    menu.addSeparator();
    menu.addAction(tr("Export to CSV file ..."), this, &QVcaDataView::exportCSV);
    runMenu(&menu, QCursor::pos());
}

void QVcaDataView::showTableContextMenu(const QPoint& pos)
{
    QTreeWidgetItem* item = m_tree->currentItem();
    QMenu menu(this);
    QAction* show = menu.addAction(tr("Show camera for this event"));
    menu.addSeparator();
    if (runMenu(&menu, m_tree->viewport()->mapToGlobal(pos)) == show && item) {
        showCamera(item->data(CameraColumn, Qt::UserRole).toInt());
        doubleClicked(item, 0);
    }
}

void QVcaDataView::showCamera(int camera)
{
    if (!m_device || !app())
        return;
    WindowManagerInterface* windows = app()->windows();
    QString window = m_context.window();
    if (window.isEmpty() && windows)
        window = windows->current();
    const QString channel = m_device->channelObject(QStringLiteral("video"), camera, -1);
    if (WindowStateInterface* state = windows && !window.isEmpty() ? windows->windowState(window) : nullptr)
        state->setView(channel);
    if (CurrentItemInterface* current = app()->current())
        current->setVideoChannel(channel);
}

void QVcaDataView::doubleClicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    if (ArchivePlayerInterface* player = m_context.archivePlayer(app()))
        player->seek(item->data(StartColumn, Qt::UserRole).toLongLong());
}

void QVcaDataView::startDrag(QTreeWidgetItem* item, int column)
{
    AdminManagerInterface* admin = app() ? app()->admin() : nullptr;
    if (!admin || !admin->isLoggedIn() || !item || !m_device)
        return;
    const int camera = item->data(CameraColumn, Qt::UserRole).toInt();
    if (camera < 0)
        return;
    const QString channel = m_device->channelObject(QStringLiteral("video"), camera, m_context.validArchNumber(app()));
    if (CurrentItemInterface* current = app()->current())
        current->setVideoChannel(channel);
    if (column != CameraColumn)
        return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(channel);
    drag->setMimeData(data);
    IconManagerInterface* icons = app()->icons();
    if (icons)
        drag->setPixmap(icons->icon(channel).pixmap(24, 24, QIcon::Normal, QIcon::Off));
    drag->setHotSpot(QPoint(12, 12));
    QPointer<QDrag> guard(drag);
    QModalLoops::execDrag(drag, Qt::CopyAction | Qt::MoveAction);
    if (guard)
        guard->deleteLater();
}

void QVcaDataView::exportCSV()
{
    QCsvExportHooks hooks;
    hooks.chooseFile = [this](const QString& title, const QString& suggested) {
        return prompts().saveFileName ? prompts().saveFileName(this)
                                      : QModalPrompts::saveFileName(this, title, suggested, tr("CSV files (*.csv)"));
    };
    hooks.box = [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
        box(icon == QMessageBox::Warning ? 1 : 0, title, text);
    };
    hooks.results = [this] { return searchedForExport(m_tree); };
    exportCsvFile(this, tr("Export table"), QStringLiteral("vcaData"),
        [this](QHuxUtils::CsvWriter& csv) { QHuxUtils::exportTreeToCsv(m_tree, csv, true); }, hooks);
}
