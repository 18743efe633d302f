#include "qusermanagerview.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "qdomainlistdialog.h"
#include "qsetuserdialog.h"
#include "qsetusergroupdialog.h"
#include "quserlistmodels.h"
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
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

namespace {

const int FilterDelayMs = 500;

// While the columns are fitted, measures each text of a column once: a cell's other roles are its
// column's (the models' rule), and a text repeated over a thousand rows needs one layout, not one each.
class FittingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_fitting)
            return QStyledItemDelegate::sizeHint(option, index);
        const QPair<int, QString> key(index.column(), index.data().toString());
        auto known = m_sizes.constFind(key);
        if (known == m_sizes.constEnd())
            known = m_sizes.insert(key, QStyledItemDelegate::sizeHint(option, index));
        return *known;
    }

    void fit(QTableView* table)
    {
        m_fitting = true;
        for (int c = 0; c + 1 < table->model()->columnCount(); ++c) {
            table->resizeColumnToContents(c);
            table->setColumnWidth(c, table->columnWidth(c) + 10);
        }
        table->horizontalHeader()->setStretchLastSection(true);
        m_fitting = false;
        m_sizes.clear();
    }

private:
    bool m_fitting = false;
    mutable QHash<QPair<int, QString>, QSize> m_sizes;
};

void fitColumns(QTableView* table) { static_cast<FittingDelegate*>(table->itemDelegate())->fit(table); }

