#include "qdvreventsbrowser.h"

#include "callbacks/qcorecallbackqueued.h"
#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "files/qsystemreport.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/settingsinterface.h"
#include "qbinio.h"
#include "qdvreventitem.h"
#include "dialogs/qviewhooks.h"
#include "qhuxutils.h"
#include "texts/qeventtexts.h"
#include "widgets/qflowlayout.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

const char AllEvents[] = "allEvents";

QDvrEventsBrowser::Clock& clockHook()
{
    static QDvrEventsBrowser::Clock clock;
    return clock;
}

QDateTime localNow() { return clockHook() ? clockHook()() : QDateTime::currentDateTime(); }

QDomElement item(QDomDocument& doc, const QString& text, const QString& icon, const QString& object)
{
    QDomElement e = doc.createElement(QStringLiteral("item"));
    e.setAttribute(QStringLiteral("text"), text);
    e.setAttribute(QStringLiteral("icon"), icon);
    e.setAttribute(QStringLiteral("object"), object);
    return e;
}

// The results list; hands out the item options the style measures with (protected in Qt).
class ResultsTree : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    QStyleOptionViewItem itemOption() const { return viewOptions(); }
};

// What a cell's measured size depends on, for a cell of the style's own delegate.
QString measureKey(const QModelIndex& index, const QSize& decorationSize)
{
    const QVariant decoration = index.data(Qt::DecorationRole);
    QSize iconSize;
    if (decoration.type() == QVariant::Icon) {
        const QIcon icon = qvariant_cast<QIcon>(decoration);
        iconSize = icon.isNull() ? QSize() : icon.actualSize(decorationSize);
    } else if (decoration.isValid()) {
        return QString(); // not kept: measured each time
    }
    return index.data(Qt::DisplayRole).toString() + QChar(0) + index.data(Qt::FontRole).toString() + QChar(0)
        + QString::number(index.data(Qt::TextAlignmentRole).toInt()) + QChar(0)
        + QString::number(
            index.data(Qt::CheckStateRole).isValid() ? index.data(Qt::CheckStateRole).toInt() : -1)
        + QChar(0) + QString::number(iconSize.width()) + 'x' + QString::number(iconSize.height()) + QChar(0)
        + (index.data(Qt::SizeHintRole).isValid() ? QStringLiteral("s") : QString());
}

} // namespace

void QDvrEventsBrowser::setClock(Clock clock) { clockHook() = std::move(clock); }

QByteArray QDvrEventsBrowser::encodeRequest(const QDvrEventBrowseReq& request)
{
    QBinIoWriter writer(binSize(request));
    if (!writer.write(request))
        return QByteArray();
    return writer.bytes();
}

QDvrEventBrowseReq QDvrEventsBrowser::decodeRequest(const QByteArray& bytes)
{
    // Field by field, each kept only when it was read whole: bytes that end early or lie about a
    // count keep the defaults of everything from there on.
    QDvrEventBrowseReq request;
    QBinIoReader reader(bytes);
    qint64 time1 = 0;
    qint64 time2 = 0;
    qint32 source = -1;
    qint32 limit = 50;
    QString text;
    if (!reader.read(time1))
        return request;
    request.time1 = time1;
    if (!reader.read(time2))
        return request;
    request.time2 = time2;
    if (!readList(reader, &request.types) || !readList(reader, &request.severities))
        return request;
    if (!reader.read(source))
        return request;
    request.source = source;
    if (!reader.read(text))
        return request;
    request.user = text;
    if (!readList(reader, &request.objectIds) || !reader.read(limit))
        return request;
    request.limit = limit;
    if (reader.read(text))
        request.masterId = text;
    return request;
}

