#include "qdooreventbrowser.h"

#include "app/qhuxfiledialog.h"
#include "channels/qchannelinfo.h"
#include "devices/qdevicechannelsettings.h"
#include "dialogs/qviewhooks.h"
#include "ifapp.h"
#include "interfaces/admininterface.h"
#include "interfaces/apploginterface.h"
#include "interfaces/archiveinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdoor.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/personcontrollerinterface.h"
#include "interfaces/personviewinterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "qdooreventrows.h"
#include "qdoorsearches.h"
#include "qhuxutils.h"
#include "texts/qstatetexts.h"
#include "widgets/qflowlayout.h"

#include <QtCore/QFile>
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
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

using namespace QDoorEventRows;

namespace {

const QString NamesKey = QStringLiteral("requestNames");
const QString RequestsKey = QStringLiteral("requests");

QDoorEventBrowser::Hooks defaultHooks()
{
    QDoorEventBrowser::Hooks h;
    h.later = [](QObject* owner, int ms, std::function<void()> fn) { QTimer::singleShot(ms, owner, fn); };
    h.runMenu = [](QMenu* menu, const QPoint& global) { return menu->exec(global); };
    h.askText = [](QWidget* parent, const QString& title, const QString& label, QString* text) {
        return QViewHooks::showTextPrompt(parent, title, label, *text);
    };
    h.message = [](QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                    QMessageBox::StandardButtons buttons) {
        return QHuxUtils::showMessage(icon, parent, title, text, buttons);
    };
    h.saveFileName = [](QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
        return QHuxFileDialog::getSaveFileName(parent, title, folder, filter);
    };
    h.runDrag = [](QDrag* drag) { drag->exec(Qt::CopyAction | Qt::MoveAction); };
    h.clock = [] { return QDateTime::currentDateTime(); };
    return h;
}

QDoorEventBrowser::Hooks& hooks()
{
    static QDoorEventBrowser::Hooks h = defaultHooks();
    return h;
}

QPushButton* iconButton(const char* name, const char* icon, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(QLatin1String(icon)));
    return button;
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
    current.runMenu = h.runMenu ? h.runMenu : d.runMenu;
    current.askText = h.askText ? h.askText : d.askText;
    current.message = h.message ? h.message : d.message;
    current.saveFileName = h.saveFileName ? h.saveFileName : d.saveFileName;
    current.runDrag = h.runDrag ? h.runDrag : d.runDrag;
    current.clock = h.clock ? h.clock : d.clock;
}

QDoorEventBrowser::QDoorEventBrowser(HuxInterface* app, const QString&, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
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
    if (QObject* current = app ? dynamic_cast<QObject*>(app->current()) : nullptr)
        connect(current, SIGNAL(deviceChanged()), this, SLOT(onDeviceChanged()));
    onDeviceChanged();
    if (app && app->settings()) {
        m_searches = app->settings()->globalSettings(QStringLiteral("doorSearches"));
        if (m_searches)
            m_searches->setParent(this);
    }
    loadRequests();
    if (app && app->archive()) {
        if (QObject* playerObject = app->archive()->playerObject(m_context.validArchNumber(app)))
            connect(
                playerObject, SIGNAL(mapRangeChanged(qint64, qint64)), this, SLOT(archiveMapRangeChanged()));
    }
    connect(m_doorList, &QWidget::customContextMenuRequested, this, &QDoorEventBrowser::showDoorsContextMenu);
    // The default range is the time menu's "Today", to 23:59:59.999.
    const auto today = QHuxUtils::namedTimeRange(QHuxUtils::NamedTimeRange::Today, hooks().clock());
    m_beginEdit->setDateTime(today.first);
    m_endEdit->setDateTime(today.second);
    showOrHideHeader();
}

