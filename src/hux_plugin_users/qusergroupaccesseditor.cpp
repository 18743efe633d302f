#include "qusergroupaccesseditor.h"
#include "dialogs/qmodalloops.h"

#include "quserviewlogic.h"

#include "channels/qchannelinfo.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/iconmanagerinterface.h"
#include "qassert.h"
#include "widgets/qxmltreewidget.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolBox>
#include <QtWidgets/QVBoxLayout>

#include <QtXml/QDomDocument>

#include <algorithm>

namespace {

const QString CentralServer = QStringLiteral("centralServer");
const QString GroupPrefix = QStringLiteral("group.");

QString objectOf(QTreeWidgetItem* item)
{
    auto* xmlItem = item && item->type() == QXmlTreeWidgetItem::Type ? static_cast<QXmlTreeWidgetItem*>(item) : nullptr;
    return xmlItem ? xmlItem->object() : QString();
}

} // namespace

void userRightsSelectionMenu(QWidget* owner, const QPoint& pos, QListWidget* list)
{
    if (!list || list->count() == 0)
        return;
    QMenu menu(owner);
    QAction* all = menu.addAction(QUserGroupAccessEditor::tr("Select all"));
    QAction* none = menu.addAction(QUserGroupAccessEditor::tr("Clear selection"));
    QAction* chosen = QModalLoops::execMenu(&menu, list->viewport()->mapToGlobal(pos));
    if (chosen != all && chosen != none)
        return;
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(chosen == all ? Qt::Checked : Qt::Unchecked);
}

QUserGroupAccessEditor::QUserGroupAccessEditor(HuxInterface* app, IfDvrController* controller,
    std::function<Qt::CheckState(const QString&)> defaultRight, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_controller(controller)
    , m_defaultRight(std::move(defaultRight))
{
    buildForm();
    m_tree->setIconManager(app ? app->icons() : nullptr);
    m_tree->setDragEnabled(false);
    connect(m_types, &QWidget::customContextMenuRequested, this, &QUserGroupAccessEditor::showTypesContextMenu);
    for (QRadioButton* button : { m_admin, m_default, m_custom })
        connect(button, &QRadioButton::toggled, this, &QUserGroupAccessEditor::refreshCustomWidgets);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &QUserGroupAccessEditor::deviceItemChanged);
    connect(m_tree, &QTreeWidget::itemChanged, this, &QUserGroupAccessEditor::deviceItemStateChanged);
}

void QUserGroupAccessEditor::buildForm()
{
    setObjectName(QStringLiteral("deviceTab"));
    auto* row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setSpacing(0);
    m_tree = new QXmlTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("deviceWidget"));
    m_tree->setHeaderHidden(true);
    row->addWidget(m_tree, 1);
    auto* panel = new QVBoxLayout();
    panel->setObjectName(QStringLiteral("verticalLayout_3"));
    panel->setContentsMargins(2, 2, 2, 2);
    m_noAccess = new QLabel(tr("No access granted to this device"), this);
    m_noAccess->setObjectName(QStringLiteral("noAccessLabel"));
    m_noAccess->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_noAccess->setAlignment(Qt::AlignCenter);
    m_noAccess->setWordWrap(true);
    m_noAccess->setMargin(10);
    panel->addWidget(m_noAccess);
    m_accessBox = new QGroupBox(tr("Access rights"), this);
    m_accessBox->setObjectName(QStringLiteral("groupBox"));
    auto* accessGrid = new QGridLayout(m_accessBox);
    accessGrid->setObjectName(QStringLiteral("gridLayout_5"));
    accessGrid->setContentsMargins(9, 9, 9, 9);
    m_admin = new QRadioButton(tr("Administrator"), m_accessBox);
    m_admin->setObjectName(QStringLiteral("adminRadioButton"));
    m_default = new QRadioButton(tr("Default"), m_accessBox);
    m_default->setObjectName(QStringLiteral("defaultRadioButton"));
    m_default->setChecked(true);
    m_custom = new QRadioButton(tr("Custom "), m_accessBox);
    m_custom->setObjectName(QStringLiteral("customRadioButton"));
    m_modes = new QButtonGroup(this);
    m_modes->setObjectName(QStringLiteral("radioButtonGroup"));
    m_modes->setExclusive(true);
    m_modes->addButton(m_admin);
    m_modes->addButton(m_default);
    m_modes->addButton(m_custom);
    accessGrid->addWidget(m_admin, 0, 0);
    accessGrid->addWidget(m_default, 0, 1);
    accessGrid->addWidget(m_custom, 0, 2);
    m_typesInfo = new QLabel(tr("Administrator has full access to this device"), m_accessBox);
    m_typesInfo->setObjectName(QStringLiteral("typesInfoLabel"));
    m_typesInfo->setAlignment(Qt::AlignCenter);
    m_typesInfo->setWordWrap(true);
    m_typesInfo->setMargin(10);
    m_typesInfo->setContextMenuPolicy(Qt::CustomContextMenu);
    accessGrid->addWidget(m_typesInfo, 1, 0, 1, 3);
    m_types = new QToolBox(m_accessBox);
    m_types->setObjectName(QStringLiteral("typesWidget"));
    m_types->setFrameShape(QFrame::NoFrame);
    m_types->layout()->setSpacing(0);
    m_types->setContextMenuPolicy(Qt::CustomContextMenu);
    accessGrid->addWidget(m_types, 2, 0, 1, 3);
    panel->addWidget(m_accessBox, 1);
    row->addLayout(panel, 2);
}