QDvrEventsBrowser::QDvrEventsBrowser(const QString& eventsObject, HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QSearchBrowser(app, parent)
    , m_context(context)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    buildForm();
    delete localSettings;
    delete globalSettings;
    openStoredSearches(QStringLiteral("dvrEventSearches"), &m_requests);
    IfApp* core = app ? app->core() : nullptr;
    if (!eventsObject.isEmpty()) {
        if (!core || !core->objects() || !core->objects()->object(eventsObject, &m_proxy))
            logLine(QStringLiteral("Q_VERIFY(app()->core()->objects()->object(object, &m_proxy))"));
        IfDvrController* controller = nullptr;
        if (core && core->plugins() && core->plugins()->object(QStringLiteral("DvrController"), &controller))
            m_controller = controller;
    } else {
        const QConfigItemInfo info(viewName.section(QLatin1Char('.'), 1, -1));
        m_deviceId = info.device;
        m_deviceType = m_deviceId.section(QLatin1Char('.'), 0, 0);
        if (!core || !core->objects() || info.name().isEmpty()
            || !core->objects()->object(info.name(), &m_proxy))
            logLine(QStringLiteral("Q_VERIFY(app()->core()->objects()->object(info.name(), &m_proxy))"));
    }
    if (app)
        m_dvrBox->setIconManager(app->icons());
    connect(m_dvrBox, &QXmlComboBox::currentItemChanged, this, &QDvrEventsBrowser::selectedDvrChanged);
    connect(dvrTree(), &QTreeWidget::itemChanged, this, &QDvrEventsBrowser::selectedDvrsOrChannelsChanged);

    results()->setColumnHidden(QDvrEventItem::Id, true);
    results()->setItemDelegateForColumn(QDvrEventItem::Begin, new QTimestampItemDelegate(results()));
    results()->setItemDelegateForColumn(QDvrEventItem::End, new QTimestampItemDelegate(results()));
    for (int c : { QDvrEventItem::Type, QDvrEventItem::Severity, QDvrEventItem::End })
        results()->setColumnHidden(c, true);
    setTodayRange();
    if (m_controller)
        m_callback->connectEmpty(
            m_controller->serverNotifier(), this, &QDvrEventsBrowser::refreshDvrComboBox);
    else
        dvrTree()->setColumnHidden(2, true);
    refreshDvrComboBox();
    refreshDvrTree();

    buildSearchesMenu();

    if (app && app->archive()) {
        if (QObject* playerObject = app->archive()->playerObject(playerNumber()))
            connect(
                playerObject, SIGNAL(mapRangeChanged(qint64, qint64)), this, SLOT(archiveMapRangeChanged()));
    }
}

QDvrEventsBrowser::~QDvrEventsBrowser()
{
    m_callback->disconnectAll();
    if (m_proxy)
        m_proxy->release();
}

