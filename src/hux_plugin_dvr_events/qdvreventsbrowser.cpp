#include "qdvreventsbrowser.h"

#include "app/qhuxfiledialog.h"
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
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QFile>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QGridLayout>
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

const QString GroupPrefix = QStringLiteral("group.");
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

namespace {

// One list field whole or not at all: a count beyond the bytes left is damage, not a long list.
bool readInts(QBinIoReader& reader, QList<qint32>* out)
{
    qint32 count = 0;
    if (!reader.read(count) || count < 0 || qint64(count) * 4 > reader.remaining())
        return false;
    QList<qint32> values;
    for (qint32 i = 0; i < count; ++i) {
        qint32 v = 0;
        if (!reader.read(v))
            return false;
        values << v;
    }
    *out = values;
    return true;
}

bool readTexts(QBinIoReader& reader, QStringList* out)
{
    qint32 count = 0;
    if (!reader.read(count) || count < 0 || qint64(count) * 4 > reader.remaining())
        return false;
    QStringList values;
    for (qint32 i = 0; i < count; ++i) {
        QString v;
        if (!reader.read(v))
            return false;
        values << v;
    }
    *out = values;
    return true;
}

} // namespace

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
    if (!readInts(reader, &request.types) || !readInts(reader, &request.severities))
        return request;
    if (!reader.read(source))
        return request;
    request.source = source;
    if (!reader.read(text))
        return request;
    request.user = text;
    if (!readTexts(reader, &request.objectIds) || !reader.read(limit))
        return request;
    request.limit = limit;
    if (reader.read(text))
        request.masterId = text;
    return request;
}

