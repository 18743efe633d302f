#include "qdooreventbrowser.h"
#include "dialogs/qmodalloops.h"

#include "channels/qchannelinfo.h"
#include "devices/qdevicechannelsettings.h"
#include "dialogs/qviewhooks.h"
#include "ifapp.h"
#include "interfaces/admininterface.h"
#include "interfaces/apploginterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdoor.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/personcontrollerinterface.h"
#include "interfaces/personviewinterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "qdooreventrows.h"
#include "qhuxutils.h"
#include "texts/qstatetexts.h"
#include "widgets/qflowlayout.h"

#include <QtCore/QHash>
#include <QtCore/QMimeData>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QDrag>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

using namespace QDoorEventRows;

namespace {

QDoorEventBrowser::Hooks defaultHooks()
{
    QDoorEventBrowser::Hooks h;
    h.later = [](QObject* owner, int ms, std::function<void()> fn) { QTimer::singleShot(ms, owner, fn); };
    h.runDrag = [](QDrag* drag) { QModalLoops::execDrag(drag, Qt::CopyAction | Qt::MoveAction); };
    h.clock = [] { return QDateTime::currentDateTime(); };
    return h;
}

QDoorEventBrowser::Hooks& hooks()
{
    static QDoorEventBrowser::Hooks h = defaultHooks();
    return h;
}

QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

void QDoorEventBrowser::setHooks(const Hooks& h)
{
    const Hooks d = defaultHooks();
    Hooks& current = hooks();
    current.later = h.later ? h.later : d.later;
    current.runDrag = h.runDrag ? h.runDrag : d.runDrag;
    current.clock = h.clock ? h.clock : d.clock;
}

QDoorEventBrowser::QDoorEventBrowser(HuxInterface* app, const QString&, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QSearchBrowser(app, parent)
    , m_source(app)
    , m_context(context)
{
    buildForm();
    if (ViewManagerInterface* views = app ? app->views() : nullptr)
        m_personWidget = views->createView(this, QStringLiteral("PersonView"), nullptr, nullptr, context);
    m_personView = dynamic_cast<PersonViewInterface*>(m_personWidget);
    if (!Q_ASSERTL(m_personView)) {
        delete m_personWidget;
        m_personWidget = nullptr;
    } else {
        m_personWidget->setMaximumHeight(150);
        layout()->addWidget(m_personWidget);
        m_personView->setPerson(m_emptyPerson);
        m_personWidget->hide();
    }
    delete localSettings;
    delete globalSettings;
    QDeviceBinding::followCurrentDevice(app, this, SLOT(onDeviceChanged()));
    onDeviceChanged();
    openStoredSearches(QStringLiteral("doorSearches"), &m_requests);
    loadRequests();
    if (app && app->archive()) {
        if (QObject* playerObject = app->archive()->playerObject(m_context.validArchNumber(app)))
            connect(
                playerObject, SIGNAL(mapRangeChanged(qint64, qint64)), this, SLOT(archiveMapRangeChanged()));
    }
    connect(m_doorList, &QWidget::customContextMenuRequested, this, &QDoorEventBrowser::showDoorsContextMenu);
    setTodayRange();
    showOrHideHeader();
}

QDoorEventBrowser::~QDoorEventBrowser()
{
    if (ArchivePlayerInterface* p = archivePlayer())
        p->removeEvents(this);
    releaseDevice();
}

void QDoorEventBrowser::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDoorEventBrowser"));
    resize(1147, 874);
    setWindowTitle(tr("Form"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    // Wraps in a side panel's width instead of squeezing its labels and buttons.
    SearchBar bar;
    bar.beginText = tr("Begin:");
    bar.endText = tr("End:");
    bar.exportName = QStringLiteral("doorEvents");
    // The chooser's title is the table's, not the base's list.
    bar.exportTitle = tr("Export table");
    bar.wraps = true;
    layout->addWidget(buildSearchRow(bar));
    // The searches button opens the browser's own configuration menu.
    predefinedButton()->setToolTip(tr("Configure ..."));

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("headerWidget"));
    // Shown by the constructor's first toggle.
    header->hide();
    setHeader(header);
    auto* row = new QFlowLayout(header);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(3, 3, 3, 3);
    auto* filters = new QFormLayout;
    filters->setObjectName(QStringLiteral("formLayout_2"));
    filters->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // A field goes under its label where the two do not fit a side panel's width.
    filters->setRowWrapPolicy(QFormLayout::WrapLongRows);
    m_directionBox = new QComboBox(header);
    m_directionBox->setObjectName(QStringLiteral("directionComboBox"));
    m_directionBox->addItems({ tr("Unknown"), tr("In"), tr("Out") });
    m_typeBox = new QComboBox(header);
    m_typeBox->setObjectName(QStringLiteral("typeComboBox"));
    m_stateBox = new QComboBox(header);
    m_stateBox->setObjectName(QStringLiteral("stateComboBox"));
    // Not as wide as the longest state: the list shows them whole.
    m_stateBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_stateBox->setMinimumContentsLength(16);
    m_cardEdit = new QLineEdit(header);
    m_cardEdit->setObjectName(QStringLiteral("cardNumberLineEdit"));
    m_userBox = new QComboBox(header);
    m_userBox->setObjectName(QStringLiteral("userComboBox"));
    filters->addRow(label("directionLabel", tr("Direction:"), header), m_directionBox);
    filters->addRow(label("typeLabel", tr("Type:"), header), m_typeBox);
    filters->addRow(label("stateLabel", tr("State:"), header), m_stateBox);
    filters->addRow(label("cardNumberLabel", tr("Card Number:"), header), m_cardEdit);
    filters->addRow(label("userLabel", tr("User:"), header), m_userBox);
    row->addLayout(filters);
    m_doorList = new QListWidget(header);
    m_doorList->setObjectName(QStringLiteral("doorListWidget"));
    m_doorList->setContextMenuPolicy(Qt::CustomContextMenu);
    row->addWidget(m_doorList);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(header);

    auto* tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("treeWidget"));
    tree->setFrameShape(QFrame::NoFrame);
    tree->setIndentation(0);
    tree->setHeaderLabels(headers());
    adoptResults(tree);
    layout->addWidget(tree);
    // The filters keep the height their lines need (two lines in a side panel); the rest is the list's.
    layout->setStretch(2, 1);

    const QList<QWidget*> tabs { beginEdit(), endEdit(), timeButton(), m_directionBox, m_typeBox, m_stateBox,
        m_cardEdit, m_userBox, m_doorList, searchButton(), hideButton(), predefinedBox(), predefinedButton(), tree };
    for (int i = 1; i < tabs.size(); ++i)
        setTabOrder(tabs.at(i - 1), tabs.at(i));

    connect(tree, &QTreeWidget::itemPressed, this, &QDoorEventBrowser::startDrag);
    connect(tree, &QTreeWidget::itemClicked, this, &QDoorEventBrowser::onItemClicked);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &QDoorEventBrowser::onItemDoubleClicked);
    connect(searchButton(), &QPushButton::clicked, this, &QDoorEventBrowser::searchEvents);
    connect(predefinedButton(), &QToolButton::clicked, this, &QDoorEventBrowser::showConfigMenu);
    connect(m_typeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QDoorEventBrowser::initStatesComboBox);
}