void QDvrEventsBrowser::buildForm()
{
    // The height of the server tree and of the types list: some six rows.
    constexpr int ListHeight = 130;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDvrEventsBrowser"));
    resize(1116, 856);
    setWindowTitle(tr("Browse DVR events"));
    // "hideButton" and the stored searches.
    SearchBar bar {
        false, true, tr("Begin time:"), tr("End time:"), tr("Export to CSV ..."), QStringLiteral("events")
    };
    bar.wraps = true;
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->addWidget(buildSearchRow(bar));

    // The server tree, the types and the user with the severities side by side, or one under the
    // other in a side panel's width, each whole; the lists are short enough that the results keep
    // room in a side panel's height.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("headerWidget"));
    setHeader(header);
    auto* columns = new QFlowLayout(header);
    columns->setObjectName(QStringLiteral("gridLayout"));
    columns->setContentsMargins(0, 9, 0, 0);
    const auto column = [columns]() {
        auto* box = new QVBoxLayout;
        box->setContentsMargins(0, 0, 0, 0);
        columns->addLayout(box);
        return box;
    };
    QVBoxLayout* first = column();
    m_dvrBox = new QXmlComboBox(header);
    m_dvrBox->setObjectName(QStringLiteral("dvrComboBox"));
    first->addWidget(m_dvrBox);
    QXmlTreeWidget* servers = buildServerTree(header);
    servers->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    servers->setMinimumWidth(220);
    servers->setMaximumHeight(ListHeight);
    first->addWidget(servers, 1);
    QVBoxLayout* second = column();
    auto* typeLabel = new QLabel(tr("Event type:"), header);
    typeLabel->setObjectName(QStringLiteral("label"));
    second->addWidget(typeLabel);
    m_typesList = new QListWidget(header);
    m_typesList->setObjectName(QStringLiteral("eventTypesWidget"));
    m_typesList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_typesList->setMinimumWidth(220);
    m_typesList->setMaximumHeight(ListHeight);
    m_typesList->setAlternatingRowColors(true);
    m_typesList->setSelectionMode(QAbstractItemView::NoSelection);
    m_typesList->setContextMenuPolicy(Qt::CustomContextMenu);
    second->addWidget(m_typesList, 1);
    QVBoxLayout* third = column();
    auto* userLabel = new QLabel(tr("User name:"), header);
    userLabel->setObjectName(QStringLiteral("userLabel"));
    third->addWidget(userLabel);
    m_userEdit = new QLineEdit(header);
    m_userEdit->setObjectName(QStringLiteral("userLineEdit"));
    third->addWidget(m_userEdit);
    auto* severityLabel = new QLabel(tr("Severity:"), header);
    severityLabel->setObjectName(QStringLiteral("label_2"));
    third->addWidget(severityLabel);
    m_severityList = new QListWidget(header);
    m_severityList->setObjectName(QStringLiteral("severityWidget"));
    m_severityList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_severityList->setAlternatingRowColors(true);
    m_severityList->setSelectionMode(QAbstractItemView::NoSelection);
    m_severityList->setContextMenuPolicy(Qt::CustomContextMenu);
    const char* severities[]
        = { QT_TR_NOOP("Report"), QT_TR_NOOP("Normal"), QT_TR_NOOP("Warning"), QT_TR_NOOP("Critical") };
    for (int i = 0; i < 4; ++i) {
        auto* entry = new QListWidgetItem(tr(severities[i]), m_severityList);
        entry->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        entry->setCheckState(i == 0 ? Qt::Unchecked : Qt::Checked);
    }
    // Its four entries whole.
    m_severityList->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    third->addWidget(m_severityList, 1);
    layout->addWidget(header);

    setResults(new ResultsTree(this), QDvrEventItem::ColumnCount);
    QDvrEventItem::setupHeader(results()->headerItem());
    // The browser's list shows no header icon for the severity.
    results()->headerItem()->setIcon(QDvrEventItem::Severity, QIcon());
    // Before the first results, as after them: no column narrower than its heading.
    for (int c = 0; c < results()->columnCount(); ++c)
        results()->setColumnWidth(c, qMax(results()->columnWidth(c), results()->header()->sectionSizeHint(c)));
    layout->addWidget(results(), 4);
    connect(results(), &QTreeWidget::itemDoubleClicked, this, &QDvrEventsBrowser::doubleClicked);
    connect(searchButton(), &QPushButton::clicked, this, &QDvrEventsBrowser::searchEvents);
    connect(m_severityList, &QWidget::customContextMenuRequested, this,
        &QDvrEventsBrowser::showSeverityContextMenu);
    connect(
        m_typesList, &QWidget::customContextMenuRequested, this, &QDvrEventsBrowser::showTypesContextMenu);
    setSearchBarTabOrder();
    setTabOrder(searchButton(), dvrTree());
    setTabOrder(dvrTree(), results());
}

int QDvrEventsBrowser::playerNumber() const
{
    return qMax(0, m_context.value(QStringLiteral("archnum"), -1).toInt());
}

QDateTime QDvrEventsBrowser::now() const { return localNow(); }

ArchivePlayerInterface* QDvrEventsBrowser::archivePlayer() const
{
    ArchiveInterface* archive = app() ? app()->archive() : nullptr;
    return archive ? archive->player(playerNumber()) : nullptr;
}

bool QDvrEventsBrowser::isMultipleDvrSelection() const
{
    const QString selected = m_dvrBox->selectedObject();
    return selected.isEmpty() || selected == QLatin1String("all") || selected.startsWith(ServerGroupPrefix);
}

