#include "qdomainlistdialog.h"
#include "qhuxutils.h"

#include "quserviewlogic.h"

#include "dialogs/qcmddialog.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectproxy.h"
#include "users/qusermessages.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

const int FilterDelayMs = 500;

QPushButton* flatButton(QWidget* parent, const char* name, const char* icon, const QString& tip)
{
    auto* button = new QPushButton(QIcon(QLatin1String(icon)), QString(), parent);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    button->setToolTip(tip);
    return button;
}

} // namespace

QDomainListDialogBase::QDomainListDialogBase(
    const QSet<QString>& existing, IfObjectProxy* proxy, IfIoManager* io, AppLogInterface* log, QWidget* parent)
    : QDialog(parent)
    , m_proxy(proxy)
    , m_io(io)
    , m_log(log)
    , m_existing(existing)
{
    if (m_proxy)
        m_proxy->addRef();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_timer.setSingleShot(true);
    m_timer.setInterval(FilterDelayMs);
    m_descriptionFont.setItalic(true);
}

QDomainListDialogBase::~QDomainListDialogBase()
{
    if (m_proxy)
        m_proxy->release();
}

void QDomainListDialogBase::buildForm(const char* tableName, const QStringList& headers, bool reloadBelow)
{
    auto* column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(reloadBelow ? 0 : 6);
    m_filterButton = flatButton(this, "filterPushButton", ":/icons/find.png", reloadBelow ? QString() : tr("Apply filter"));
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("filterLineEdit"));
    row->addWidget(m_filterButton);
    row->addWidget(m_filter);
    column->addLayout(row);
    m_table = new QTreeWidget(this);
    m_table->setObjectName(QLatin1String(tableName));
    m_table->setAlternatingRowColors(true);
    m_table->setIndentation(0);
    m_table->setRootIsDecorated(false);
    m_table->setUniformRowHeights(true);
    m_table->setItemsExpandable(false);
    m_table->setExpandsOnDoubleClick(false);
    m_table->setSortingEnabled(true);
    m_table->header()->setSortIndicatorShown(true);
    m_table->header()->setMinimumSectionSize(10);
    m_table->setHeaderLabels(headers);
    column->addWidget(m_table);
    if (reloadBelow) {
        auto* bottom = new QHBoxLayout();
        bottom->setObjectName(QStringLiteral("horizontalLayout_2"));
        bottom->addStretch();
        m_reload = new QPushButton(QIcon(QStringLiteral(":/icons/browser_refresh.png")), tr("Reload"), this);
        m_reload->setObjectName(QStringLiteral("reloadPushButton"));
        bottom->addWidget(m_reload);
        column->addLayout(bottom);
    } else {
        m_reload = flatButton(this, "reloadPushButton", ":/icons/browser_refresh.png", tr("Reload user list"));
        row->addWidget(m_reload);
    }
    connect(m_filter, &QLineEdit::textChanged, this, &QDomainListDialogBase::filterChanged);
}

void QDomainListDialogBase::filterChanged()
{
    m_timer.start();
    m_table->clear();
    auto* searching = new QTreeWidgetItem(m_table);
    searching->setText(0, tr("Searching ..."));
    searching->setTextAlignment(0, Qt::AlignCenter);
    searching->setDisabled(true);
    searching->setFirstColumnSpanned(true);
}

void QDomainListDialogBase::beginFill()
{
    m_table->setSortingEnabled(false);
    m_table->clear();
}

void QDomainListDialogBase::addRow(const QString& key, const QString& sid, const QStringList& texts)
{
    auto* item = new QTreeWidgetItem(m_table);
    for (int i = 0; i < texts.size(); ++i)
        item->setText(i + 1, texts.at(i));
    item->setData(1, Qt::UserRole, sid);
    item->setFont(texts.size(), m_descriptionFont);
    if (m_existing.contains(key)) {
        item->setText(0, QStringLiteral(" "));
        item->setCheckState(0, Qt::Checked);
        item->setDisabled(true);
    }
}