void QUserGroupAccessEditor::setDevices(const QList<QUserDeviceData>& devices)
{
    m_devices.clear();
    for (const QUserDeviceData& device : devices)
        m_devices.insert(device.device, device);
}

void QUserGroupAccessEditor::selectDevice(const QString& deviceId) { m_tree->setSelectedObject(deviceId); }

QList<QUserDeviceData> QUserGroupAccessEditor::checkedDevices()
{
    storeCurrentDevice();
    QList<QUserDeviceData> devices;
    for (const QString& id : m_tree->checkedObjects(GroupPrefix))
        if (m_devices.contains(id))
            devices.append(m_devices.value(id));
    return devices;
}

void QUserGroupAccessEditor::loadDeviceTree()
{
    if (!m_controller)
        return;
    QDomDocument document;
    if (!qParseItemXml(m_controller->tree(IfDvrController::LocalRecordingServer | IfDvrController::CentralServerItem
                           | IfDvrController::ServerChannels),
            &document))
        return;
    QDomElement root = document.documentElement();
    root.setAttribute(QStringLiteral("text"), tr("Devices"));
    const bool blocked = m_tree->blockSignals(true);
    m_tree->setContent(root, true);
    m_tree->setCheckedObjects(QSet<QString>(m_devices.keyBegin(), m_devices.keyEnd()), GroupPrefix);
    m_tree->expandAll();
    m_tree->blockSignals(blocked);
}

void QUserGroupAccessEditor::showTypesContextMenu(const QPoint& pos)
{
    auto* page = qobject_cast<QListWidget*>(m_types->currentWidget());
    if (!page)
        return;
    const QPoint inPage = page->viewport()->mapFrom(m_types, pos);
    if (!page->viewport()->rect().contains(inPage))
        return;
    userRightsSelectionMenu(this, inPage, page);
}

bool QUserGroupAccessEditor::isChecked(const QString& deviceId) const
{
    QTreeWidgetItem* item = m_tree->findItem(deviceId);
    return item && item->checkState(0) == Qt::Checked;
}

void QUserGroupAccessEditor::deviceItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (previous)
        storeCurrentDevice();
    const QString id = objectOf(current);
    if (current && !id.startsWith(GroupPrefix) && !id.isEmpty())
        setCurrentDevice(id, current->text(0), current->checkState(0) == Qt::Checked);
}

void QUserGroupAccessEditor::deviceItemStateChanged(QTreeWidgetItem* item, int column)
{
    const QString id = objectOf(item);
    if (column != 0 || id.isEmpty() || id.startsWith(GroupPrefix))
        return;
    if (item == m_tree->currentItem()) {
        storeCurrentDevice();
        setCurrentDevice(id, item->text(0), item->checkState(0) == Qt::Checked);
    } else {
        m_tree->setCurrentItem(item);
    }
}