QDateTime QDoorEventBrowser::now() const { return hooks().clock(); }

ArchivePlayerInterface* QDoorEventBrowser::archivePlayer() const { return m_context.archivePlayer(app()); }

void QDoorEventBrowser::logAssertion(const QString& condition) const
{
    logLine(QStringLiteral("Q_ASSERTL(%1) failed").arg(condition));
}

void QDoorEventBrowser::releaseDevice()
{
    for (IfDoor* door : qAsConst(m_doors)) {
        if (door)
            door->release();
    }
    m_doors.clear();
    m_source.release();
}

void QDoorEventBrowser::onDeviceChanged()
{
    const QString id = QDeviceBinding::currentDevice(app());
    if (m_persons)
        disconnect(m_persons, nullptr, this, nullptr);
    m_persons = nullptr;
    releaseDevice();
    const QDeviceBinding::Result bound = m_source.bind(id);
    if (bound != QDeviceBinding::NoDevice) {
        // Without its events object the device's filters are still shown; the search asks nothing.
        if (bound == QDeviceBinding::NoObject)
            logAssertion(QStringLiteral("app()->core()->objects()->object(m_device->configItemObject("
                                        "\"object.doors.events\"), &m_proxy)"));
        m_persons = personController(app(), id);
        if (m_persons)
            connect(m_persons, &PersonControllerInterface::personListChanged, this,
                &QDoorEventBrowser::onPersonListChanged);
        fillDoors();
        fillTypes();
        initStatesComboBox();
        fillUsers();
        fillDirections();
        setEnabled(true);
    } else {
        m_doorList->clear();
        m_typeBox->clear();
        m_stateBox->clear();
        m_userBox->clear();
        m_directionBox->clear();
        setEnabled(false);
    }
}