void QDvrEventsBrowser::refreshDvrComboBox()
{
    QString remembered = m_dvrBox->selectedObject();
    QDomDocument doc;
    QDomElement root;
    if (m_controller) {
        qParseItemXml(m_controller->tree(11), &doc);
        root = doc.documentElement();
        if (root.isNull()) {
            root = doc.createElement(QStringLiteral("item"));
            doc.appendChild(root);
        }
        root.insertBefore(item(doc, tr("Multiple DVRs"), QStringLiteral("group"), QStringLiteral("all")),
            root.firstChild());
        if (remembered.isEmpty())
            remembered = QStringLiteral("all");
    } else {
        root = doc.createElement(QStringLiteral("item"));
        doc.appendChild(root);
        IfDeviceManager* devices = app() && app()->core() ? app()->core()->devices() : nullptr;
        QDomElement own
            = item(doc, devices ? devices->deviceText(m_deviceId) : QString(), m_deviceId, m_deviceId);
        root.appendChild(own);
        IfDeviceInfo* device = nullptr;
        if (devices && !m_deviceId.isEmpty() && !devices->deviceText(m_deviceId).isEmpty()
            && devices->device(m_deviceId, &device) && device) {
            for (const QString& child : device->children())
                own.appendChild(item(doc, devices->deviceText(child), child, child));
            device->release();
        }
        if (remembered.isEmpty())
            remembered = m_deviceId;
    }
    const QSignalBlocker blocker(m_dvrBox);
    m_dvrBox->setContent(root, false, false);
    m_dvrBox->setSelectedObject(remembered);
}

void QDvrEventsBrowser::selectedDvrChanged() { refreshDvrTree(); }

void QDvrEventsBrowser::refreshDvrTree()
{
    dvrTree()->clear();
    const QString selected = m_dvrBox->selectedObject();
    QDomDocument doc;
    QDomElement shown;
    if (isMultipleDvrSelection()) {
        if (m_controller)
            qParseItemXml(m_controller->tree(11), &doc);
        shown = selected.startsWith(ServerGroupPrefix) ? findObjectElement(doc.documentElement(), selected)
                                                 : doc.documentElement();
        dvrTree()->setProperty(AllEvents, QString());
    } else {
        IfApp* core = app() ? app()->core() : nullptr;
        IfDeviceManager* devices = core ? core->devices() : nullptr;
        IfDeviceInfo* device = nullptr;
        if (devices && m_controller) {
            if (devices->createDetachedDevice(selected, &device) && device
                && !device->loadSchema(m_controller->schema(selected))) {
                device->release();
                device = nullptr;
            }
        } else if (devices && !devices->deviceText(selected).isEmpty()) {
            devices->device(selected, &device);
        }
        shown = item(doc, tr("All events"), selected, selected);
        doc.appendChild(shown);
        if (device) {
            for (const QString& type : device->types())
                device->appendItems(type, shown, 1, QString());
            device->release();
        }
        dvrTree()->setProperty(AllEvents, selected);
    }
    {
        const QSignalBlocker blocker(dvrTree());
        if (!shown.isNull())
            dvrTree()->setContent(shown, true);
        dvrTree()->expandAll();
        dvrTree()->setCheckStateAll(Qt::Checked, ServerGroupPrefix);
    }
    refreshEventTypesWidget();
}

void QDvrEventsBrowser::selectedDvrsOrChannelsChanged(QTreeWidgetItem* changed, int)
{
    const QString allEvents = dvrTree()->property(AllEvents).toString();
    auto* xmlItem = changed && changed->type() == QXmlTreeWidgetItem::Type
        ? static_cast<QXmlTreeWidgetItem*>(changed)
        : nullptr;
    if (allEvents.isEmpty() || !xmlItem || xmlItem->object().isEmpty())
        return;
    {
        const QSignalBlocker blocker(dvrTree());
        const bool checked = xmlItem->checkState(0) == Qt::Checked;
        if (xmlItem->object() == allEvents) {
            if (checked)
                dvrTree()->setCheckStateAll(Qt::Checked, ServerGroupPrefix);
        } else if (!checked) {
            dvrTree()->setCheckStateOf(Qt::Unchecked, { allEvents });
        }
    }
    refreshEventTypesWidget();
}

QSet<int> QDvrEventsBrowser::eventTypesOfSelection() const
{
    if (isMultipleDvrSelection())
        return {};
    QSet<QString> kinds;
    for (const QString& object : dvrTree()->checkedObjects(ServerGroupPrefix)) {
        const QChannelInfo channel(object);
        if (!channel.isValid())
            return {};
        kinds.insert(channel.type);
    }
    QSet<int> types;
    for (const QString& kind : kinds)
        for (int type : dvrEventTypesForSource(kind))
            types.insert(type);
    return types;
}