QDoorEventBrowser::~QDoorEventBrowser()
{
    if (ArchivePlayerInterface* p = player())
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
    auto* top = new QFlowLayout;
    top->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_hideButton = iconButton("hideButton", ":/icons/panel_resize_up.png", this);
    m_hideButton->setCheckable(true);
    m_requestBox = new QComboBox(this);
    m_requestBox->setObjectName(QStringLiteral("requestBox"));
    QFont font = m_requestBox->font();
    font.setPointSize(10);
    m_requestBox->setFont(font);
    m_requestBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_requestBox->setToolTip(tr("Predefined searches"));
    m_configButton = iconButton("configButton", ":/icons/edit.png", this);
    m_configButton->setToolTip(tr("Configure ..."));
    auto* beginRow = new QHBoxLayout;
    beginRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    QLabel* beginLabel = label("beginDateLabel", tr("Begin:"), this);
    beginLabel->setMinimumWidth(40);
    beginLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_beginEdit = new QDateTimeEdit(this);
    m_beginEdit->setObjectName(QStringLiteral("beginDateTimeEdit"));
    m_beginEdit->setCalendarPopup(true);
    m_beginEdit->setToolTip(tr("Begin time"));
    beginRow->addWidget(beginLabel);
    beginRow->addWidget(m_beginEdit);
    auto* endRow = new QHBoxLayout;
    endRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    QLabel* endLabel = label("endDateLabel", tr("End:"), this);
    endLabel->setMinimumWidth(40);
    endLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    endLabel->setToolTip(tr("End time"));
    m_endEdit = new QDateTimeEdit(this);
    m_endEdit->setObjectName(QStringLiteral("endDateTimeEdit"));
    m_endEdit->setCalendarPopup(true);
    m_endEdit->setToolTip(tr("End time"));
    endRow->addWidget(endLabel);
    endRow->addWidget(m_endEdit);
    m_timeButton = iconButton("timeButton", ":/icons/calendar.png", this);
    m_timeButton->setToolTip(tr("Time ranges"));
    m_searchButton = iconButton("searchButton", ":/icons/search.png", this);
    m_searchButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_searchButton->setText(tr("Search"));
    top->addWidget(m_hideButton);
    top->addWidget(m_requestBox);
    top->addWidget(m_configButton);
    top->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    top->addLayout(beginRow);
    top->addLayout(endRow);
    top->addWidget(m_timeButton);
    top->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    top->addWidget(m_searchButton);
    layout->addLayout(top);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("headerWidget"));
    // Shown by the constructor's first toggle.
    m_header->hide();
    auto* row = new QFlowLayout(m_header);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(3, 3, 3, 3);
    auto* filters = new QFormLayout;
    filters->setObjectName(QStringLiteral("formLayout_2"));
    filters->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // A field goes under its label where the two do not fit a side panel's width.
    filters->setRowWrapPolicy(QFormLayout::WrapLongRows);
    m_directionBox = new QComboBox(m_header);
    m_directionBox->setObjectName(QStringLiteral("directionComboBox"));
    m_directionBox->addItems({ tr("Unknown"), tr("In"), tr("Out") });
    m_typeBox = new QComboBox(m_header);
    m_typeBox->setObjectName(QStringLiteral("typeComboBox"));
    m_stateBox = new QComboBox(m_header);
    m_stateBox->setObjectName(QStringLiteral("stateComboBox"));
    // Not as wide as the longest state: the list shows them whole.
    m_stateBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_stateBox->setMinimumContentsLength(16);
    m_cardEdit = new QLineEdit(m_header);
    m_cardEdit->setObjectName(QStringLiteral("cardNumberLineEdit"));
    m_userBox = new QComboBox(m_header);
    m_userBox->setObjectName(QStringLiteral("userComboBox"));
    filters->addRow(label("directionLabel", tr("Direction:"), m_header), m_directionBox);
    filters->addRow(label("typeLabel", tr("Type:"), m_header), m_typeBox);
    filters->addRow(label("stateLabel", tr("State:"), m_header), m_stateBox);
    filters->addRow(label("cardNumberLabel", tr("Card Number:"), m_header), m_cardEdit);
    filters->addRow(label("userLabel", tr("User:"), m_header), m_userBox);
    row->addLayout(filters);
    m_doorList = new QListWidget(m_header);
    m_doorList->setObjectName(QStringLiteral("doorListWidget"));
    m_doorList->setContextMenuPolicy(Qt::CustomContextMenu);
    row->addWidget(m_doorList);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(m_header);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setIndentation(0);
    m_tree->setHeaderLabels(headers());
    layout->addWidget(m_tree);
    // The filters keep the height their lines need (two lines in a side panel); the rest is the list's.
    layout->setStretch(2, 1);

    setTabOrder(m_beginEdit, m_endEdit);
    setTabOrder(m_endEdit, m_timeButton);
    setTabOrder(m_timeButton, m_directionBox);
    setTabOrder(m_directionBox, m_typeBox);
    setTabOrder(m_typeBox, m_stateBox);
    setTabOrder(m_stateBox, m_cardEdit);
    setTabOrder(m_cardEdit, m_userBox);
    setTabOrder(m_userBox, m_doorList);
    setTabOrder(m_doorList, m_searchButton);
    setTabOrder(m_searchButton, m_hideButton);
    setTabOrder(m_hideButton, m_requestBox);
    setTabOrder(m_requestBox, m_configButton);
    setTabOrder(m_configButton, m_tree);

    connect(m_tree, &QTreeWidget::itemPressed, this, &QDoorEventBrowser::startDrag);
    connect(m_tree, &QTreeWidget::itemClicked, this, &QDoorEventBrowser::onItemClicked);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &QDoorEventBrowser::onItemDoubleClicked);
    connect(m_timeButton, &QPushButton::clicked, this, &QDoorEventBrowser::showTimeMenu);
    connect(m_searchButton, &QPushButton::clicked, this, &QDoorEventBrowser::searchEvents);
    connect(m_requestBox, QOverload<int>::of(&QComboBox::activated), this, &QDoorEventBrowser::requestActivated);
    connect(m_hideButton, &QPushButton::clicked, this, &QDoorEventBrowser::showOrHideHeader);
    connect(m_configButton, &QPushButton::clicked, this, &QDoorEventBrowser::showConfigMenu);
    connect(m_typeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QDoorEventBrowser::initStatesComboBox);
}

