#include "qsetusergroupdialog.h"

#include "qdomainlistdialog.h"
#include "quserviewlogic.h"

#include "channels/qchannelinfo.h"
#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdvrcontroller.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/iconmanagerinterface.h"
#include "qassert.h"
#include "users/qusermessages.h"
#include "widgets/qxmltreewidget.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBox>
#include <QtWidgets/QVBoxLayout>

#include <QtXml/QDomDocument>

namespace {

const QString CentralServer = QStringLiteral("centralServer");
const QString GroupPrefix = QStringLiteral("group.");
const QString ArchiveLimit = QStringLiteral("archiveLimitMin");

QString objectOf(QTreeWidgetItem* item)
{
    auto* xmlItem = item && item->type() == QXmlTreeWidgetItem::Type ? static_cast<QXmlTreeWidgetItem*>(item) : nullptr;
    return xmlItem ? xmlItem->object() : QString();
}

// "Select all" / "Clear selection" over a checkable list.
void selectionMenu(QWidget* owner, const QPoint& pos, QListWidget* list)
{
    if (!list || list->count() == 0)
        return;
    QMenu menu(owner);
    QAction* all = menu.addAction(QSetUserGroupDialog::tr("Select all"));
    QAction* none = menu.addAction(QSetUserGroupDialog::tr("Clear selection"));
    QAction* chosen = menu.exec(list->viewport()->mapToGlobal(pos));
    if (chosen != all && chosen != none)
        return;
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(chosen == all ? Qt::Checked : Qt::Unchecked);
}

} // namespace

QSetUserGroupDialog::QSetUserGroupDialog(HuxInterface* app, IfObjectProxy* proxy, qint64 groupId,
    const QSet<QString>& groupNames, const QString& selectDevice, bool edit, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
    , m_proxy(proxy)
    , m_groupId(groupId)
    , m_edit(edit)
    , m_selectDevice(selectDevice)
    , m_groupNames(groupNames)
{
    IfApp* core = app ? app->core() : nullptr;
    m_io = core ? core->ioManager() : nullptr;
    if (m_proxy)
        m_proxy->addRef();
    buildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_tree->setIconManager(app ? app->icons() : nullptr);
    m_tree->setDragEnabled(false);
    m_tabs->setCurrentIndex(0);
    m_domainGroupButton->hide();
    m_domainBox->hide();
    m_name->setEnabled(true);
    connect(m_domainGroupButton, &QPushButton::clicked, this, &QSetUserGroupDialog::chooseDomainGroup);
    connect(m_domainAuth, &QCheckBox::clicked, this, &QSetUserGroupDialog::setDomainAuth);
    connect(m_types, &QWidget::customContextMenuRequested, this, &QSetUserGroupDialog::showTypesContextMenu);
    connect(m_rights, &QWidget::customContextMenuRequested, this, &QSetUserGroupDialog::showRightsContextMenu);
    for (QRadioButton* button : { m_admin, m_default, m_custom })
        connect(button, &QRadioButton::toggled, this, &QSetUserGroupDialog::refreshCustomWidgets);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &QSetUserGroupDialog::deviceItemChanged);
    connect(m_tree, &QTreeWidget::itemChanged, this, &QSetUserGroupDialog::deviceItemStateChanged);

    loadDefaultRights();
    IfPluginManager* plugins = core ? core->plugins() : nullptr;
    void* controller = nullptr;
    if (!qAssertL(plugins && plugins->object(QStringLiteral("DvrController"), IfDvrController::IID, &controller),
            "Q_VERIFY(m_app->core()->plugins()->object(\"DvrController\", &m_controller)) failed at " __FILE__,
            __FILE__, __LINE__))
        controller = nullptr;
    m_controller = static_cast<IfDvrController*>(controller);
    // The group comes before the tree: its devices are checked while the tree's layout is still
    // pending, since each check after the tree is expanded measures that row again.
    if (m_edit)
        loadGroup();
    loadDeviceTree();
    if (m_edit && !m_loadFailed)
        m_tree->setSelectedObject(m_selectDevice);
}

QSetUserGroupDialog::~QSetUserGroupDialog()
{
    if (m_proxy)
        m_proxy->release();
}

