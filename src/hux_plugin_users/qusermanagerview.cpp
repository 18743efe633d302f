#include "qusermanagerview.h"

#include "qdomainlistdialog.h"
#include "qsetuserdialog.h"
#include "qsetusergroupdialog.h"
#include "quserviewlogic.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "users/qusermessages.h"

#include <QtCore/QVector>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

const int FilterDelayMs = 500;

QTableWidget* makeTable(QWidget* parent, const char* name, const QStringList& headers)
{
    auto* table = new QTableWidget(parent);
    table->setObjectName(QLatin1String(name));
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(true);
    table->setGridStyle(Qt::DotLine);
    table->setSortingEnabled(true);
    table->setCornerButtonEnabled(false);
    table->verticalHeader()->setVisible(false);
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    return table;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, const char* icon)
{
    auto* button = new QPushButton(QIcon(QLatin1String(icon)), text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

void fitColumns(QTableWidget* table)
{
    for (int c = 0; c + 1 < table->columnCount(); ++c) {
        table->resizeColumnToContents(c);
        table->setColumnWidth(c, table->columnWidth(c) + 10);
    }
    table->horizontalHeader()->setStretchLastSection(true);
}

// Hides exactly the rows `hidden` marks. A row hidden on its own resizes its header section to 0,
// which recomputes the position of every row (quadratic over ten thousand users); while the vertical
// header stretches its last section it only marks the row, and one resize pass then lays all the
// rows out. Rows shown again take the ordinary path, which gives them back their height.
void applyHiddenRows(QTableWidget* table, const QVector<bool>& hidden)
{
    for (int row = 0; row < hidden.size(); ++row)
        if (!hidden.at(row) && table->isRowHidden(row))
            table->setRowHidden(row, false);
    if (!hidden.contains(true))
        return;
    QHeaderView* rows = table->verticalHeader();
    const bool stretched = rows->stretchLastSection();
    rows->setStretchLastSection(true);
    for (int row = 0; row < hidden.size(); ++row)
        if (hidden.at(row) && !table->isRowHidden(row))
            table->setRowHidden(row, true);
    rows->resizeSections(QHeaderView::Interactive);
    rows->setStretchLastSection(stretched);
}

bool questionYes(QWidget* parent, const QString& title, const QString& text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

QUserManagerView::QUserManagerView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    Q_UNUSED(context)
    buildForm();
    IfApp* core = app ? app->core() : nullptr;
    m_io = core ? core->ioManager() : nullptr;
    m_userTimer.setSingleShot(true);
    m_groupTimer.setSingleShot(true);
    m_userTimer.setInterval(FilterDelayMs);
    m_groupTimer.setInterval(FilterDelayMs);
    // The view stores no settings.
    delete localSettings;
    delete globalSettings;
    connect(m_users, &QTableWidget::customContextMenuRequested, this, &QUserManagerView::showUsersContextMenu);
    connect(m_users, &QTableWidget::cellDoubleClicked, this, &QUserManagerView::editUser);
    connect(m_groups, &QTableWidget::customContextMenuRequested, this, &QUserManagerView::showGroupsContextMenu);
    connect(m_groups, &QTableWidget::cellDoubleClicked, this, &QUserManagerView::editGroup);
    connect(button("addUserButton"), &QPushButton::clicked, this, &QUserManagerView::addUser);
    connect(button("editUserButton"), &QPushButton::clicked, this, &QUserManagerView::editUser);
    connect(button("delUserButton"), &QPushButton::clicked, this, &QUserManagerView::delUser);
    connect(button("addGroupButton"), &QPushButton::clicked, this, &QUserManagerView::addGroup);
    connect(button("editGroupButton"), &QPushButton::clicked, this, &QUserManagerView::editGroup);
    connect(button("delGroupButton"), &QPushButton::clicked, this, &QUserManagerView::delGroup);
    connect(m_userFilter, &QLineEdit::textChanged, this, &QUserManagerView::userFilterChanged);
    connect(m_groupFilter, &QLineEdit::textChanged, this, &QUserManagerView::groupFilterChanged);
    connect(&m_userTimer, &QTimer::timeout, this, &QUserManagerView::filterUsers);
    connect(&m_groupTimer, &QTimer::timeout, this, &QUserManagerView::filterGroups);

    m_device = QUserViewLogic::deviceSection(viewName);
    const QString object = QUserViewLogic::objectName(viewName);
    if (!core || !core->objects() || !core->objects()->object(object, &m_proxy) || !m_proxy) {
        m_proxy = nullptr;
        return;
    }
    Q_ASSERTL(m_proxy->isConnected());
    refreshGroups();
    refreshUsers();
    m_tabs->setCurrentIndex(m_groupNames.isEmpty() ? 1 : 0);
}

QUserManagerView::~QUserManagerView()
{
    // The next user picker reads the domain users from the engine again.
    QDomainUserListDialog::domainUsers().clear();
    if (m_proxy)
        m_proxy->release();
}

void QUserManagerView::buildForm()
{
    QWidget::setObjectName(QStringLiteral("QUserManagerView"));
    resize(782, 556);
    setWindowTitle(tr("Form"));
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_5"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    m_tabs->setIconSize(QSize(24, 24));
    outer->addWidget(m_tabs);

    auto* usersTab = new QWidget(m_tabs);
    usersTab->setObjectName(QStringLiteral("tab"));
    auto* usersColumn = new QVBoxLayout(usersTab);
    usersColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* userFilterRow = new QHBoxLayout();
    userFilterRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    auto* userFind = makeButton(usersTab, "userFilterPushButton", QString(), ":/icons/find.png");
    userFind->setFlat(true);
    m_userFilter = new QLineEdit(usersTab);
    m_userFilter->setObjectName(QStringLiteral("userFilterLineEdit"));
    m_userFilter->setPlaceholderText(tr("Filter ..."));
    userFilterRow->addWidget(userFind);
    userFilterRow->addWidget(m_userFilter);
    usersColumn->addLayout(userFilterRow);
    m_users = makeTable(usersTab, "userWidget",
        { tr("Name"), tr("Group"), tr("Authorization method"), tr("Description") });
    m_users->horizontalHeader()->setStretchLastSection(true);
    usersColumn->addWidget(m_users);
    auto* userButtons = new QHBoxLayout();
    userButtons->setObjectName(QStringLiteral("horizontalLayout_3"));
    userButtons->addWidget(makeButton(usersTab, "addUserButton", tr("Add User"), ":/icons/add.png"));
    userButtons->addWidget(makeButton(usersTab, "editUserButton", tr("Edit User"), ":/icons/edit.png"));
    userButtons->addWidget(makeButton(usersTab, "delUserButton", tr("Remove User"), ":/icons/delete.png"));
    userButtons->addStretch();
    usersColumn->addLayout(userButtons);
    auto* description = new QLabel(usersTab);
    description->setObjectName(QStringLiteral("descLabel"));
    description->setWordWrap(true);
    description->setText(QStringLiteral("<p><span style=\"font-weight:600;\">%1</span>%2</p>")
                             .arg(tr("Users list"),
                                 tr(" configuration. This is a list of user's which have access to this system.")));
    usersColumn->addWidget(description);
    m_tabs->addTab(usersTab, QIcon(QStringLiteral(":/icons/user.png")), tr("Users"));

    auto* groupsTab = new QWidget(m_tabs);
    groupsTab->setObjectName(QStringLiteral("tab_2"));
    auto* groupsColumn = new QVBoxLayout(groupsTab);
    groupsColumn->setObjectName(QStringLiteral("verticalLayout"));
    auto* groupFilterRow = new QHBoxLayout();
    groupFilterRow->setObjectName(QStringLiteral("horizontalLayout"));
    auto* groupFind = makeButton(groupsTab, "groupFilterPushButton", QString(), ":/icons/find.png");
    groupFind->setFlat(true);
    m_groupFilter = new QLineEdit(groupsTab);
    m_groupFilter->setObjectName(QStringLiteral("groupFilterLineEdit"));
    m_groupFilter->setPlaceholderText(tr("Filter ..."));
    groupFilterRow->addWidget(groupFind);
    groupFilterRow->addWidget(m_groupFilter);
    groupsColumn->addLayout(groupFilterRow);
    m_groups = makeTable(groupsTab, "groupsWidget", { tr("Name"), tr("ActiveDirectory"), tr("Description") });
    m_groups->setIconSize(QSize(20, 20));
    m_groups->setWordWrap(false);
    m_groups->setColumnHidden(1, true);
    groupsColumn->addWidget(m_groups);
    auto* groupButtons = new QHBoxLayout();
    groupButtons->setObjectName(QStringLiteral("horizontalLayout_2"));
    groupButtons->addWidget(makeButton(groupsTab, "addGroupButton", tr("Add Group"), ":/icons/add.png"));
    groupButtons->addWidget(makeButton(groupsTab, "editGroupButton", tr("Edit Group"), ":/icons/edit.png"));
    groupButtons->addWidget(makeButton(groupsTab, "delGroupButton", tr("Remove Group"), ":/icons/delete.png"));
    groupButtons->addStretch();
    groupsColumn->addLayout(groupButtons);
    m_tabs->addTab(groupsTab, QIcon(QStringLiteral(":/icons/user_group.png")), tr("User groups"));
    m_tabs->setCurrentIndex(0);
}

QPushButton* QUserManagerView::button(const char* objectName) const
{
    return findChild<QPushButton*>(QLatin1String(objectName));
}

QIcon QUserManagerView::icon(const char* name) const
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    return icons ? icons->icon(QLatin1String(name)) : QIcon();
}

void QUserManagerView::refreshGroups()
{
    if (!m_proxy) {
        Q_ASSERTL(m_proxy);
        return;
    }
    if (!m_proxy->isConnected())
        return;
    IfUserGetGroupList* cmd = nullptr;
    if (!m_io || !m_io->create(&cmd) || !cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), tr("Unable to get user groups list!")))
        setGroups(cmd->res().groups);
    cmd->release();
}