void QDoorEventBrowser::warn(const QString& text) const
{
    if (m_app && m_app->log())
        m_app->log()->write(text);
    else
        qWarning("%s", qPrintable(text));
}

ArchivePlayerInterface* QDoorEventBrowser::player() const { return m_context.archivePlayer(m_app); }

void QDoorEventBrowser::releaseDevice()
{
    for (IfDoor* door : qAsConst(m_doors)) {
        if (door)
            door->release();
    }
    m_doors.clear();
    if (m_device)
        m_device->release();
    if (m_proxy)
        m_proxy->release();
    m_device = nullptr;
    m_proxy = nullptr;
}

void QDoorEventBrowser::onDeviceChanged()
{
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    const QString id = current ? current->device() : QString();
    if (m_persons)
        disconnect(m_persons, nullptr, this, nullptr);
    m_persons = nullptr;
    releaseDevice();
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->devices() && !id.isEmpty() && core->devices()->device(id, &m_device) && m_device) {
        if (!core->objects()
            || !core->objects()->object(m_device->configItemObject(QStringLiteral("object.doors.events")), &m_proxy)
            || !m_proxy) {
            m_proxy = nullptr;
            warn(QStringLiteral("Q_ASSERTL(m_app->core()->objects()->object(m_device->configItemObject("
                                "\"object.doors.events\"), &m_proxy)) failed"));
        }
        m_persons = personController(m_app, id);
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
        m_device = nullptr;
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
    if (!m_device)
        return;
    IfApp* core = m_app->core();
    IfDeviceManager* devices = core->devices();
    const QString queryId = queryDevice(m_device->id());
    for (const QString& object : m_device->channelObjects(QStringLiteral("door"), -1, false)) {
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
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    const auto icon = [icons](const char* name) { return icons ? icons->icon(QLatin1String(name), 0) : QIcon(); };
    m_directionBox->clear();
    m_directionBox->addItem(tr("All"));
    m_directionBox->addItem(icon("door_in"), tr("In"));
    m_directionBox->addItem(icon("door_out"), tr("Out"));
}

void QDoorEventBrowser::onPersonListChanged()
{
    fillUsers();
    if (QTreeWidgetItem* current = m_tree->currentItem())
        onItemClicked(current, 0);
}

QDoorEventQueryReq QDoorEventBrowser::currentRequest() const
{
    QDoorEventQueryReq request;
    request.time1 = m_beginEdit->dateTime().toMSecsSinceEpoch();
    request.time2 = m_endEdit->dateTime().toMSecsSinceEpoch();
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
    if (!m_proxy)
        return;
    const QDoorEventQueryReq request = currentRequest();
    if (ArchivePlayerInterface* p = player())
        p->setMapRange(request.time1, request.time2);
    QList<QDoorEvent> events;
    if (!runQuery(m_app, m_proxy, request, this, tr("Unable to get access control events!"), &events))
        return;
    m_tree->setSortingEnabled(false);
    m_tree->clear();
    // Filled before they join the tree, and added at once: a row filled in the tree tells the view of
    // every text and role set on it, and each row added alone is a model insertion of its own.
    QList<QTreeWidgetItem*> rows;
    rows.reserve(events.size());
    for (const QDoorEvent& event : events) {
        auto* item = new QTreeWidgetItem;
        fill(item, event, m_app, m_persons, true);
        rows << item;
    }
    m_tree->addTopLevelItems(rows);
    m_tree->setSortingEnabled(true);
    for (int c = 0; c < m_tree->columnCount(); ++c) {
        m_tree->resizeColumnToContents(c);
        m_tree->setColumnWidth(c, m_tree->columnWidth(c) + 10);
    }
    if (events.isEmpty())
        hooks().message(QMessageBox::Information, this, tr("Access Control"),
            tr("No access control event found matching these criteria!"), QMessageBox::Ok);
    markEvents(events);
}

QString QDoorEventBrowser::doorObjectOf(const QString& deviceId, int doorNumber) const
{
    IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
    if (!devices || !m_device)
        return QString();
    return devices->objectForDevice(
        QChannelInfo(deviceId, QStringLiteral("door"), doorNumber, -1).name(), m_device->id());
}

void QDoorEventBrowser::markEvents(const QList<QDoorEvent>& events)
{
    ArchivePlayerInterface* p = player();
    if (!p || m_doors.isEmpty())
        return;
    p->removeEvents(this);
    IfDeviceManager* devices = m_app->core()->devices();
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
                const QString camera = QDeviceChannelSettings(m_app->core(), object).channelData().camera;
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
            showInWindow(m_app, m_context.window(), doorTarget(m_app, door));
    }
    if (ArchivePlayerInterface* p = player())
        p->seek(item->data(TimeColumn, Qt::UserRole).toLongLong());
}

