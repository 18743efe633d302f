#include "qdoorlistview.h"
#include "dialogs/qmodalloops.h"

#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "devices/qdevicechannelsettings.h"
#include "ifapp.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/admininterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdoor.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/windowmanagerinterface.h"
#include "qassert.h"
#include "qdoorstatenames.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

QDoorListView::QDoorListView(HuxInterface* app, const QString&, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_context(context)
    , m_deviceCallbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
    , m_doorCallbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
    , m_buttons([] { return QApplication::mouseButtons(); })
    , m_runDrag([](QDrag* drag) { QModalLoops::execDrag(drag, Qt::CopyAction | Qt::MoveAction); })
{
    delete localSettings;
    delete globalSettings;
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QDoorListView"));
    resize(860, 717);
    setWindowTitle(tr("Door list"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setIndentation(0);
    m_tree->setHeaderLabels(
        { tr("Door name"), tr("Mode"), tr("Alarm state"), tr("Physical state"), tr("Last access") });
    layout->addWidget(m_tree);
    connect(m_tree, &QTreeWidget::itemPressed, this, &QDoorListView::onItemPressed);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &QDoorListView::onItemDoubleClicked);
    m_configOnly = m_context.value(QStringLiteral("configOnly"), false).toBool();
    if (QObject* current = app ? dynamic_cast<QObject*>(app->current()) : nullptr)
        connect(current, SIGNAL(deviceChanged()), this, SLOT(setCurrentDevice()));
    setCurrentDevice();
}

QDoorListView::~QDoorListView()
{
    m_deviceCallbacks->disconnectAll();
    clearDoors();
    if (m_device)
        m_device->release();
}

QString QDoorListView::bellIcon(int alarmState, int physicalState)
{
    return alarmState != 10 || physicalState == 23 ? QStringLiteral("bell_red") : QStringLiteral("bell_gray");
}

QString QDoorListView::doorIcon(int alarmState, int physicalState)
{
    if (alarmState == 11)
        return QStringLiteral("door_red");
    if (alarmState == 12)
        return QStringLiteral("door_yellow");
    if (physicalState == 21)
        return QStringLiteral("door_green");
    return QStringLiteral("door_gray");
}

QString QDoorListView::keyIcon(int lastAccessState)
{
    switch (lastAccessState) {
    case 43:
        return QStringLiteral("key_red");
    case 42:
        return QStringLiteral("key_yellow");
    case 40:
    case 41:
        return QStringLiteral("key_green");
    default:
        return QStringLiteral("key_gray");
    }
}

void QDoorListView::clearDoors()
{
    m_doorCallbacks->disconnectAll();
    for (const auto& entry : m_doors) {
        if (entry.second)
            entry.second->release();
    }
    m_doors.clear();
    m_rows.clear();
    m_tree->clear();
}

void QDoorListView::setCurrentDevice()
{
    CurrentItemInterface* current = m_app ? m_app->current() : nullptr;
    const QString id = current ? current->device() : QString();
    m_deviceCallbacks->disconnectAll();
    if (m_device) {
        m_device->release();
        m_device = nullptr;
    }
    IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
    if (devices && !id.isEmpty() && devices->device(id, &m_device) && m_device) {
        m_deviceCallbacks->connectEmpty(m_device->notifier(), this, &QDoorListView::refreshDoors);
        refreshDoors();
    } else {
        m_device = nullptr;
        clearDoors();
    }
}

void QDoorListView::refreshDoors()
{
    if (!Q_ASSERTL(m_device))
        return;
    const QStringList names = m_device->channelObjects(QStringLiteral("door"), -1, false);
    QStringList kept;
    for (const auto& entry : m_doors)
        kept << entry.first;
    if (names == kept) {
        // The same doors: only a rename can have come with the device's change.
        for (const auto& entry : m_doors) {
            QTreeWidgetItem* item = m_rows.value(entry.first);
            if (item && entry.second && item->text(NameColumn) != entry.second->channelName())
                doorChanged(entry.first, NameColumn);
        }
        return;
    }
    clearDoors();
    IfObjectManager* objects = m_app->core()->objects();
    for (const QString& object : names) {
        IfDoor* door = nullptr;
        if (!Q_VERIFY(objects->object(object, &door)) || !door)
            continue;
        m_doorCallbacks->connectEmpty(door->modeNotify(), this, &QDoorListView::onModeChanged, object);
        m_doorCallbacks->connectEmpty(door->alarmStateNotify(), this, &QDoorListView::onAlarmChanged, object);
        m_doorCallbacks->connectEmpty(door->physicalStateNotify(), this, &QDoorListView::onPhysicalChanged, object);
        m_doorCallbacks->connectEmpty(door->lastAccessStateNotify(), this, &QDoorListView::onAccessChanged, object);
        auto* item = new QTreeWidgetItem(m_tree);
        item->setData(NameColumn, Qt::UserRole, object);
        for (int column = NameColumn; column <= AccessColumn; ++column)
            fillColumn(item, door, column);
        fillIcons(item, door);
        m_rows.insert(object, item);
        m_doors.append({ object, door });
    }
    for (int column = NameColumn; column <= AccessColumn; ++column)
        fitColumn(column);
}

void QDoorListView::fitColumn(int column)
{
    m_tree->resizeColumnToContents(column);
    m_tree->setColumnWidth(column, m_tree->columnWidth(column) + 16);
}

void QDoorListView::fillColumn(QTreeWidgetItem* item, IfDoor* door, int column)
{
    switch (column) {
    case NameColumn:
        item->setText(column, door->channelName());
        break;
    case ModeColumn:
        item->setText(column, doorModeName(door->mode()));
        break;
    case AlarmColumn:
        item->setText(column, doorAlarmName(door->alarmState()));
        break;
    case PhysicalColumn:
        item->setText(column, doorPhysicalName(door->physicalState()));
        break;
    case AccessColumn:
        item->setText(column, doorAccessName(door->lastAccessState()));
        break;
    default:
        break;
    }
}

void QDoorListView::fillIcons(QTreeWidgetItem* item, IfDoor* door)
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    if (!icons)
        return;
    item->setIcon(AlarmColumn, icons->icon(bellIcon(door->alarmState(), door->physicalState())));
    item->setIcon(PhysicalColumn, icons->icon(doorIcon(door->alarmState(), door->physicalState())));
    item->setIcon(AccessColumn, icons->icon(keyIcon(door->lastAccessState())));
}

void QDoorListView::doorChanged(const QString& object, int column)
{
    QTreeWidgetItem* item = m_rows.value(object);
    IfDoor* door = nullptr;
    for (const auto& entry : m_doors) {
        if (entry.first == object)
            door = entry.second;
    }
    if (!Q_ASSERTL(item && door))
        return;
    fillColumn(item, door, column);
    fitColumn(column);
    fillIcons(item, door);
}

void QDoorListView::onItemPressed(QTreeWidgetItem* item, int)
{
    if (m_configOnly || !item)
        return;
    const QString object = item->data(NameColumn, Qt::UserRole).toString();
    const Qt::MouseButtons buttons = m_buttons();
    if (buttons == Qt::LeftButton) {
        AdminManagerInterface* admin = m_app ? m_app->admin() : nullptr;
        if (!admin || !admin->isLoggedIn())
            return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setText(object);
        drag->setMimeData(data);
        if (IconManagerInterface* icons = m_app->icons())
            drag->setPixmap(icons->icon(object).pixmap(24, 24));
        drag->setHotSpot(QPoint(12, 12));
        m_runDrag(drag);
    } else if (buttons == Qt::RightButton) {
        ActionManagerInterface* actions = m_app ? m_app->actions() : nullptr;
        QAction* action = actions ? actions->createAction(this, object, m_context.data()) : nullptr;
        if (action) {
            action->trigger();
            action->deleteLater();
        }
    }
}

void QDoorListView::onItemDoubleClicked(QTreeWidgetItem* item, int)
{
    if (!item || !m_app || !m_app->core())
        return;
    const QString object = item->data(NameColumn, Qt::UserRole).toString();
    const QDeviceSettingsChannelData data = QDeviceChannelSettings(m_app->core(), object).channelData();
    const QString target = data.layout.isEmpty() ? data.camera : data.layout;
    if (m_configOnly || target.isEmpty())
        return;
    WindowManagerInterface* windows = m_app->windows();
    if (!windows)
        return;
    QString window = m_context.window();
    if (window.isEmpty())
        window = windows->current();
    if (WindowStateInterface* state = windows->windowState(window))
        state->setView(target);
}