void QUserManagerView::refreshUsers()
{
    if (!m_proxy) {
        Q_ASSERTL(m_proxy);
        return;
    }
    IfUserGetUserList* cmd = nullptr;
    if (!m_io || !m_io->create(&cmd) || !cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), tr("Unable to get user list!")))
        setUsers(cmd->res().users);
    cmd->release();
}

void QUserManagerView::setGroups(const QList<QUserGroupListItem>& groups)
{
    m_groups->clearContents();
    m_groups->setRowCount(0);
    m_groups->setSortingEnabled(false);
    m_groups->setColumnHidden(1, true);
    m_groupNames.clear();
    // As for the users: one row count and one icon for the whole list.
    m_groups->setRowCount(groups.size());
    const QIcon groupIcon = icon("user_group");
    bool anyDomainAuth = false;
    {
        const QSignalBlocker quiet(m_groups->model());
        for (int i = 0; i < groups.size(); ++i) {
            const QUserGroupListItem& group = groups.at(i);
            auto* name = new QTableWidgetItem(groupIcon, group.name);
            name->setData(Qt::UserRole, group.id);
            m_groups->setItem(i, 0, name);
            m_groups->setItem(i, 2, new QTableWidgetItem(group.description));
            auto* ad = new QTableWidgetItem(group.domainAuth ? QStringLiteral("X") : QStringLiteral(" "));
            ad->setTextAlignment(Qt::AlignCenter);
            m_groups->setItem(i, 1, ad);
            anyDomainAuth = anyDomainAuth || group.domainAuth;
            m_groupNames.insert(group.id, group.name);
        }
    }
    m_groups->viewport()->update();
    m_groups->setColumnHidden(1, !anyDomainAuth);
    applyGroupFilter();
    m_groups->setSortingEnabled(true);
    fitColumns(m_groups);
}