void QUserGroupAccessEditor::clearTypePages()
{
    while (m_types->count() > 0) {
        QWidget* page = m_types->widget(0);
        m_types->removeItem(0);
        delete page;
    }
    Q_ASSERTL(m_types->count() == 0);
    m_typesWidgets.clear();
}

void QUserGroupAccessEditor::showNoAccess(const QString& text)
{
    m_accessBox->hide();
    m_noAccess->show();
    m_noAccess->setText(text);
}

void QUserGroupAccessEditor::setCurrentDevice(const QString& deviceId, const QString& deviceName, bool accessible)
{
    using namespace QUserViewLogic;
    clearTypePages();
    m_accessBox->setTitle(tr("Access rights for %1").arg(deviceName));
    m_currentDevice = deviceId;
    Q_ASSERTL(m_controller);
    const int serverType = m_controller && deviceId != CentralServer && !deviceId.startsWith(QLatin1String("subdevice."))
        ? m_controller->server(deviceId).type
        : 0;
    const DeviceModes modes = deviceModes(deviceId, serverType);
    const auto it = m_devices.constFind(deviceId);
    const AccessMode mode = shownMode(it == m_devices.constEnd() ? nullptr : &it.value(), modes);
    for (QRadioButton* b : { m_admin, m_default, m_custom })
        b->blockSignals(true);
    (mode == AccessMode::Admin ? m_admin : mode == AccessMode::Default ? m_default : m_custom)->setChecked(true);
    for (QRadioButton* b : { m_admin, m_default, m_custom })
        b->blockSignals(false);
    m_default->setVisible(modes.defaultShown);
    m_custom->setVisible(modes.customShown);
    m_default->setText(modes.defaultIsUser ? tr("User") : tr("Default"));
    loadDeviceTypes();
    if (accessible) {
        m_accessBox->show();
        m_noAccess->hide();
        m_noAccess->clear();
    } else {
        showNoAccess(tr("No access granted to this device."));
    }
    if (deviceId.startsWith(QLatin1String("subdevice.")) && !isChecked(subdeviceParent(deviceId)))
        showNoAccess(tr("User has no access to this device because parent DVR is blocked."));
    if (deviceId == CentralServer) {
        if (!isChecked(CentralServer))
            showNoAccess(tr("No access to HUX VUR. Users will still be able to connect to HUX VUR and selected DVRs "
                            "but all other functions like Reports, System events etc. will be blocked."));
    } else if (isChecked(CentralServer) && m_devices.value(CentralServer).admin) {
        showNoAccess(tr("HUX VUR administrator has always full access to all DVR's"));
    }
    refreshCustomWidgets();
}

void QUserGroupAccessEditor::refreshCustomWidgets()
{
    m_typesInfo->clear();
    if (m_admin->isChecked())
        m_typesInfo->setText(m_currentDevice == CentralServer
                ? tr("Administrator can change HUX VUR configuration. Administrator has always a full access to all "
                     "DVR's.")
                : tr("Administrator has full access to this device and can change its configuration."));
    else if (m_default->isChecked())
        m_typesInfo->setText(tr("Default group access rights will be used for this device"));
    const bool custom = m_custom->isChecked();
    m_types->setVisible(custom);
    m_typesInfo->setVisible(!custom);
}