void QDoorEventBrowser::fillDoors()
{
    m_doorList->clear();
    for (IfDoor* door : qAsConst(m_doors)) {
        if (door)
            door->release();
    }
    m_doors.clear();
    IfDeviceInfo* device = m_source.device();
    if (!device)
        return;
    IfApp* core = app()->core();
    IfDeviceManager* devices = core->devices();
    const QString queryId = queryDevice(device->id());
    for (const QString& object : device->channelObjects(QStringLiteral("door"), -1, false)) {
        auto* item = new QListWidgetItem(devices->channelName(object), m_doorList);
        const QChannelInfo info(devices->objectForDevice(object, queryId));
        item->setData(Qt::UserRole, info.number);
        item->setData(SecondRole, info.device);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        IfDoor* door = nullptr;
        if (!core->objects() || !core->objects()->object(object, &door))
            door = nullptr;
        m_doors.insert(object, door);
    }
}

void QDoorEventBrowser::fillTypes()
{
    const QSignalBlocker blocker(m_typeBox);
    m_typeBox->clear();
    m_typeBox->addItem(tr("All"), -1);
    for (int type : doorStateGroups())
        m_typeBox->addItem(typeName(type), type);
}

void QDoorEventBrowser::initStatesComboBox()
{
    m_stateBox->clear();
    m_stateBox->addItem(tr("All"), -1);
    const QVariant type = m_typeBox->currentData();
    for (int state : doorStates(type.isValid() ? type.toInt() : -1))
        m_stateBox->addItem(doorStateText(state), state);
}

void QDoorEventBrowser::fillUsers()
{
    m_userBox->clear();
    m_userBox->addItem(tr("All"), qint64(0));
    if (!m_persons)
        return;
    for (const QPersonData& person : m_persons->persons())
        m_userBox->addItem(QStringLiteral("%1 %2").arg(person.firstName, person.lastName), person.dbId);
}

void QDoorEventBrowser::fillDirections()
{
    IconManagerInterface* icons = app() ? app()->icons() : nullptr;
    const auto icon = [icons](const char* name) { return icons ? icons->icon(QLatin1String(name), 0) : QIcon(); };
    m_directionBox->clear();
    m_directionBox->addItem(tr("All"));
    m_directionBox->addItem(icon("door_in"), tr("In"));
    m_directionBox->addItem(icon("door_out"), tr("Out"));
}

void QDoorEventBrowser::onPersonListChanged()
{
    fillUsers();
    if (QTreeWidgetItem* current = results()->currentItem())
        onItemClicked(current, 0);
}

QDoorEventQueryReq QDoorEventBrowser::currentRequest() const
{
    QDoorEventQueryReq request;
    request.time1 = beginEdit()->dateTime().toMSecsSinceEpoch();
    request.time2 = endEdit()->dateTime().toMSecsSinceEpoch();
    for (int i = 0; i < m_doorList->count(); ++i) {
        const QListWidgetItem* item = m_doorList->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        request.doorNumbers << item->data(Qt::UserRole).toInt();
        request.doorDevices << item->data(SecondRole).toString();
    }
    request.userId = m_userBox->currentData().toLongLong();
    request.cardNo = m_cardEdit->text();
    request.direction = qMax(0, m_directionBox->currentIndex());
    request.type = m_typeBox->currentData().isValid() ? m_typeBox->currentData().toInt() : -1;
    request.state = m_stateBox->currentData().isValid() ? m_stateBox->currentData().toInt() : -1;
    request.limit = Limit;
    return request;
}

void QDoorEventBrowser::searchEvents()
{
    IfObjectProxy* proxy = m_source.proxy();
    if (!proxy)
        return;
    const QDoorEventQueryReq request = currentRequest();
    if (ArchivePlayerInterface* p = archivePlayer())
        p->setMapRange(request.time1, request.time2);
    QList<QDoorEvent> events;
    if (!runQuery(app(), proxy, request, this, tr("Unable to get access control events!"), &events))
        return;
    QTreeWidget* tree = results();
    tree->setSortingEnabled(false);
    tree->clear();
    // Filled before they join the tree, and added at once: a row filled in the tree tells the view of
    // every text and role set on it, and each row added alone is a model insertion of its own.
    QList<QTreeWidgetItem*> rows;
    rows.reserve(events.size());
    for (const QDoorEvent& event : events) {
        auto* item = new QTreeWidgetItem;
        fill(item, event, app(), m_persons, true);
        rows << item;
    }
    tree->addTopLevelItems(rows);
    tree->setSortingEnabled(true);
    for (int c = 0; c < tree->columnCount(); ++c) {
        tree->resizeColumnToContents(c);
        tree->setColumnWidth(c, tree->columnWidth(c) + 10);
    }
    if (events.isEmpty())
        showBox(QMessageBox::Information, tr("Access Control"),
            tr("No access control event found matching these criteria!"), QMessageBox::Ok);
    markEvents(events);
}