void QDomainListDialogBase::endFill(const QString& notFoundText)
{
    m_table->setSortingEnabled(true);
    const int columns = m_table->columnCount();
    for (int c = 0; c + 1 < columns; ++c) {
        m_table->resizeColumnToContents(c);
        if (c >= 1)
            m_table->setColumnWidth(c, m_table->columnWidth(c) + 10);
    }
    const QString typed = m_filter->text().trimmed();
    if (m_table->topLevelItemCount() == 0 && !typed.isEmpty()) {
        auto* item = new QTreeWidgetItem(m_table);
        const QString text = notFoundText.arg(typed);
        item->setText(0, text);
        item->setText(1, typed);
        item->setTextAlignment(0, Qt::AlignCenter);
        item->setFirstColumnSpanned(true);
    }
}

QList<QDomainUserData>& QDomainUserListDialog::domainUsers()
{
    static QList<QDomainUserData> users;
    return users;
}

QDomainUserListDialog::QDomainUserListDialog(
    const QSet<QString>& existing, IfObjectProxy* proxy, IfIoManager* io, AppLogInterface* log, QWidget* parent)
    : QDomainListDialogBase(existing, proxy, io, log, parent)
{
    setObjectName(QStringLiteral("QDomainUserListDialog"));
    setWindowTitle(tr("Choose Active Directory user. To add a new user double click on the selected user on the list "
                      "below ..."));
    setWindowIcon(QIcon(QStringLiteral(":/icons/user.png")));
    resize(699, 647);
    buildForm("userTreeWidget", { QString(), tr("Login"), tr("Full name"), tr("Domain"), tr("Description") }, false);
    m_filter->setPlaceholderText(tr("Enter Active Directory user name ..."));
    connect(m_filterButton, &QPushButton::clicked, this, &QDomainUserListDialog::filterUsers);
    connect(m_reload, &QPushButton::clicked, this, &QDomainUserListDialog::reloadUsers);
    connect(&m_timer, &QTimer::timeout, this, &QDomainUserListDialog::filterUsers);
    connect(m_table, &QTreeWidget::itemDoubleClicked, this, &QDomainUserListDialog::userSelected);
    if (domainUsers().isEmpty())
        loadUsers(false);
    else
        filterUsers();
}

void QDomainUserListDialog::loadUsers(bool forceReload)
{
    IfUserGetDomainUserList* cmd = nullptr;
    if (m_proxy && m_io && m_io->create(&cmd) && cmd) {
        cmd->req().forceReload = forceReload;
        m_proxy->send(cmd);
        executeCmd(cmd, this, m_log);
        // A failed command leaves the response empty, and so the list.
        domainUsers() = cmd->res().userList;
        const QString message = cmd->res().resultMessage;
        cmd->release();
        if (!message.isEmpty())
            QHuxUtils::showMessage(QMessageBox::Warning, this, tr("ActiveDirectory user list"), message);
    }
    filterUsers();
}

void QDomainUserListDialog::reloadUsers() { loadUsers(true); }

void QDomainUserListDialog::filterUsers()
{
    m_timer.stop();
    beginFill();
    for (const QDomainUserData& user : domainUsers())
        if (QUserViewLogic::domainUserMatches(m_filter->text(), user))
            addRow(user.login, user.sid, { user.login, user.fullName, user.domain, user.description });
    endFill(tr("Can't find user `%1`. Double click on this item to add this account manually ..."));
}