void QUserGroupAccessEditor::loadDeviceTypes()
{
    const QString schema = m_controller ? m_controller->schema(m_currentDevice) : QString();
    if (schema.isEmpty())
        return;
    Q_ASSERTL(m_typesWidgets.isEmpty());
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (!qAssertL(core && core->devices() && core->devices()->createDetachedDevice(m_currentDevice, &device) && device,
            "Q_VERIFY(m_app->core()->devices()->createDetachedDevice(m_currentDevice, &device)) failed at " __FILE__, __FILE__,
            __LINE__))
        return;
    if (!qAssertL(device->loadSchema(schema), "Q_VERIFY(device->loadSchema(schema)) failed at " __FILE__, __FILE__, __LINE__)) {
        device->release();
        return;
    }
    QMap<QString, QList<bool>> saved;
    const auto entry = m_devices.constFind(m_currentDevice);
    if (entry != m_devices.constEnd())
        for (const QUserTypeRights& rights : entry->types)
            saved.insert(rights.type, rights.mask);
    bool duplicates = false;
    const QStringList rights = QUserViewLogic::typeRights(device->types(), &duplicates);
    qAssertL(!duplicates, "Q_VERIFY(typeRights.removeDuplicates() == 0) failed at " __FILE__, __FILE__, __LINE__);
    const QIcon arrow = m_app && m_app->icons() ? m_app->icons()->icon(QStringLiteral("right_arrow")) : QIcon();
    for (const QString& right : rights) {
        const QString base = right.section(QLatin1Char('.'), 0, 0);
        const bool media = right.contains(QLatin1String("video")) || right.contains(QLatin1String("audio"));
        const QBitArray channels = media ? (right.contains(QLatin1String("arch")) ? device->mask(base, 2, 0)
                                                                                  : device->mask(right, 1, -1))
                                         : device->mask(right, 3, 0);
        if (channels.count(true) == 0)
            continue;
        const Qt::CheckState byDefault = m_defaultRight(right);
        auto* page = new QListWidget();
        for (int i = 0; i < channels.size(); ++i) {
            if (!channels.testBit(i))
                continue;
            auto* item
                = new QListWidgetItem(QStringLiteral("%1. %2").arg(i + 1).arg(device->itemName(base, i)), page);
            item->setData(Qt::UserRole, i);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            Qt::CheckState state = byDefault;
            if (saved.contains(right)) {
                const QList<bool>& mask = saved.value(right);
                state = i < mask.size() && mask.at(i) ? Qt::Checked : Qt::Unchecked;
            }
            item->setCheckState(state);
        }
        QString title;
        if (right.contains(QLatin1String("video")))
            title = right.contains(QLatin1String("arch")) ? tr("Archive video") : tr("Live video");
        else if (right.contains(QLatin1String("audio")))
            title = right.contains(QLatin1String("arch")) ? tr("Archive audio") : tr("Live audio");
        else
            title = device->typeName(right);
        m_types->addItem(page, arrow, title);
        Q_ASSERTL(!m_typesWidgets.contains(right));
        m_typesWidgets.insert(right, page);
    }
    QStringList others = device->rights();
    std::sort(others.begin(), others.end());
    if (!others.isEmpty()) {
        auto* page = new QListWidget();
        for (const QString& id : others) {
            auto* item = new QListWidgetItem(device->right(id), page);
            item->setData(Qt::UserRole, id);
            item->setToolTip(id);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            Qt::CheckState state = m_defaultRight(id);
            if (saved.contains(id))
                state = !saved.value(id).isEmpty() && saved.value(id).first() ? Qt::Checked : Qt::Unchecked;
            item->setCheckState(state);
        }
        m_types->addItem(page, arrow, tr("Other"));
        m_typesWidgets.insert(QStringLiteral("other"), page);
    }
    if (m_typesWidgets.isEmpty()) {
        auto* page = new QListWidget();
        m_types->addItem(page, QString());
        m_typesWidgets.insert(QStringLiteral("dummyWidget"), page);
    }
    device->release();
}

void QUserGroupAccessEditor::storeCurrentDevice()
{
    if (m_currentDevice.isEmpty())
        return;
    QUserDeviceData entry;
    entry.device = m_currentDevice;
    entry.admin = m_admin->isChecked();
    entry.defaultRights = m_default->isChecked();
    if (m_custom->isChecked()) {
        for (auto it = m_typesWidgets.cbegin(); it != m_typesWidgets.cend(); ++it) {
            QListWidget* page = it.value();
            if (it.key() == QLatin1String("other")) {
                for (int i = 0; i < page->count(); ++i)
                    entry.types.append(QUserTypeRights { page->item(i)->data(Qt::UserRole).toString(),
                        { page->item(i)->checkState() == Qt::Checked } });
            } else if (page->count() > 0) {
                QList<QPair<int, bool>> items;
                for (int i = 0; i < page->count(); ++i)
                    items.append({ page->item(i)->data(Qt::UserRole).toInt(), page->item(i)->checkState() == Qt::Checked });
                entry.types.append(QUserTypeRights { it.key(), QUserViewLogic::maskFromItems(items) });
            }
        }
    }
    m_devices.insert(m_currentDevice, entry);
}