QDvrEventsBrowser::QDvrEventsBrowser(const QString& eventsObject, HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_context(context)
    , m_callback(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    buildForm();
    delete localSettings;
    delete globalSettings;
    if (app && app->settings()) {
        m_searches = app->settings()->globalSettings(QStringLiteral("dvrEventSearches"));
        if (m_searches)
            m_searches->setParent(this);
    }
    IfApp* core = app ? app->core() : nullptr;
    if (!eventsObject.isEmpty()) {
        if (!core || !core->objects() || !core->objects()->object(eventsObject, &m_proxy))
            logAssert(QStringLiteral("Q_VERIFY(m_app->core()->objects()->object(object, &m_proxy))"));
        IfDvrController* controller = nullptr;
        if (core && core->plugins() && core->plugins()->object(QStringLiteral("DvrController"), &controller))
            m_controller = controller;
    } else {
        const QConfigItemInfo info(viewName.section(QLatin1Char('.'), 1, -1));
        m_deviceId = info.device;
        m_deviceType = m_deviceId.section(QLatin1Char('.'), 0, 0);
        if (!core || !core->objects() || info.name().isEmpty()
            || !core->objects()->object(info.name(), &m_proxy))
            logAssert(QStringLiteral("Q_VERIFY(m_app->core()->objects()->object(info.name(), &m_proxy))"));
    }
    if (app)
        m_dvrBox->setIconManager(app->icons());
    connect(m_dvrBox, &QXmlComboBox::currentItemChanged, this, &QDvrEventsBrowser::selectedDvrChanged);
    connect(m_dvrTree, &QTreeWidget::itemChanged, this, &QDvrEventsBrowser::selectedDvrsOrChannelsChanged);

    m_results->setColumnHidden(QDvrEventItem::Id, true);
    m_results->setItemDelegateForColumn(QDvrEventItem::Begin, new QTimestampItemDelegate(m_results));
    m_results->setItemDelegateForColumn(QDvrEventItem::End, new QTimestampItemDelegate(m_results));
    for (int c : { QDvrEventItem::Type, QDvrEventItem::Severity, QDvrEventItem::End })
        m_results->setColumnHidden(c, true);
    // The default range is the time menu's "Today", to 23:59:59.999.
    const auto today = QHuxUtils::namedTimeRange(QHuxUtils::NamedTimeRange::Today, localNow());
    m_beginEdit->setDateTime(today.first);
    m_endEdit->setDateTime(today.second);
    if (app)
        m_dvrTree->setIconManager(app->icons());
    m_dvrTree->setDragEnabled(false);
    if (m_controller)
        m_callback->connectEmpty(
            m_controller->serverNotifier(), this, &QDvrEventsBrowser::refreshDvrComboBox);
    else
        m_dvrTree->setColumnHidden(2, true);
    refreshDvrComboBox();
    refreshDvrTree();

    auto* menu = new QMenu(m_predefinedButton);
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    auto icon
        = [icons](const char* name) { return icons ? icons->icon(QString::fromLatin1(name), 0) : QIcon(); };
    menu->addAction(icon("add"), tr("Add predefined search..."), this, &QDvrEventsBrowser::addRequest);
    menu->addAction(icon("delete"), tr("Delete predefined search..."), this, &QDvrEventsBrowser::delRequest);
    menu->addSeparator();
    menu->addAction(icon("save"), tr("Export to CSV ..."), this, &QDvrEventsBrowser::exportToCSV);
    m_predefinedButton->setMenu(menu);

    connect(m_hideButton, &QPushButton::clicked, this, &QDvrEventsBrowser::showOrHideHeader);
    connect(m_timeButton, &QPushButton::clicked, this, &QDvrEventsBrowser::showTimeMenu);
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
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDvrEventsBrowser"));
    resize(1116, 856);
    setWindowTitle(tr("Browse DVR events"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("widget_2"));
    auto* row = new QHBoxLayout(top);
    row->setObjectName(QStringLiteral("horizontalLayout_3"));
    row->setContentsMargins(0, 0, 0, 0);
    m_hideButton = new QPushButton(top);
    m_hideButton->setObjectName(QStringLiteral("hideButton"));
    m_hideButton->setCheckable(true);
    m_hideButton->setIcon(QIcon(QStringLiteral(":/icons/panel_resize_up.png")));
    row->addWidget(m_hideButton);
    auto* predefined = new QHBoxLayout();
    predefined->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_predefinedBox = new QComboBox(top);
    m_predefinedBox->setObjectName(QStringLiteral("predefinedComboBox"));
    m_predefinedBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_predefinedButton = new QToolButton(top);
    m_predefinedButton->setObjectName(QStringLiteral("predefinedButton"));
    m_predefinedButton->setPopupMode(QToolButton::InstantPopup);
    m_predefinedButton->setIcon(QIcon(QStringLiteral(":/icons/edit.png")));
    predefined->addWidget(m_predefinedBox);
    predefined->addWidget(m_predefinedButton);
    row->addLayout(predefined);
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* beginLabel = new QLabel(tr("Begin time:"), top);
    beginLabel->setObjectName(QStringLiteral("beginTimeLabel"));
    m_beginEdit = new QDateTimeEdit(top);
    m_beginEdit->setObjectName(QStringLiteral("beginTimeEdit"));
    auto* endLabel = new QLabel(tr("End time:"), top);
    endLabel->setObjectName(QStringLiteral("endTimeLabel"));
    m_endEdit = new QDateTimeEdit(top);
    m_endEdit->setObjectName(QStringLiteral("endTimeEdit"));
    m_timeButton = new QPushButton(top);
    m_timeButton->setObjectName(QStringLiteral("timeButton"));
    m_timeButton->setIcon(QIcon(QStringLiteral(":/icons/calendar.png")));
    for (QWidget* w :
        std::initializer_list<QWidget*> { beginLabel, m_beginEdit, endLabel, m_endEdit, m_timeButton })
        row->addWidget(w);
    row->addSpacerItem(new QSpacerItem(66, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_searchButton = new QPushButton(QIcon(QStringLiteral(":/icons/search.png")), tr("Search"), top);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setMinimumWidth(150);
    row->addWidget(m_searchButton);
    layout->addWidget(top);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("headerWidget"));
    m_header->setMinimumHeight(250);
    auto* grid = new QGridLayout(m_header);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(0, 9, 0, 0);
    m_dvrBox = new QXmlComboBox(m_header);
    m_dvrBox->setObjectName(QStringLiteral("dvrComboBox"));
    grid->addWidget(m_dvrBox, 0, 0);
    m_dvrTree = new QXmlTreeWidget(m_header);
    m_dvrTree->setObjectName(QStringLiteral("dvrTreeWidget"));
    m_dvrTree->headerItem()->setText(0, QStringLiteral("1"));
    m_dvrTree->header()->setVisible(false);
    m_dvrTree->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_dvrTree->setMinimumWidth(250);
    m_dvrTree->setSelectionMode(QAbstractItemView::NoSelection);
    m_dvrTree->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->addWidget(m_dvrTree, 1, 0, 6, 1);
    auto* typeLabel = new QLabel(tr("Event type:"), m_header);
    typeLabel->setObjectName(QStringLiteral("label"));
    grid->addWidget(typeLabel, 0, 1);
    m_typesList = new QListWidget(m_header);
    m_typesList->setObjectName(QStringLiteral("eventTypesWidget"));
    m_typesList->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_typesList->setMinimumWidth(280);
    m_typesList->setAlternatingRowColors(true);
    m_typesList->setSelectionMode(QAbstractItemView::NoSelection);
    m_typesList->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->addWidget(m_typesList, 1, 1, 6, 1);
    auto* userLabel = new QLabel(tr("User name:"), m_header);
    userLabel->setObjectName(QStringLiteral("userLabel"));
    grid->addWidget(userLabel, 0, 2);
    m_userEdit = new QLineEdit(m_header);
    m_userEdit->setObjectName(QStringLiteral("userLineEdit"));
    grid->addWidget(m_userEdit, 1, 2);
    auto* severityLabel = new QLabel(tr("Severity:"), m_header);
    severityLabel->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(severityLabel, 2, 2);
    m_severityList = new QListWidget(m_header);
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
    grid->addWidget(m_severityList, 3, 2, 4, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 5, 4);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(4, 1);
    layout->addWidget(m_header);

    m_results = new ResultsTree(this);
    m_results->setObjectName(QStringLiteral("treeWidget"));
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setAlternatingRowColors(true);
    m_results->setRootIsDecorated(false);
    m_results->setColumnCount(QDvrEventItem::ColumnCount);
    QDvrEventItem::setupHeader(m_results->headerItem());
    // The browser's list shows no header icon for the severity.
    m_results->headerItem()->setIcon(QDvrEventItem::Severity, QIcon());
    layout->addWidget(m_results, 4);
    connect(m_results, &QTreeWidget::itemDoubleClicked, this, &QDvrEventsBrowser::doubleClicked);
    connect(m_predefinedBox, QOverload<int>::of(&QComboBox::activated), this,
        &QDvrEventsBrowser::requestActivated);
    connect(m_searchButton, &QPushButton::clicked, this, &QDvrEventsBrowser::searchEvents);
    connect(m_severityList, &QWidget::customContextMenuRequested, this,
        &QDvrEventsBrowser::showSeverityContextMenu);
    connect(
        m_typesList, &QWidget::customContextMenuRequested, this, &QDvrEventsBrowser::showTypesContextMenu);
    connect(m_dvrTree, &QWidget::customContextMenuRequested, this, &QDvrEventsBrowser::showDvrsContextMenu);
    setTabOrder(m_hideButton, m_predefinedBox);
    setTabOrder(m_predefinedBox, m_predefinedButton);
    setTabOrder(m_predefinedButton, m_beginEdit);
    setTabOrder(m_beginEdit, m_endEdit);
    setTabOrder(m_endEdit, m_timeButton);
    setTabOrder(m_timeButton, m_searchButton);
    setTabOrder(m_searchButton, m_dvrTree);
    setTabOrder(m_dvrTree, m_results);
}

void QDvrEventsBrowser::logAssert(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->write(text);
    else
        qWarning("%s", qPrintable(text));
}

int QDvrEventsBrowser::playerNumber() const
{
    return qMax(0, m_context.value(QStringLiteral("archnum"), -1).toInt());
}

ArchivePlayerInterface* QDvrEventsBrowser::player() const
{
    ArchiveInterface* archive = m_app ? m_app->archive() : nullptr;
    return archive ? archive->player(playerNumber()) : nullptr;
}

bool QDvrEventsBrowser::isMultipleDvrSelection() const
{
    const QString selected = m_dvrBox->selectedObject();
    return selected.isEmpty() || selected == QLatin1String("all") || selected.startsWith(GroupPrefix);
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
        IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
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
    m_dvrTree->clear();
    const QString selected = m_dvrBox->selectedObject();
    QDomDocument doc;
    QDomElement shown;
    if (isMultipleDvrSelection()) {
        if (m_controller)
            qParseItemXml(m_controller->tree(11), &doc);
        shown = selected.startsWith(GroupPrefix) ? findObjectElement(doc.documentElement(), selected)
                                                 : doc.documentElement();
        m_dvrTree->setProperty(AllEvents, QString());
    } else {
        IfApp* core = m_app ? m_app->core() : nullptr;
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
        m_dvrTree->setProperty(AllEvents, selected);
    }
    {
        const QSignalBlocker blocker(m_dvrTree);
        if (!shown.isNull())
            m_dvrTree->setContent(shown, true);
        m_dvrTree->expandAll();
        m_dvrTree->setCheckStateAll(Qt::Checked, GroupPrefix);
    }
    refreshEventTypesWidget();
}

void QDvrEventsBrowser::selectedDvrsOrChannelsChanged(QTreeWidgetItem* changed, int)
{
    const QString allEvents = m_dvrTree->property(AllEvents).toString();
    auto* xmlItem = changed && changed->type() == QXmlTreeWidgetItem::Type
        ? static_cast<QXmlTreeWidgetItem*>(changed)
        : nullptr;
    if (allEvents.isEmpty() || !xmlItem || xmlItem->object().isEmpty())
        return;
    {
        const QSignalBlocker blocker(m_dvrTree);
        const bool checked = xmlItem->checkState(0) == Qt::Checked;
        if (xmlItem->object() == allEvents) {
            if (checked)
                m_dvrTree->setCheckStateAll(Qt::Checked, GroupPrefix);
        } else if (!checked) {
            m_dvrTree->setCheckStateOf(Qt::Unchecked, { allEvents });
        }
    }
    refreshEventTypesWidget();
}

QSet<int> QDvrEventsBrowser::eventTypesOfSelection() const
{
    if (isMultipleDvrSelection())
        return {};
    QSet<QString> kinds;
    for (const QString& object : m_dvrTree->checkedObjects(GroupPrefix)) {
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
    req.time1 = m_beginEdit->dateTime().toMSecsSinceEpoch();
    req.time2 = m_endEdit->dateTime().toMSecsSinceEpoch();
    for (int i = 0; i < m_typesList->count(); ++i)
        if (m_typesList->item(i)->checkState() == Qt::Checked)
            req.types << m_typesList->item(i)->data(Qt::UserRole).toInt();
    for (int i = 0; i < m_severityList->count(); ++i)
        if (m_severityList->item(i)->checkState() == Qt::Checked)
            req.severities << i;
    req.source = -1;
    req.user = m_userEdit->text();
    req.objectIds = m_dvrTree->checkedObjects(GroupPrefix);
    req.limit = Limit;
    req.masterId = m_dvrBox->selectedObject();
    return req;
}

void QDvrEventsBrowser::requestActivated(int index)
{
    if (index < 0 || m_requests.size() <= index) {
        logAssert(QStringLiteral("Q_ASSERTL(m_requests.size() > index)"));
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
    m_dvrTree->setCheckedObjects(QSet<QString>(req.objectIds.begin(), req.objectIds.end()), GroupPrefix);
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

void QDvrEventsBrowser::loadRequests()
{
    if (!m_searches)
        return;
    m_predefinedBox->clear();
    m_requests.clear();
    const QVariantList requests = m_searches->value(QStringLiteral("requests")).toList();
    const QStringList names = m_searches->value(QStringLiteral("requestNames")).toStringList();
    if (names.size() != requests.size())
        logAssert(QStringLiteral("Q_ASSERTL(names.size() == requests.size())"));
    for (int i = 0; i < names.size() && i < requests.size(); ++i) {
        m_requests << decodeRequest(requests.at(i).toByteArray());
        m_predefinedBox->addItem(names.at(i));
    }
    m_searches->setValid();
    if (m_predefinedBox->count() > 0) {
        m_predefinedBox->setCurrentIndex(0);
        requestActivated(0);
    }
}

void QDvrEventsBrowser::saveRequests()
{
    if (!m_searches || !m_searches->lockForWrite())
        return;
    QVariantList requests;
    for (const QDvrEventBrowseReq& req : m_requests)
        requests << encodeRequest(req);
    QStringList names;
    for (int i = 0; i < m_predefinedBox->count(); ++i)
        names << m_predefinedBox->itemText(i);
    if (names.size() != requests.size())
        logAssert(QStringLiteral("Q_ASSERTL(names.size() == requests.size())"));
    m_searches->setValue(QStringLiteral("requestNames"), names);
    m_searches->setValue(QStringLiteral("requests"), requests);
    m_searches->commit();
}

void QDvrEventsBrowser::addRequest()
{
    QString name = m_predefinedBox->currentText();
    if (!QViewHooks::askText(this, tr("Add predefined search"), tr("Name:"), name) || name.isEmpty())
        return;
    m_requests << currentRequest();
    m_predefinedBox->addItem(name);
    saveRequests();
}

void QDvrEventsBrowser::delRequest()
{
    const int index = m_predefinedBox->currentIndex();
    if (index < 0)
        return;
    if (QViewHooks::message(QMessageBox::Question, this, tr("Delete predefined search"),
            tr("Are you sure you want to delete this element?"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_predefinedBox->removeItem(index);
    if (m_requests.size() <= index)
        logAssert(QStringLiteral("Q_ASSERTL(m_requests.size() > index)"));
    else
        m_requests.removeAt(index);
    saveRequests();
}

void QDvrEventsBrowser::showTimeMenu()
{
    QMenu menu;
    for (const char* entry : { QT_TR_NOOP("Last 15 min."), QT_TR_NOOP("Last hour"), QT_TR_NOOP("Today"),
             QT_TR_NOOP("Yesterday"), QT_TR_NOOP("This week"), QT_TR_NOOP("This month") })
        menu.addAction(tr(entry))->setData(QString::fromLatin1(entry));
    menu.addSeparator();
    QAction* range = menu.addAction(tr("Use archive browser time range"));
    range->setCheckable(true);
    range->setChecked(m_useArchiveRange);
    range->setData(QStringLiteral("Use archive browser time range"));
    QAction* chosen = QViewHooks::runMenu(&menu, m_timeButton->mapToGlobal(QPoint(5, 5)));
    if (chosen)
        applyTimeEntry(chosen->data().toString());
}

void QDvrEventsBrowser::applyTimeEntry(const QString& entry)
{
    using R = QHuxUtils::NamedTimeRange;
    const struct
    {
        const char* name;
        R range;
    } entries[] = { { "Last 15 min.", R::Last15Minutes }, { "Last hour", R::LastHour }, { "Today", R::Today },
        { "Yesterday", R::Yesterday }, { "This week", R::ThisWeek }, { "This month", R::ThisMonth } };
    if (entry == QLatin1String("Use archive browser time range")) {
        m_useArchiveRange = !m_useArchiveRange;
        archiveMapRangeChanged();
        return;
    }
    for (const auto& e : entries) {
        if (entry != QLatin1String(e.name))
            continue;
        const auto range = QHuxUtils::namedTimeRange(e.range, localNow());
        m_beginEdit->setDateTime(range.first);
        m_endEdit->setDateTime(range.second);
    }
}

void QDvrEventsBrowser::archiveMapRangeChanged()
{
    if (!m_useArchiveRange)
        return;
    ArchivePlayerInterface* p = player();
    if (!p)
        return;
    m_beginEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(p->mapBegin()));
    m_endEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(p->mapEnd()));
}

void QDvrEventsBrowser::showOrHideHeader()
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    if (m_header->isHidden()) {
        m_header->show();
        if (icons)
            m_hideButton->setIcon(icons->icon(QStringLiteral("panel_resize_up"), 0));
    } else {
        m_header->hide();
        if (icons)
            m_hideButton->setIcon(icons->icon(QStringLiteral("panel_resize_down"), 0));
    }
}

void QDvrEventsBrowser::showSeverityContextMenu(const QPoint& pos)
{
    QHuxUtils::listSelectionMenu(this, pos, m_severityList);
}

void QDvrEventsBrowser::showTypesContextMenu(const QPoint& pos)
{
    QHuxUtils::listSelectionMenu(this, pos, m_typesList);
}

void QDvrEventsBrowser::showDvrsContextMenu(const QPoint& pos)
{
    QHuxUtils::treeSelectionMenu(this, pos, m_dvrTree, GroupPrefix);
}

void QDvrEventsBrowser::searchEvents()
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDvrEventBrowse* cmd = nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(&cmd) || !cmd)
        return;
    cmd->req() = currentRequest();
    if (!m_controller && !m_deviceId.isEmpty()) {
        for (QString& id : cmd->req().objectIds)
            id.replace(m_deviceId, m_deviceType, Qt::CaseSensitive);
    }
    if (m_proxy) {
        m_proxy->send(cmd);
        if (executeCmd(cmd, this, m_app->log(), tr("Cannot retrieve requested data!")))
            showResults(cmd->res());
    }
    cmd->release();
}

void QDvrEventsBrowser::showResults(const QDvrEventBrowseRes& res)
{
    m_results->clear();
    if (res.events.isEmpty()) {
        QViewHooks::message(QMessageBox::Information, this, tr("Browse events"),
            tr("No DVR events found matching these criteria!"), QMessageBox::Ok);
    } else {
        m_results->setSortingEnabled(false);
        for (const QDvrEvent& e : res.events) {
            auto* row = new QTreeWidgetItem();
            row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            QDvrEventItem::fill(row, e, m_app, m_controller);
            m_results->addTopLevelItem(row);
        }
        m_results->setSortingEnabled(true);
        resizeResultColumns();
        if (res.overflow)
            QViewHooks::message(QMessageBox::Information, this, tr("Event limit exceeded"),
                tr("Only %1 recently finished events can be displayed.").arg(Limit), QMessageBox::Ok);
    }
    markEventsOnArchive(res);
}

void QDvrEventsBrowser::resizeResultColumns()
{
    auto* tree = static_cast<ResultsTree*>(m_results);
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
    ArchivePlayerInterface* p = player();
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
    ArchivePlayerInterface* p = player();
    if (p && row)
        p->seek(row->data(QDvrEventItem::Begin, Qt::UserRole).toLongLong());
}

void QDvrEventsBrowser::exportToCSV()
{
    const QString fileName = QHuxFileDialog::getSaveFileName(this, tr("Export list"),
        QHuxUtils::exportFilePath(QStringLiteral("events"), QStringLiteral("csv")), tr("CSV files (*.csv)"),
        nullptr, QFileDialog::Options(), 0);
    if (fileName.isEmpty())
        return;
    QHuxUtils::CsvFile csv(fileName);
    if (csv.open())
        QHuxUtils::exportTreeToCsv(m_results, csv.writer(), true);
    if (!csv.commit()) {
        QViewHooks::message(QMessageBox::Warning, this, tr("Export"), csv.errorText(), QMessageBox::Ok);
        return;
    }
    QViewHooks::message(
        QMessageBox::Information, this, tr("Export"), tr("Export finished!"), QMessageBox::Ok);
}