void QSetUserGroupDialog::buildForm()
{
    setObjectName(QStringLiteral("QSetUserGroupDialog"));
    setWindowTitle(tr("Group Configuration"));
    resize(814, 708);
    auto* column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    m_tabs->setIconSize(QSize(20, 20));
    column->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QSetUserGroupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QSetUserGroupDialog::reject);
    column->addWidget(buttons);

    auto* dataTab = new QWidget(m_tabs);
    dataTab->setObjectName(QStringLiteral("tab_2"));
    auto* dataColumn = new QVBoxLayout(dataTab);
    auto* data = new QWidget(dataTab);
    data->setObjectName(QStringLiteral("widget_2"));
    dataColumn->addWidget(data);
    auto* grid = new QGridLayout(data);
    grid->setObjectName(QStringLiteral("gridLayout_3"));
    grid->setColumnStretch(2, 1);
    auto* nameLabel = new QLabel(tr("Group name:"), data);
    nameLabel->setObjectName(QStringLiteral("nameLabel"));
    grid->addWidget(nameLabel, 0, 0);
    auto* nameRow = new QHBoxLayout();
    nameRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_name = new QLineEdit(data);
    m_name->setObjectName(QStringLiteral("nameEdit"));
    m_domainGroupButton = new QPushButton(QIcon(QStringLiteral(":/icons/user_group.png")), QStringLiteral("..."), data);
    m_domainGroupButton->setObjectName(QStringLiteral("activeDirectoryGroupPushButton"));
    m_domainGroupButton->setToolTip(tr("Choose ActiveDirectory group ..."));
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_domainGroupButton);
    grid->addLayout(nameRow, 0, 1, 1, 3);
    auto* descriptionLabel = new QLabel(tr("Description:"), data);
    descriptionLabel->setObjectName(QStringLiteral("descriptionLabel"));
    grid->addWidget(descriptionLabel, 1, 0);
    m_description = new QPlainTextEdit(data);
    m_description->setObjectName(QStringLiteral("descriptionEdit"));
    m_description->setMaximumHeight(50);
    grid->addWidget(m_description, 1, 1, 1, 3);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0);
    auto* limitLabel = new QLabel(tr("Limit archive plaback to last: "), data);
    limitLabel->setObjectName(QStringLiteral("label"));
    grid->addWidget(limitLabel, 3, 0);
    m_archiveLimit = new QSpinBox(data);
    m_archiveLimit->setObjectName(QStringLiteral("archivePlaybackLimitSpinBox"));
    m_archiveLimit->setRange(0, 99999);
    m_archiveLimit->setSuffix(tr(" min(s)"));
    grid->addWidget(m_archiveLimit, 3, 1);
    auto* limitHint = new QLabel(tr("( 0 - unlimited )"), data);
    limitHint->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(limitHint, 3, 2);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 4, 0);
    m_domainAuth = new QCheckBox(tr("ActiveDirectory authorized group"), data);
    m_domainAuth->setObjectName(QStringLiteral("activeDirectoryCheckBox"));
    m_domainAuth->setToolTip(tr("Allows all ActiveDirectory users which are members of this group to log in."));
    grid->addWidget(m_domainAuth, 5, 0, 1, 4);
    m_domainBox = new QGroupBox(data);
    m_domainBox->setObjectName(QStringLiteral("activeDirectoryGroupBox"));
    auto* domainGrid = new QGridLayout(m_domainBox);
    domainGrid->setObjectName(QStringLiteral("gridLayout"));
    domainGrid->setContentsMargins(9, 20, 9, 20);
    auto* domainText = new QLabel(
        tr("Allows all ActiveDirectory users which are members of this group to log in. If you want only a few "
           "selected ActiveDirectory users to be able to log in you don't have to enable this option, just add them "
           "as normal users with ActiveDirectory authorization method"),
        m_domainBox);
    domainText->setObjectName(QStringLiteral("activeDirectoryLabel"));
    domainText->setWordWrap(true);
    domainGrid->addWidget(domainText, 0, 0, 1, 2);
    auto* domainLabel = new QLabel(tr("Domain name:"), m_domainBox);
    domainLabel->setObjectName(QStringLiteral("domainLabel"));
    m_domain = new QLineEdit(m_domainBox);
    m_domain->setObjectName(QStringLiteral("domainLineEdit"));
    auto* sidLabel = new QLabel(tr("Group SID:"), m_domainBox);
    sidLabel->setObjectName(QStringLiteral("sidLabel"));
    m_sid = new QLineEdit(m_domainBox);
    m_sid->setObjectName(QStringLiteral("sidLineEdit"));
    for (QLineEdit* edit : { m_domain, m_sid }) {
        edit->setEnabled(false);
        edit->setReadOnly(true);
    }
    domainGrid->addWidget(domainLabel, 1, 0);
    domainGrid->addWidget(m_domain, 1, 1);
    domainGrid->addWidget(sidLabel, 2, 0);
    domainGrid->addWidget(m_sid, 2, 1);
    grid->addWidget(m_domainBox, 8, 1, 1, 3);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 10, 0);
    m_tabs->addTab(dataTab, QIcon(QStringLiteral(":/icons/user_group.png")), tr("Group data"));

    auto* rightsTab = new QWidget(m_tabs);
    rightsTab->setObjectName(QStringLiteral("rightsTab"));
    auto* rightsColumn = new QVBoxLayout(rightsTab);
    m_rights = new QListWidget(rightsTab);
    m_rights->setObjectName(QStringLiteral("rightsWidget"));
    m_rights->setContextMenuPolicy(Qt::CustomContextMenu);
    rightsColumn->addWidget(m_rights);
    m_tabs->addTab(rightsTab, QIcon(QStringLiteral(":/icons/access.png")), tr("Default access rights for this group"));

    auto* deviceTab = new QWidget(m_tabs);
    deviceTab->setObjectName(QStringLiteral("deviceTab"));
    auto* row = new QHBoxLayout(deviceTab);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setSpacing(0);
    m_tree = new QXmlTreeWidget(deviceTab);
    m_tree->setObjectName(QStringLiteral("deviceWidget"));
    m_tree->setHeaderHidden(true);
    row->addWidget(m_tree, 1);
    auto* panel = new QVBoxLayout();
    panel->setObjectName(QStringLiteral("verticalLayout_3"));
    panel->setContentsMargins(2, 2, 2, 2);
    m_noAccess = new QLabel(tr("No access granted to this device"), deviceTab);
    m_noAccess->setObjectName(QStringLiteral("noAccessLabel"));
    m_noAccess->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_noAccess->setAlignment(Qt::AlignCenter);
    m_noAccess->setWordWrap(true);
    m_noAccess->setMargin(10);
    panel->addWidget(m_noAccess);
    m_accessBox = new QGroupBox(tr("Access rights"), deviceTab);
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
    m_tabs->addTab(deviceTab, QIcon(QStringLiteral(":/icons/access.png")), tr("Access rights"));
}