void QDvrEventsBrowser::refreshEventTypesWidget()
{
    QSet<int> checked;
    for (int i = 0; i < m_typesList->count(); ++i)
        if (m_typesList->item(i)->checkState() == Qt::Checked)
            checked.insert(m_typesList->item(i)->data(Qt::UserRole).toInt());
    m_typesList->clear();
    const QSet<int> allowed = eventTypesOfSelection();
    for (int type : dvrEventTypes()) {
        if (!allowed.isEmpty() && !allowed.contains(type))
            continue;
        auto* entry = new QListWidgetItem(dvrEventTypeName(type), m_typesList);
        entry->setData(Qt::UserRole, type);
        entry->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        entry->setCheckState(checked.contains(type) ? Qt::Checked : Qt::Unchecked);
    }
}

QDvrEventBrowseReq QDvrEventsBrowser::currentRequest() const
{
    QDvrEventBrowseReq req;
    req.time1 = beginEdit()->dateTime().toMSecsSinceEpoch();
    req.time2 = endEdit()->dateTime().toMSecsSinceEpoch();
    for (int i = 0; i < m_typesList->count(); ++i)
        if (m_typesList->item(i)->checkState() == Qt::Checked)
            req.types << m_typesList->item(i)->data(Qt::UserRole).toInt();
    for (int i = 0; i < m_severityList->count(); ++i)
        if (m_severityList->item(i)->checkState() == Qt::Checked)
            req.severities << i;
    req.source = -1;
    req.user = m_userEdit->text();
    req.objectIds = dvrTree()->checkedObjects(ServerGroupPrefix);
    req.limit = Limit;
    req.masterId = m_dvrBox->selectedObject();
    return req;
}

void QDvrEventsBrowser::requestActivated(int index)
{
    if (index < 0 || m_requests.size() <= index) {
        logAssertion(QStringLiteral("m_requests.size() > index"));
        return;
    }
    applyRequest(m_requests.at(index));
}