void QUserManagerView::setUsers(const QList<QUserListItem>& users)
{
    m_users->clearContents();
    m_users->setRowCount(0);
    m_users->setSortingEnabled(false);
    // One row count and one icon for the whole list: a row inserted at a time costs a model
    // signal each, which ten thousand users make noticeable.
    m_users->setRowCount(users.size());
    const QIcon userIcon = icon("user");
    {
        // Nothing listens to a new row's cells being set but the view's repaint, done once below.
        const QSignalBlocker quiet(m_users->model());
        for (int row = 0; row < users.size(); ++row)
            addUserRow(row, users.at(row), userIcon);
    }
    m_users->viewport()->update();
    // The filter as it stands applies to the new rows; the table's enabled state is the timer's.
    applyUserFilter();
    m_users->setSortingEnabled(true);
    fitColumns(m_users);
}

void QUserManagerView::addUserRow(int row, const QUserListItem& user, const QIcon& userIcon)
{
    m_users->setItem(row, 0, new QTableWidgetItem(userIcon, user.login));
    auto* group = new QTableWidgetItem(m_groupNames.value(user.groupId));
    group->setData(Qt::UserRole, user.groupId);
    group->setTextAlignment(Qt::AlignCenter);
    m_users->setItem(row, 1, group);
    auto* type = new QTableWidgetItem(QUserViewLogic::authTypeText(user.authType));
    type->setData(Qt::UserRole, user.authType);
    type->setTextAlignment(Qt::AlignCenter);
    m_users->setItem(row, 2, type);
    auto* description = new QTableWidgetItem(user.description.simplified());
    description->setToolTip(user.description);
    m_users->setItem(row, 3, description);
}