void QSetUserGroupDialog::warn(const QString& text) { QMessageBox::warning(this, tr("Warning!"), text); }

void QSetUserGroupDialog::loadDefaultRights()
{
    IfUserGetDefaultRights* cmd = nullptr;
    if (!m_proxy || !m_io || !m_io->create(&cmd) || !cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log())) {
        m_rights->clear();
        const QStringList& rights = cmd->res().defaultRights;
        const QStringList& descriptions = cmd->res().descriptions;
        qAssertL(rights.size() == descriptions.size(), "Q_ASSERTL(rights.size() == descriptions.size()) failed at " __FILE__,
            __FILE__, __LINE__);
        for (const auto& right : QUserViewLogic::defaultRightItems(rights, descriptions)) {
            auto* item = new QListWidgetItem(right.second, m_rights);
            item->setData(Qt::UserRole, right.first);
            item->setToolTip(right.first);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    cmd->release();
}

void QSetUserGroupDialog::loadDeviceTree()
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

void QSetUserGroupDialog::loadGroup()
{
    // Until the group has been read, OK must not replace it with empty devices and rights.
    m_loadFailed = true;
    IfUserGetGroup* cmd = nullptr;
    if (!m_proxy || !m_io || !m_io->create(&cmd) || !cmd)
        return;
    cmd->req().id = m_groupId;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log())) {
        m_loadFailed = false;
        setGroup(cmd->res().group);
    }
    cmd->release();
}