void QDvrEventsBrowser::applyRequest(const QDvrEventBrowseReq& req)
{
    if (m_dvrBox->selectedObject() != req.masterId) {
        m_dvrBox->setSelectedObject(req.masterId);
        if (m_dvrBox->selectedObject() == req.masterId)
            selectedDvrChanged();
    }
    dvrTree()->setCheckedObjects(QSet<QString>(req.objectIds.begin(), req.objectIds.end()), ServerGroupPrefix);
    m_userEdit->setText(req.user);
    for (int i = 0; i < m_typesList->count(); ++i) {
        QListWidgetItem* entry = m_typesList->item(i);
        entry->setCheckState(
            req.types.contains(entry->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
    for (int i = 0; i < m_severityList->count(); ++i)
        m_severityList->item(i)->setCheckState(req.severities.contains(i) ? Qt::Checked : Qt::Unchecked);
}

void QDvrEventsBrowser::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadRequests();
}

void QDvrEventsBrowser::archiveMapRangeChanged() { followArchiveRange(); }

void QDvrEventsBrowser::storeCurrentSearch() { m_requests.append(currentRequest()); }

void QDvrEventsBrowser::logAssertion(const QString& condition) const
{
    logLine(QStringLiteral("Q_ASSERTL(%1)").arg(condition));
}

void QDvrEventsBrowser::showSeverityContextMenu(const QPoint& pos)
{
    QHuxUtils::listSelectionMenu(this, pos, m_severityList);
}

void QDvrEventsBrowser::showTypesContextMenu(const QPoint& pos)
{
    QHuxUtils::listSelectionMenu(this, pos, m_typesList);
}

void QDvrEventsBrowser::searchEvents()
{
    const QIfPtr<IfDvrEventBrowse> cmd = qCreateMessage<IfDvrEventBrowse>(app());
    if (!cmd)
        return;
    cmd->req() = currentRequest();
    if (!m_controller && !m_deviceId.isEmpty()) {
        for (QString& id : cmd->req().objectIds)
            id.replace(m_deviceId, m_deviceType, Qt::CaseSensitive);
    }
    if (m_proxy) {
        m_proxy->send(cmd.get());
        if (executeCmd(cmd.get(), this, app()->log(), tr("Cannot retrieve requested data!")))
            showResults(cmd->res());
    }
}

void QDvrEventsBrowser::showResults(const QDvrEventBrowseRes& res)
{
    QList<QTreeWidgetItem*> rows;
    for (const QDvrEvent& e : res.events) {
        auto* row = new QTreeWidgetItem();
        row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QDvrEventItem::fill(row, e, app(), m_controller);
        rows << row;
    }
    showRows(rows, res.overflow,
        { tr("Browse events"), tr("No DVR events found matching these criteria!"), tr("Event limit exceeded"),
            tr("Only %1 recently finished events can be displayed.").arg(Limit) },
        [this] { resizeResultColumns(); });
    markEventsOnArchive(res);
}

void QDvrEventsBrowser::resizeResultColumns()
{
    auto* tree = static_cast<ResultsTree*>(results());
    QAbstractItemModel* model = tree->model();
    const int rows = model->rowCount();
    // What resizeColumnToContents gives for these flat rows, with each distinct cell measured once:
    // most cells of a column repeat (servers, types, users, icons) and the view asks the style
    // anew for every row. Beyond the rows the view measures at most, the view's own way.
    if (rows > tree->header()->resizeContentsPrecision() || tree->header()->resizeContentsPrecision() <= 0) {
        for (int c = 0; c < tree->columnCount(); ++c) {
            tree->resizeColumnToContents(c);
            tree->setColumnWidth(c, tree->columnWidth(c) + 15);
        }
        return;
    }
    tree->ensurePolished();
    const QStyleOptionViewItem option = tree->itemOption();
    const int indent = tree->rootIsDecorated() ? tree->indentation() : 0;
    const int treeColumn = tree->treePosition() >= 0 ? tree->treePosition() : tree->header()->logicalIndex(0);
    for (int c = 0; c < tree->columnCount(); ++c) {
        int contents = rows > 0 ? 0 : -1;
        QHash<QString, int> measured;
        for (int r = 0; r < rows; ++r) {
            const QModelIndex index = model->index(r, c);
            QAbstractItemDelegate* delegate = tree->itemDelegate(index);
            const QString key = measureKey(index, option.decorationSize);
            auto it = key.isEmpty() ? measured.constEnd() : measured.constFind(key);
            int width = 0;
            if (it != measured.constEnd()) {
                width = *it;
            } else {
                width = delegate->sizeHint(option, index).width();
                if (!key.isEmpty())
                    measured.insert(key, width);
            }
            contents = qMax(contents, width + (c == treeColumn ? indent : 0));
        }
        const int header = tree->header()->isHidden() ? 0 : tree->header()->sectionSizeHint(c);
        tree->setColumnWidth(c, qMax(contents, header) + 15);
    }
}

void QDvrEventsBrowser::markEventsOnArchive(const QDvrEventBrowseRes& res)
{
    ArchivePlayerInterface* p = archivePlayer();
    if (!p)
        return;
    p->removeEvents(this);
    QList<ArchivePlayerEvent> marks;
    for (const QDvrEvent& e : res.events) {
        ArchivePlayerEvent mark;
        mark.owner = this;
        mark.startTime = e.time1;
        mark.endTime = e.time2;
        mark.color = e.severity == 2 ? QColor(Qt::yellow)
            : e.severity == 3        ? QColor(Qt::red)
                                     : QColor(Qt::gray);
        mark.color.setAlpha(96);
        mark.text = e.message;
        if (e.sourceType == QLatin1String("video"))
            mark.channel = QChannelInfo(e.dvrId, QStringLiteral("video"), e.source, playerNumber()).name();
        marks << mark;
    }
    p->addEvents(marks);
}

void QDvrEventsBrowser::doubleClicked(QTreeWidgetItem* row, int)
{
    ArchivePlayerInterface* p = archivePlayer();
    if (p && row)
        p->seek(row->data(QDvrEventItem::Begin, Qt::UserRole).toLongLong());
}