QString QDoorEventBrowser::doorObjectOf(const QString& deviceId, int doorNumber) const
{
    IfDeviceManager* devices = app() && app()->core() ? app()->core()->devices() : nullptr;
    IfDeviceInfo* device = m_source.device();
    if (!devices || !device)
        return QString();
    return devices->objectForDevice(
        QChannelInfo(deviceId, QStringLiteral("door"), doorNumber, -1).name(), device->id());
}

void QDoorEventBrowser::markEvents(const QList<QDoorEvent>& events)
{
    ArchivePlayerInterface* p = archivePlayer();
    if (!p || m_doors.isEmpty())
        return;
    p->removeEvents(this);
    IfDeviceManager* devices = app()->core()->devices();
    const int archive = m_context.archNumber();
    // A search answers many events of few doors: each door's name and camera are looked up once
    // (the camera from the door's stored settings).
    struct DoorMark
    {
        bool known = false;
        QString prefix;
        QString channel;
    };
    QHash<QPair<QString, int>, DoorMark> doorMarks;
    QList<ArchivePlayerEvent> marks;
    marks.reserve(events.size());
    for (const QDoorEvent& event : events) {
        const QPair<QString, int> key(event.deviceId, event.doorNumber);
        auto found = doorMarks.constFind(key);
        if (found == doorMarks.constEnd()) {
            DoorMark door;
            const QString object = doorObjectOf(event.deviceId, event.doorNumber);
            if (m_doors.contains(object)) {
                door.known = true;
                door.prefix = devices->channelName(object) + QStringLiteral(": ");
                const QString camera = QDeviceChannelSettings(app()->core(), object).channelData().camera;
                if (!camera.isEmpty()) {
                    QChannelInfo channel(camera);
                    channel.archive = true;
                    channel.archiveIndex = archive;
                    door.channel = channel.name();
                }
            }
            found = doorMarks.insert(key, door);
        }
        ArchivePlayerEvent mark;
        mark.owner = this;
        mark.startTime = event.time;
        mark.endTime = event.time;
        mark.color = QColor(Qt::darkMagenta);
        mark.text = found->known ? found->prefix + event.stateString : event.stateString;
        mark.channel = found->channel;
        marks << mark;
    }
    p->addEvents(marks);
}

void QDoorEventBrowser::onItemClicked(QTreeWidgetItem* item, int)
{
    const qint64 personId = item ? item->data(UserColumn, Qt::UserRole).toLongLong() : 0;
    if (personId > 0 && m_persons && m_persons->contains(personId) && m_personView) {
        m_personView->setPerson(m_persons->personWithImage(this, personId));
        m_personWidget->show();
    } else if (m_personWidget) {
        QPointer<QWidget> panel = m_personWidget;
        hooks().later(this, 100, [panel] {
            if (panel)
                panel->hide();
        });
    }
}

void QDoorEventBrowser::onItemDoubleClicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    const QVariant number = item->data(DoorColumn, Qt::UserRole);
    if (number.isValid()) {
        const QString door = doorObjectOf(item->data(DoorColumn, SecondRole).toString(), number.toInt());
        if (m_doors.contains(door))
            showInWindow(app(), m_context.window(), doorTarget(app(), door));
    }
    if (ArchivePlayerInterface* p = archivePlayer())
        p->seek(item->data(TimeColumn, Qt::UserRole).toLongLong());
}

void QDoorEventBrowser::startDrag(QTreeWidgetItem* item, int column)
{
    AdminManagerInterface* admin = app() ? app()->admin() : nullptr;
    if (!item || column != DoorColumn || !admin || !admin->isLoggedIn() || !m_source.device())
        return;
    const QVariant number = item->data(DoorColumn, Qt::UserRole);
    if (!number.isValid() || number.toInt() < 0)
        return;
    const QString door = doorObjectOf(item->data(DoorColumn, SecondRole).toString(), number.toInt());
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(door);
    drag->setMimeData(data);
    if (IconManagerInterface* icons = app()->icons())
        drag->setPixmap(icons->pixmap(door, 0, 0).scaled(24, 24));
    drag->setHotSpot(QPoint(12, 12));
    hooks().runDrag(drag);
}