void QDoorEventBrowser::startDrag(QTreeWidgetItem* item, int column)
{
    AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
    if (!item || column != DoorColumn || !admin || !admin->isLoggedIn() || !m_device)
        return;
    const QVariant number = item->data(DoorColumn, Qt::UserRole);
    if (!number.isValid() || number.toInt() < 0)
        return;
    const QString door = doorObjectOf(item->data(DoorColumn, SecondRole).toString(), number.toInt());
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(door);
    drag->setMimeData(data);
    if (IconManagerInterface* icons = m_app->icons())
        drag->setPixmap(icons->pixmap(door, 0, 0).scaled(24, 24));
    drag->setHotSpot(QPoint(12, 12));
    hooks().runDrag(drag);
}

void QDoorEventBrowser::showDoorsContextMenu(const QPoint& pos) { QHuxUtils::listSelectionMenu(this, pos, m_doorList); }

void QDoorEventBrowser::showOrHideHeader()
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    const bool show = m_header->isHidden();
    m_header->setVisible(show);
    if (icons)
        m_hideButton->setIcon(
            icons->icon(show ? QStringLiteral("panel_resize_up") : QStringLiteral("panel_resize_down"), 0));
}

void QDoorEventBrowser::showTimeMenu()
{
    QMenu menu;
    for (const char* entry : { QT_TR_NOOP("Last 15 min."), QT_TR_NOOP("Last hour"), QT_TR_NOOP("Today"),
             QT_TR_NOOP("Yesterday"), QT_TR_NOOP("This week"), QT_TR_NOOP("This month") })
        menu.addAction(tr(entry))->setData(QString::fromLatin1(entry));
    menu.addSeparator();
    QAction* range = menu.addAction(tr("Use archive browser time range"));
    range->setCheckable(true);
    range->setChecked(m_archiveRange);
    range->setData(QStringLiteral("Use archive browser time range"));
    if (QAction* chosen = hooks().runMenu(&menu, m_timeButton->mapToGlobal(QPoint(5, 5))))
        applyTimeEntry(chosen->data().toString());
}

void QDoorEventBrowser::applyTimeEntry(const QString& entry)
{
    using R = QHuxUtils::NamedTimeRange;
    const struct
    {
        const char* name;
        R range;
    } entries[] = { { "Last 15 min.", R::Last15Minutes }, { "Last hour", R::LastHour }, { "Today", R::Today },
        { "Yesterday", R::Yesterday }, { "This week", R::ThisWeek }, { "This month", R::ThisMonth } };
    if (entry == QLatin1String("Use archive browser time range")) {
        m_archiveRange = !m_archiveRange;
        archiveMapRangeChanged();
        return;
    }
    for (const auto& e : entries) {
        if (entry != QLatin1String(e.name))
            continue;
        const auto range = QHuxUtils::namedTimeRange(e.range, hooks().clock());
        m_beginEdit->setDateTime(range.first);
        m_endEdit->setDateTime(range.second);
    }
}

void QDoorEventBrowser::archiveMapRangeChanged()
{
    ArchivePlayerInterface* p = player();
    if (!m_archiveRange || !p)
        return;
    m_beginEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(p->mapBegin()));
    m_endEdit->setDateTime(QDateTime::fromMSecsSinceEpoch(p->mapEnd()));
}

