#include "qsetusergroupdialog.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "qdomainlistdialog.h"
#include "qusergroupaccesseditor.h"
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

const QString ArchiveLimit = QStringLiteral("archiveLimitMin");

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
    IfPluginManager* plugins = core ? core->plugins() : nullptr;
    void* controller = nullptr;
    if (!qAssertL(plugins && plugins->object(QStringLiteral("DvrController"), IfDvrController::IID, &controller),
            "Q_VERIFY(m_app->core()->plugins()->object(\"DvrController\", &m_controller)) failed at " __FILE__,
            __FILE__, __LINE__))
        controller = nullptr;
    m_controller = static_cast<IfDvrController*>(controller);
    buildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_tabs->setCurrentIndex(0);
    m_domainGroupButton->hide();
    m_domainBox->hide();
    m_name->setEnabled(true);
    connect(m_domainGroupButton, &QPushButton::clicked, this, &QSetUserGroupDialog::chooseDomainGroup);
    connect(m_domainAuth, &QCheckBox::clicked, this, &QSetUserGroupDialog::setDomainAuth);
    connect(m_rights, &QWidget::customContextMenuRequested, this, &QSetUserGroupDialog::showRightsContextMenu);

    loadDefaultRights();
    // The group comes before the tree: its devices are checked while the tree's layout is still
    // pending, since each check after the tree is expanded measures that row again.
    if (m_edit)
        loadGroup();
    m_access->loadDeviceTree();
    if (m_edit && !m_loadFailed)
        m_access->selectDevice(m_selectDevice);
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

    m_access = new QUserGroupAccessEditor(m_app, m_controller,
        [this](const QString& right) { return defaultRightState(right); }, m_tabs);
    m_tabs->addTab(m_access, QIcon(QStringLiteral(":/icons/access.png")), tr("Access rights"));
}

void QSetUserGroupDialog::warn(const QString& text)
{
    QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Warning!"), text);
}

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
    m_access->setDevices(group.devices);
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
    if (QModalLoops::execDialog(&picker) != QDialog::Accepted)
        return;
    const QDomainGroupData group = picker.selected();
    m_name->setText(group.name);
    m_sid->setText(group.sid);
    m_domain->setText(group.domain);
    m_description->setPlainText(group.description);
}

void QSetUserGroupDialog::showRightsContextMenu(const QPoint& pos) { userRightsSelectionMenu(this, pos, m_rights); }

Qt::CheckState QSetUserGroupDialog::defaultRightState(const QString& right) const
{
    for (int i = 0; i < m_rights->count(); ++i)
        if (m_rights->item(i)->data(Qt::UserRole).toString() == right)
            return m_rights->item(i)->checkState();
    return Qt::Unchecked;
}

QUserGroupData QSetUserGroupDialog::fillGroup()
{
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
    group.devices = m_access->checkedDevices();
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

QString QSetUserGroupDialog::currentDevice() const { return m_access->currentDevice(); }