void QDoorEventBrowser::showDoorsContextMenu(const QPoint& pos) { QHuxUtils::listSelectionMenu(this, pos, m_doorList); }

void QDoorEventBrowser::archiveMapRangeChanged() { followArchiveRange(); }

void QDoorEventBrowser::showConfigMenu()
{
    IconManagerInterface* icons = app() ? app()->icons() : nullptr;
    const auto icon = [icons](const char* name) { return icons ? icons->icon(QLatin1String(name), 0) : QIcon(); };
    QMenu menu;
    QAction* add = menu.addAction(icon("add"), tr("Add predefined search ..."));
    QAction* del = menu.addAction(icon("delete"), tr("Delete predefined search ..."));
    QAction* update = menu.addAction(tr("Update search list ..."));
    menu.addSeparator();
    QAction* csv = menu.addAction(tr("Export to CSV file ..."));
    QAction* chosen = runMenu(&menu, QCursor::pos());
    if (chosen == add)
        addRequest();
    else if (chosen == del)
        delRequest();
    else if (chosen == update)
        loadRequests();
    else if (chosen == csv)
        exportToCSV();
}

QList<QPair<QString, QByteArray>> QDoorEventBrowser::readStoredSearches(
    const QVariant& names, const QVariant& requests, bool* unequal)
{
    // A damaged search is skipped with its reason.
    const QDoorSearches::Stored stored = QDoorSearches::read(names, requests);
    *unequal = stored.unequal;
    for (const QString& warning : stored.warnings)
        logLine(warning);
    QList<QPair<QString, QByteArray>> searches;
    for (const auto& entry : stored.searches)
        searches << qMakePair(entry.first, QDoorSearches::encode(entry.second));
    return searches;
}

QList<QPair<QString, QByteArray>> QDoorEventBrowser::defaultSearches() const
{
    QList<QPair<QString, QByteArray>> searches;
    for (const auto& entry : QDoorSearches::defaults())
        searches << qMakePair(entry.first, QDoorSearches::encode(entry.second));
    return searches;
}

void QDoorEventBrowser::requestActivated(int index)
{
    if (index >= m_requests.size())
        logAssertion(QStringLiteral("m_requests.size() > index"));
    if (index < 0 || index >= m_requests.size())
        return;
    const QDoorEventQueryReq request = m_requests.at(index);
    QMap<QString, QSet<int>> doors;
    if (!request.doorNumbers.isEmpty() && request.doorNumbers.size() == request.doorDevices.size()) {
        for (int i = 0; i < request.doorNumbers.size(); ++i)
            doors[request.doorDevices.at(i)].insert(request.doorNumbers.at(i));
    }
    for (int i = 0; i < m_doorList->count(); ++i) {
        QListWidgetItem* item = m_doorList->item(i);
        const bool on = doors.value(item->data(SecondRole).toString()).contains(item->data(Qt::UserRole).toInt());
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    for (int i = 0; i < m_userBox->count(); ++i) {
        if (m_userBox->itemData(i).toLongLong() == request.userId) {
            m_userBox->setCurrentIndex(i);
            break;
        }
    }
    m_cardEdit->setText(request.cardNo);
    if (request.direction >= 0 && request.direction < m_directionBox->count())
        m_directionBox->setCurrentIndex(request.direction);
    int type = 0;
    for (int i = 0; i < m_typeBox->count(); ++i) {
        if (m_typeBox->itemData(i).toInt() == request.type) {
            type = i;
            break;
        }
    }
    {
        const QSignalBlocker blocker(m_typeBox);
        m_typeBox->setCurrentIndex(type);
    }
    initStatesComboBox();
    for (int i = 0; i < m_stateBox->count(); ++i) {
        if (m_stateBox->itemData(i).toInt() == request.state) {
            m_stateBox->setCurrentIndex(i);
            break;
        }
    }
}

void QDoorEventBrowser::storeCurrentSearch()
{
    // Kept without its time range.
    QDoorEventQueryReq request = currentRequest();
    request.time1 = 0;
    request.time2 = 0;
    request.desc = false;
    request.limit = Limit;
    m_requests.append(request);
}

bool QDoorEventBrowser::confirmDelete()
{
    return showBox(QMessageBox::Question, tr("Access Control"),
               tr("Are you sure you want to delete this element?"), QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}