QTableView* makeTable(QWidget* parent, const char* name, QAbstractItemModel* rows)
{
    auto* table = new QTableView(parent);
    table->setObjectName(QLatin1String(name));
    table->setModel(rows);
    table->setItemDelegate(new FittingDelegate(table));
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
    // The columns fit the first 500 rows in the order shown, not Qt's 1000: each text measured is a
    // text layout, and for ten thousand users those were most of the time the listing took.
    table->horizontalHeader()->setResizeContentsPrecision(500);
    return table;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, const char* icon)
{
    auto* button = new QPushButton(QIcon(QLatin1String(icon)), text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Hides exactly the rows `hidden` marks. A row hidden on its own resizes its header section to 0,
// which recomputes the position of every row (quadratic over ten thousand users); while the vertical
// header stretches its last section it only marks the row, and one resize pass then lays all the
// rows out. Rows shown again take the ordinary path, which gives them back their height.
void applyHiddenRows(QTableView* table, const QVector<bool>& hidden)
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

int currentRow(const QTableView* table)
{
    const QModelIndex current = table->currentIndex();
    return current.isValid() ? current.row() : -1;
}

bool questionYes(QWidget* parent, const QString& title, const QString& text)
{
    return QHuxUtils::showMessage(
               QMessageBox::Question, parent, title, text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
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
    connect(m_users, &QTableView::customContextMenuRequested, this, &QUserManagerView::showUsersContextMenu);
    connect(m_users, &QTableView::doubleClicked, this, &QUserManagerView::editUser);
    connect(m_groups, &QTableView::customContextMenuRequested, this, &QUserManagerView::showGroupsContextMenu);
    connect(m_groups, &QTableView::doubleClicked, this, &QUserManagerView::editGroup);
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
    m_userRows = new QUserListModel(this);
    m_users = makeTable(usersTab, "userWidget", m_userRows);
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
    m_groupRows = new QUserGroupListModel(this);
    m_groups = makeTable(groupsTab, "groupsWidget", m_groupRows);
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
    m_groupNames.clear();
    for (const QUserGroupListItem& group : groups)
        m_groupNames.insert(group.id, group.name);
    // The model arrives sorted as the table is; the filter as it stands applies to the new rows, the
    // table's enabled state is the timer's.
    m_groupRows->setGroups(groups, icon("user_group"));
    m_groups->setColumnHidden(QUserGroupListModel::DomainAuth, !m_groupRows->anyDomainAuth());
    applyGroupFilter();
    fitColumns(m_groups);
}

void QUserManagerView::setUsers(const QList<QUserListItem>& users)
{
    m_userRows->setUsers(users, m_groupNames, icon("user"));
    applyUserFilter();
    fitColumns(m_users);
}

bool QUserManagerView::userRowMatches(int row) const
{
    if (row < 0 || row >= m_userRows->rowCount())
        return false;
    return QUserViewLogic::rowMatches(m_userFilter->text(), m_userRows->text(row, QUserListModel::Login),
        m_userRows->text(row, QUserListModel::Description));
}

bool QUserManagerView::groupRowMatches(int row) const
{
    if (row < 0 || row >= m_groupRows->rowCount())
        return false;
    return QUserViewLogic::rowMatches(m_groupFilter->text(), m_groupRows->text(row, QUserGroupListModel::Name),
        m_groupRows->text(row, QUserGroupListModel::Description));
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
    QVector<bool> hidden(m_userRows->rowCount());
    for (int row = 0; row < hidden.size(); ++row)
        hidden[row] = !userRowMatches(row);
    applyHiddenRows(m_users, hidden);
}

void QUserManagerView::applyGroupFilter()
{
    m_groupFilterApplied = m_groupFilter->text();
    QVector<bool> hidden(m_groupRows->rowCount());
    for (int row = 0; row < hidden.size(); ++row)
        hidden[row] = !groupRowMatches(row);
    applyHiddenRows(m_groups, hidden);
}

qint64 QUserManagerView::nextGroupId() const { return QUserViewLogic::nextGroupId(m_groupNames.keys()); }

QSet<QString> QUserManagerView::groupNames() const
{
    QSet<QString> names;
    for (int row = 0; row < m_groupRows->rowCount(); ++row)
        names.insert(m_groupRows->group(row).name);
    return names;
}

QSet<QString> QUserManagerView::userNames() const
{
    QSet<QString> names;
    for (int row = 0; row < m_userRows->rowCount(); ++row)
        names.insert(m_userRows->user(row).login);
    return names;
}

void QUserManagerView::addGroup()
{
    QSetUserGroupDialog dialog(m_app, m_proxy, nextGroupId(), groupNames(), m_device, false, this);
    QModalLoops::execDialog(&dialog);
    refreshGroups();
}

void QUserManagerView::editGroup()
{
    const int row = currentRow(m_groups);
    if (row < 0)
        return;
    QSetUserGroupDialog dialog(m_app, m_proxy, m_groupRows->group(row).id, groupNames(), m_device, true, this);
    QModalLoops::execDialog(&dialog);
    refreshGroups();
}

void QUserManagerView::delGroup()
{
    const int row = currentRow(m_groups);
    if (row < 0 || !m_proxy)
        return;
    IfUserDelGroup* cmd = nullptr;
    if (!m_io || !m_io->create(&cmd) || !cmd)
        return;
    const QUserGroupListItem group = m_groupRows->group(row); // a copy: the question runs the event loop
    cmd->req().id = group.id;
    const bool yes = questionYes(this, tr("Remove group"),
        tr("This will remove group `%1` and ALL USERS which belong to this group. Are you sure ?").arg(group.name));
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
        QHuxUtils::showMessage(
            QMessageBox::Information, this, tr("Add user"), tr("You have to add a user group first !"));
        return;
    }
    QSetUserDialog dialog(m_proxy, m_io, m_app ? m_app->log() : nullptr, QString(), userNames(), m_groupNames, this);
    QModalLoops::execDialog(&dialog);
    refreshUsers();
}

void QUserManagerView::editUser()
{
    const int row = currentRow(m_users);
    if (row < 0)
        return;
    QSetUserDialog dialog(m_proxy, m_io, m_app ? m_app->log() : nullptr, m_userRows->user(row).login, userNames(),
        m_groupNames, this);
    QModalLoops::execDialog(&dialog);
    refreshUsers();
}

void QUserManagerView::delUser()
{
    const int row = currentRow(m_users);
    if (row < 0 || !m_proxy)
        return;
    IfUserDelUser* cmd = nullptr;
    if (!m_io || !m_io->create(&cmd) || !cmd)
        return;
    const QString login = m_userRows->user(row).login;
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
    if (m_groups->indexAt(pos).isValid()) {
        menu.addAction(tr("Edit Group"), this, &QUserManagerView::editGroup);
        menu.addAction(tr("Remove Group"), this, &QUserManagerView::delGroup);
        menu.addSeparator();
    }
    menu.addAction(tr("New Group"), this, &QUserManagerView::addGroup);
    QModalLoops::execMenu(&menu, m_groups->viewport()->mapToGlobal(pos));
}

void QUserManagerView::showUsersContextMenu(const QPoint& pos)
{
    QMenu menu(this);
    if (m_users->indexAt(pos).isValid()) {
        menu.addAction(tr("Edit User"), this, &QUserManagerView::editUser);
        menu.addAction(tr("Remove User"), this, &QUserManagerView::delUser);
        menu.addSeparator();
    }
    menu.addAction(tr("New User"), this, &QUserManagerView::addUser);
    QModalLoops::execMenu(&menu, m_users->viewport()->mapToGlobal(pos));
}