void QSetUserGroupDialog::setGroup(const QUserGroupData& group)
{
    m_name->setText(group.name);
    m_description->setPlainText(group.description);
    m_domain->setText(group.domain);
    m_sid->setText(group.domainGroupSid);
    m_domainAuth->setChecked(group.domainAuth);
    setDomainAuth(group.domainAuth);
    int limit = 0;
    for (const QUserAuxItem& item : group.data) {
        if (item.id == ArchiveLimit) {
            limit = item.value.toInt();
            break;
        }
    }
    m_archiveLimit->setValue(limit);
    for (int i = 0; i < m_rights->count(); ++i) {
        QListWidgetItem* item = m_rights->item(i);
        item->setCheckState(
            group.defaultRights.contains(item->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
    m_devices.clear();
    for (const QUserDeviceData& device : group.devices)
        m_devices.insert(device.device, device);
}

void QSetUserGroupDialog::setDomainAuth(bool enabled)
{
    m_domainGroupButton->setVisible(enabled);
    m_domainBox->setVisible(enabled);
    m_name->setEnabled(!enabled);
}

void QSetUserGroupDialog::chooseDomainGroup()
{
    QDomainGroupListDialog picker(m_groupNames, m_proxy, m_io, m_app ? m_app->log() : nullptr, this);
    if (picker.exec() != QDialog::Accepted)
        return;
    const QDomainGroupData group = picker.selected();
    m_name->setText(group.name);
    m_sid->setText(group.sid);
    m_domain->setText(group.domain);
    m_description->setPlainText(group.description);
}

void QSetUserGroupDialog::showRightsContextMenu(const QPoint& pos) { selectionMenu(this, pos, m_rights); }

void QSetUserGroupDialog::showTypesContextMenu(const QPoint& pos)
{
    auto* page = qobject_cast<QListWidget*>(m_types->currentWidget());
    if (!page)
        return;
    const QPoint inPage = page->viewport()->mapFrom(m_types, pos);
    if (!page->viewport()->rect().contains(inPage))
        return;
    selectionMenu(this, inPage, page);
}

Qt::CheckState QSetUserGroupDialog::defaultRightState(const QString& right) const
{
    for (int i = 0; i < m_rights->count(); ++i)
        if (m_rights->item(i)->data(Qt::UserRole).toString() == right)
            return m_rights->item(i)->checkState();
    return Qt::Unchecked;
}

bool QSetUserGroupDialog::isChecked(const QString& deviceId) const
{
    QTreeWidgetItem* item = m_tree->findItem(deviceId);
    return item && item->checkState(0) == Qt::Checked;
}

void QSetUserGroupDialog::deviceItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (previous)
        storeCurrentDevice();
    const QString id = objectOf(current);
    if (current && !id.startsWith(GroupPrefix) && !id.isEmpty())
        setCurrentDevice(id, current->text(0), current->checkState(0) == Qt::Checked);
}

void QSetUserGroupDialog::deviceItemStateChanged(QTreeWidgetItem* item, int column)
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

void QSetUserGroupDialog::clearTypePages()
{
    while (m_types->count() > 0) {
        QWidget* page = m_types->widget(0);
        m_types->removeItem(0);
        delete page;
    }
    Q_ASSERTL(m_types->count() == 0);
    m_typesWidgets.clear();
}

void QSetUserGroupDialog::showNoAccess(const QString& text)
{
    m_accessBox->hide();
    m_noAccess->show();
    m_noAccess->setText(text);
}

void QSetUserGroupDialog::setCurrentDevice(const QString& deviceId, const QString& deviceName, bool accessible)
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

void QSetUserGroupDialog::refreshCustomWidgets()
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

void QSetUserGroupDialog::loadDeviceTypes()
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
        const Qt::CheckState byDefault = defaultRightState(right);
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
            Qt::CheckState state = defaultRightState(id);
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

void QSetUserGroupDialog::storeCurrentDevice()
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

QUserGroupData QSetUserGroupDialog::fillGroup()
{
    storeCurrentDevice();
    QUserGroupData group;
    group.id = m_groupId;
    group.name = m_name->text();
    group.description = m_description->toPlainText();
    group.domainAuth = m_domainAuth->isChecked();
    group.domainGroupMatchPriority = 0;
    group.data.append(QUserAuxItem { ArchiveLimit, QString::number(m_archiveLimit->value()) });
    if (group.domainAuth) {
        group.domain = m_domain->text();
        group.domainGroupSid = m_sid->text();
    }
    for (int i = 0; i < m_rights->count(); ++i)
        if (m_rights->item(i)->checkState() == Qt::Checked)
            group.defaultRights.append(m_rights->item(i)->data(Qt::UserRole).toString());
    for (const QString& id : m_tree->checkedObjects(GroupPrefix))
        if (m_devices.contains(id))
            group.devices.append(m_devices.value(id));
    return group;
}

void QSetUserGroupDialog::accept()
{
    if (m_name->text().isEmpty()) {
        warn(tr("Group name cannot be empty!"));
        return;
    }
    if (m_domainAuth->isChecked() && m_sid->text().isEmpty()) {
        warn(tr("Invalid ActiveDirectory group. Please select correct ActiveDirectory group!"));
        return;
    }
    if (m_edit && m_loadFailed) {
        // Sending would replace the group's devices and rights with the empty form.
        warn(tr("The group could not be read, so nothing was saved."));
        QDialog::accept();
        return;
    }
    sendGroup();
    QDialog::accept();
}

bool QSetUserGroupDialog::refreshNewGroupId()
{
    // UserSetGroup replaces by id: a group added elsewhere since the view read its list must keep its id.
    IfUserGetGroupList* cmd = nullptr;
    if (!m_io->create(&cmd) || !cmd)
        return false;
    m_proxy->send(cmd);
    const bool ok = executeCmd(cmd, this, m_app->log());
    if (ok) {
        QList<qint64> ids;
        for (const QUserGroupListItem& group : cmd->res().groups)
            ids.append(group.id);
        m_groupId = QUserViewLogic::nextGroupId(ids);
    }
    cmd->release();
    return ok;
}

void QSetUserGroupDialog::sendGroup()
{
    IfUserSetGroup* cmd = nullptr;
    if (!m_proxy || !m_io || !m_io->create(&cmd) || !cmd)
        return;
    if (!m_edit && !refreshNewGroupId()) {
        cmd->release();
        return;
    }
    cmd->req().group = fillGroup();
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log());
    cmd->release();
}