bool QUserManagerView::userRowMatches(int row) const
{
    if (row < 0 || row >= m_users->rowCount())
        return false;
    const QTableWidgetItem* login = m_users->item(row, 0);
    const QTableWidgetItem* description = m_users->item(row, 3);
    return QUserViewLogic::rowMatches(m_userFilter->text(), login ? login->text() : QString(),
        description ? description->text() : QString());
}

bool QUserManagerView::groupRowMatches(int row) const
{
    if (row < 0 || row >= m_groups->rowCount())
        return false;
    const QTableWidgetItem* name = m_groups->item(row, 0);
    const QTableWidgetItem* description = m_groups->item(row, 2);
    return QUserViewLogic::rowMatches(m_groupFilter->text(), name ? name->text() : QString(),
        description ? description->text() : QString());
}

void QUserManagerView::userFilterChanged()
{
    m_users->setEnabled(false);
    m_userTimer.start();
}

void QUserManagerView::groupFilterChanged()
{
    m_groups->setEnabled(false);
    m_groupTimer.start();
}

void QUserManagerView::filterUsers()
{
    // The rows are the same as when this text was last applied: nothing to hide or show.
    if (m_userFilter->text() != m_userFilterApplied)
        applyUserFilter();
    m_users->setEnabled(true);
}

void QUserManagerView::filterGroups()
{
    if (m_groupFilter->text() != m_groupFilterApplied)
        applyGroupFilter();
    m_groups->setEnabled(true);
}

void QUserManagerView::applyUserFilter()
{
    m_userFilterApplied = m_userFilter->text();
    QVector<bool> hidden(m_users->rowCount());
    for (int row = 0; row < hidden.size(); ++row)
        hidden[row] = !userRowMatches(row);
    applyHiddenRows(m_users, hidden);
}

void QUserManagerView::applyGroupFilter()
{
    m_groupFilterApplied = m_groupFilter->text();
    QVector<bool> hidden(m_groups->rowCount());
    for (int row = 0; row < hidden.size(); ++row)
        hidden[row] = !groupRowMatches(row);
    applyHiddenRows(m_groups, hidden);
}

qint64 QUserManagerView::nextGroupId() const { return QUserViewLogic::nextGroupId(m_groupNames.keys()); }

QSet<QString> QUserManagerView::groupNames() const
{
    QSet<QString> names;
    for (int row = 0; row < m_groups->rowCount(); ++row)
        if (const QTableWidgetItem* item = m_groups->item(row, 0))
            names.insert(item->text());
    return names;
}