void QDoorEventBrowser::showConfigMenu()
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    const auto icon = [icons](const char* name) { return icons ? icons->icon(QLatin1String(name), 0) : QIcon(); };
    QMenu menu;
    QAction* add = menu.addAction(icon("add"), tr("Add predefined search ..."));
    QAction* del = menu.addAction(icon("delete"), tr("Delete predefined search ..."));
    QAction* update = menu.addAction(tr("Update search list ..."));
    menu.addSeparator();
    QAction* csv = menu.addAction(tr("Export to CSV file ..."));
    QAction* chosen = hooks().runMenu(&menu, QCursor::pos());
    if (chosen == add)
        addRequest();
    else if (chosen == del)
        delRequest();
    else if (chosen == update)
        loadRequests();
    else if (chosen == csv)
        exportCSV();
}

void QDoorEventBrowser::loadRequests()
{
    if (m_searches) {
        m_requestBox->clear();
        m_requests.clear();
        const QDoorSearches::Stored stored
            = QDoorSearches::read(m_searches->value(NamesKey, QVariant()), m_searches->value(RequestsKey, QVariant()));
        if (stored.unequal)
            warn(QStringLiteral("Q_ASSERTL(names.size() == requests.size()) failed"));
        for (const QString& warning : stored.warnings)
            warn(warning);
        for (const auto& entry : stored.searches) {
            m_requests << entry.second;
            m_requestBox->addItem(entry.first);
        }
        m_searches->setValid();
    }
    if (m_requestBox->count() == 0) {
        m_requests.clear();
        for (const auto& entry : QDoorSearches::defaults()) {
            m_requests << entry.second;
            m_requestBox->addItem(entry.first);
        }
    }
    m_requestBox->setCurrentIndex(0);
    requestActivated(0);
}

void QDoorEventBrowser::requestActivated(int index)
{
    if (index >= m_requests.size())
        warn(QStringLiteral("Q_ASSERTL(m_requests.size() > index) failed"));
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

void QDoorEventBrowser::addRequest()
{
    QString name = m_requestBox->currentText();
    if (!hooks().askText(this, tr("Add predefined search"), tr("Name:"), &name) || name.isEmpty())
        return;
    QDoorEventQueryReq request = currentRequest();
    request.time1 = 0;
    request.time2 = 0;
    request.desc = false;
    request.limit = Limit;
    m_requests << request;
    m_requestBox->addItem(name);
    storeRequests();
    m_requestBox->setCurrentIndex(m_requestBox->count() - 1);
}

void QDoorEventBrowser::delRequest()
{
    const int index = m_requestBox->currentIndex();
    if (index < 0)
        return;
    if (hooks().message(QMessageBox::Question, this, tr("Access Control"),
            tr("Are you sure you want to delete this element?"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_requestBox->removeItem(index);
    if (index >= m_requests.size())
        warn(QStringLiteral("Q_ASSERTL(m_requests.size() > index) failed"));
    else
        m_requests.removeAt(index);
    storeRequests();
}

void QDoorEventBrowser::storeRequests()
{
    // Without the write lock nothing is stored and nothing is said.
    if (!m_searches || !m_searches->lockForWrite())
        return;
    QVariantList requests;
    for (const QDoorEventQueryReq& request : qAsConst(m_requests))
        requests << QDoorSearches::encode(request);
    QStringList names;
    for (int i = 0; i < m_requestBox->count(); ++i)
        names << m_requestBox->itemText(i);
    if (names.size() != requests.size())
        warn(QStringLiteral("Q_ASSERTL(names.size() == requests.size()) failed"));
    m_searches->setValue(NamesKey, names);
    m_searches->setValue(RequestsKey, requests);
    m_searches->commit();
}

void QDoorEventBrowser::exportCSV()
{
    const QString fileName = hooks().saveFileName(this, tr("Export table"),
        QHuxUtils::exportFilePath(QStringLiteral("doorEvents"), QStringLiteral("csv")),
        tr("CSV files (*.csv)"));
    if (fileName.isEmpty())
        return;
    QHuxUtils::CsvFile csv(fileName);
    if (csv.open())
        QHuxUtils::exportTreeToCsv(m_tree, csv.writer(), true);
    if (!csv.commit()) {
        hooks().message(QMessageBox::Warning, this, tr("Export"), csv.errorText(), QMessageBox::Ok);
        return;
    }
    hooks().message(QMessageBox::Information, this, tr("Export"), tr("Export finished!"), QMessageBox::Ok);
}