void QDomainUserListDialog::userSelected(QTreeWidgetItem* item)
{
    if (!item || item->isDisabled())
        return;
    m_selected.login = item->text(1);
    m_selected.domain = item->text(3);
    m_selected.sid = item->data(1, Qt::UserRole).toString();
    m_selected.fullName = item->text(2);
    m_selected.description = item->text(4);
    if (!m_selected.login.isEmpty() && m_selected.sid.isEmpty()) {
        const QString login = m_selected.login;
        m_selected = QDomainUserData();
        IfUserGetDomainUser* cmd = nullptr;
        if (m_proxy && m_io && m_io->create(&cmd) && cmd) {
            cmd->req().name = login;
            m_proxy->send(cmd);
            if (executeCmd(cmd, this, m_log,
                    tr("Can't find Active Directory user `%1`. Make sure that this user exists!").arg(login)))
                m_selected = cmd->res().user;
            cmd->release();
        }
    }
    if (!m_selected.login.isEmpty() && !m_selected.sid.isEmpty())
        accept();
}

QList<QDomainGroupData>& QDomainGroupListDialog::domainGroups()
{
    static QList<QDomainGroupData> groups;
    return groups;
}

QDomainGroupListDialog::QDomainGroupListDialog(
    const QSet<QString>& existing, IfObjectProxy* proxy, IfIoManager* io, AppLogInterface* log, QWidget* parent)
    : QDomainListDialogBase(existing, proxy, io, log, parent)
{
    setObjectName(QStringLiteral("QDomainGroupListDialog"));
    setWindowTitle(tr("Double click on selected group ..."));
    resize(787, 692);
    buildForm("groupTreeWidget", { QString(), tr("Name"), tr("Domain"), tr("Description") }, true);
    m_filter->setPlaceholderText(tr("Filter ..."));
    connect(m_filterButton, &QPushButton::clicked, this, &QDomainGroupListDialog::filterGroups);
    connect(m_reload, &QPushButton::clicked, this, &QDomainGroupListDialog::reloadGroups);
    connect(&m_timer, &QTimer::timeout, this, &QDomainGroupListDialog::filterGroups);
    connect(m_table, &QTreeWidget::itemDoubleClicked, this, &QDomainGroupListDialog::groupSelected);
    if (domainGroups().isEmpty())
        loadGroups(false);
    else
        filterGroups();
}

void QDomainGroupListDialog::loadGroups(bool forceReload)
{
    IfUserGetDomainGroupList* cmd = nullptr;
    if (m_proxy && m_io && m_io->create(&cmd) && cmd) {
        cmd->req().forceReload = forceReload;
        m_proxy->send(cmd);
        executeCmd(cmd, this, m_log);
        domainGroups() = cmd->res().groupList;
        const QString message = cmd->res().resultMessage;
        cmd->release();
        if (!message.isEmpty())
            QHuxUtils::showMessage(QMessageBox::Warning, this, tr("ActiveDirectory group list"), message);
    }
    filterGroups();
}

void QDomainGroupListDialog::reloadGroups() { loadGroups(true); }

void QDomainGroupListDialog::filterGroups()
{
    m_timer.stop();
    beginFill();
    for (const QDomainGroupData& group : domainGroups())
        if (QUserViewLogic::domainGroupMatches(m_filter->text(), group))
            addRow(group.name, group.sid, { group.name, group.domain, group.description });
    endFill(tr("Can't find group `%1`. Double click on this item to add this group manually ..."));
}

void QDomainGroupListDialog::groupSelected(QTreeWidgetItem* item)
{
    if (!item || item->isDisabled())
        return;
    m_selected.name = item->text(1);
    m_selected.sid = item->data(1, Qt::UserRole).toString();
    m_selected.domain = item->text(2);
    m_selected.description = item->text(3);
    if (!m_selected.name.isEmpty() && m_selected.sid.isEmpty()) {
        const QString name = m_selected.name;
        m_selected = QDomainGroupData();
        IfUserGetDomainGroup* cmd = nullptr;
        if (m_proxy && m_io && m_io->create(&cmd) && cmd) {
            cmd->req().name = name;
            m_proxy->send(cmd);
            if (executeCmd(cmd, this, m_log,
                    tr("Can't find Active Directory group `%1`. Make sure that this user exists!").arg(name)))
                m_selected = cmd->res().group;
            cmd->release();
        }
    }
    if (!m_selected.name.isEmpty() && !m_selected.sid.isEmpty())
        accept();
}