QSet<QString> QUserManagerView::userNames() const
{
    QSet<QString> names;
    for (int row = 0; row < m_users->rowCount(); ++row)
        if (const QTableWidgetItem* item = m_users->item(row, 0))
            names.insert(item->text());
    return names;
}

void QUserManagerView::addGroup()
{
    QSetUserGroupDialog dialog(m_app, m_proxy, nextGroupId(), groupNames(), m_device, false, this);
    dialog.exec();
    refreshGroups();
}

void QUserManagerView::editGroup()
{
    const int row = m_groups->currentRow();
    const QTableWidgetItem* item = row < 0 ? nullptr : m_groups->item(row, 0);
    if (!item)
        return;
    QSetUserGroupDialog dialog(
        m_app, m_proxy, item->data(Qt::UserRole).toLongLong(), groupNames(), m_device, true, this);
    dialog.exec();
    refreshGroups();
}

void QUserManagerView::delGroup()
{
    const int row = m_groups->currentRow();
    const QTableWidgetItem* item = row < 0 ? nullptr : m_groups->item(row, 0);
    if (!item || !m_proxy)
        return;
    IfUserDelGroup* cmd = nullptr;
    if (!m_io || !m_io->create(&cmd) || !cmd)
        return;
    cmd->req().id = item->data(Qt::UserRole).toLongLong();
    const bool yes = questionYes(this, tr("Remove group"),
        tr("This will remove group `%1` and ALL USERS which belong to this group. Are you sure ?").arg(item->text()));
    if (yes) {
        m_proxy->send(cmd);
        if (executeCmd(cmd, this, m_app->log(), tr("Unable to remove group!"))) {
            refreshGroups();
            refreshUsers();
        }
    }
    cmd->release();
}

void QUserManagerView::addUser()
{
    if (m_groupNames.isEmpty()) {
        QMessageBox::information(this, tr("Add user"), tr("You have to add a user group first !"));
        return;
    }
    QSetUserDialog dialog(m_proxy, m_io, m_app ? m_app->log() : nullptr, QString(), userNames(), m_groupNames, this);
    dialog.exec();
    refreshUsers();
}

void QUserManagerView::editUser()
{
    const int row = m_users->currentRow();
    const QTableWidgetItem* item = row < 0 ? nullptr : m_users->item(row, 0);
    if (!item)
        return;
    QSetUserDialog dialog(
        m_proxy, m_io, m_app ? m_app->log() : nullptr, item->text(), userNames(), m_groupNames, this);
    dialog.exec();
    refreshUsers();
}

void QUserManagerView::delUser()
{
    const int row = m_users->currentRow();
    const QTableWidgetItem* item = row < 0 ? nullptr : m_users->item(row, 0);
    if (!item || !m_proxy)
        return;
    IfUserDelUser* cmd = nullptr;
    if (!m_io || !m_io->create(&cmd) || !cmd)
        return;
    const QString login = item->text();
    if (questionYes(this, tr("Remove user"), tr("Are sure you want to remove user: %1?").arg(login))) {
        cmd->req().login = login;
        m_proxy->send(cmd);
        if (executeCmd(cmd, this, m_app->log(), tr("Unable to remove user!")))
            refreshUsers();
    }
    cmd->release();
}

void QUserManagerView::showGroupsContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    if (m_groups->itemAt(pos)) {
        menu.addAction(tr("Edit Group"), this, &QUserManagerView::editGroup);
        menu.addAction(tr("Remove Group"), this, &QUserManagerView::delGroup);
        menu.addSeparator();
    }
    menu.addAction(tr("New Group"), this, &QUserManagerView::addGroup);
    menu.exec(m_groups->viewport()->mapToGlobal(pos));
}

void QUserManagerView::showUsersContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    if (m_users->itemAt(pos)) {
        menu.addAction(tr("Edit User"), this, &QUserManagerView::editUser);
        menu.addAction(tr("Remove User"), this, &QUserManagerView::delUser);
        menu.addSeparator();
    }
    menu.addAction(tr("New User"), this, &QUserManagerView::addUser);
    menu.exec(m_users->viewport()->mapToGlobal(pos));
}
