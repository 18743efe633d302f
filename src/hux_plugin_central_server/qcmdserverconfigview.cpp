#include "qcmdserverconfigview.h"
#include "qobjectviewpoll.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "qblockuserdialog.h"

#include "dialogs/qcmddialog.h"
#include "general/qcmdservermessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "widgets/qformwidgets.h"

#include <QtCore/QDateTime>
#include <QtGui/QIntValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

int execDialog(QBlockUserDialog* dialog) { return QModalLoops::execDialog(dialog); }

QCmdServerConfigView::DialogRunner& dialogRunner()
{
    static QCmdServerConfigView::DialogRunner runner = &execDialog;
    return runner;
}

// The end time of a blockade row, kept beside its shown text.
constexpr int EndTimeRole = Qt::UserRole + 1;

QLabel* headerLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    label->setAutoFillBackground(true);
    label->setMargin(10);
    return label;
}

QTableWidget* table(const QStringList& columns, const char* name, QWidget* parent)
{
    auto* t = new QTableWidget(0, columns.size(), parent);
    t->setObjectName(QLatin1String(name));
    t->setHorizontalHeaderLabels(columns);
    QFont font = t->font();
    font.setPointSize(8);
    t->setFont(font);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setShowGrid(false);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
}

QTableWidgetItem* cell(const QVariant& value)
{
    auto* item = new QTableWidgetItem;
    item->setData(Qt::DisplayRole, value);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

// A time the blockade dialog can show and give back: whole minutes.
qint64 toMinute(qint64 ms) { return ms - ms % 60000; }

} // namespace

QCmdServerConfigView::QCmdServerConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_name(name)
{
    buildForm();
    // The page keeps no view state.
    delete localSettings;
    delete globalSettings;
    m_vurServer = name.contains(QLatin1String("object.network.server"));
    if (name.startsWith(QLatin1String("CmdServerConfigViewWizard")) || !m_vurServer) {
        m_tabWidget->hide();
        m_userHeader->hide();
    }
    if (!m_vurServer) {
        m_proxyEdit->hide();
        m_proxyLabel->hide();
        m_descLabel->setText(
            tr("<b>Network server</b> configuration. This server is required only for <B>Video "
               "wall</b> integration when this application acts as a video wall monitor. This "
               "option is available only when connected to <b>Vantor</b>."));
    }
    bindProxy();
}

QCmdServerConfigView::~QCmdServerConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

void QCmdServerConfigView::setDialogRunner(DialogRunner runner)
{
    dialogRunner() = runner ? std::move(runner) : DialogRunner(&execDialog);
}

void QCmdServerConfigView::buildForm()
{
    setWindowTitle(tr("Form"));
    auto* layout = new QVBoxLayout(this);
    m_networkHeader = headerLabel(tr("Network settings"), "configLabel_2", this);
    layout->addWidget(m_networkHeader);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    m_enabledCheckBox = new QCheckBox(tr("Enabled"), this);
    m_enabledCheckBox->setObjectName(QStringLiteral("enabledCheckBox"));
    m_enabledCheckBox->setChecked(true);
    grid->addWidget(m_enabledCheckBox, 0, 0, 1, 2);
    grid->addWidget(new QLabel(tr("Port:"), this), 1, 0);
    m_portEdit = new QLineEdit(this);
    m_portEdit->setObjectName(QStringLiteral("portEdit"));
    m_portEdit->setValidator(new QIntValidator(1, 65534, m_portEdit));
    grid->addWidget(m_portEdit, 1, 1);
    m_proxyLabel = new QLabel(tr("Proxy port:"), this);
    m_proxyLabel->setObjectName(QStringLiteral("proxyLabel"));
    grid->addWidget(m_proxyLabel, 2, 0);
    m_proxyEdit = new QLineEdit(this);
    m_proxyEdit->setObjectName(QStringLiteral("proxyEdit"));
    m_proxyEdit->setEnabled(false);
    m_proxyEdit->setReadOnly(true);
    grid->addWidget(m_proxyEdit, 2, 1);
    grid->addWidget(new QLabel(tr("Bind to interface:"), this), 3, 0);
    m_interfaceEdit = new QLineEdit(this);
    m_interfaceEdit->setObjectName(QStringLiteral("interfaceEdit"));
    m_interfaceEdit->setMinimumWidth(250);
    grid->addWidget(m_interfaceEdit, 3, 1);
    m_applyButton = new QPushButton(tr("Apply changes"), this);
    m_applyButton->setObjectName(QStringLiteral("applyButton"));
    grid->addWidget(m_applyButton, 4, 1, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);

    m_userHeader = headerLabel(tr("User management"), "configLabel_3", this);
    layout->addWidget(m_userHeader);
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    auto* loggedTab = new QWidget(m_tabWidget);
    auto* loggedLayout = new QVBoxLayout(loggedTab);
    m_loggedTable
        = table({ tr("Login"), tr("Address"), tr("Port"), tr("Login time") }, "loggedTableWidget", loggedTab);
    loggedLayout->addWidget(m_loggedTable);
    m_blockUserButton = new QPushButton(tr("Disconnect user"), loggedTab);
    m_blockUserButton->setObjectName(QStringLiteral("blockUserButton"));
    loggedLayout->addWidget(m_blockUserButton, 0, Qt::AlignLeft);
    m_tabWidget->addTab(loggedTab, tr("Logged users"));
    auto* blockedTab = new QWidget(m_tabWidget);
    auto* blockedLayout = new QVBoxLayout(blockedTab);
    m_blockedTable
        = table({ tr("Login"), tr("Address"), tr("Blocked until") }, "blockedTableWidget", blockedTab);
    blockedLayout->addWidget(m_blockedTable);
    auto* buttons = new QHBoxLayout;
    m_addBlockadeButton = new QPushButton(tr("Add blockade"), blockedTab);
    m_addBlockadeButton->setObjectName(QStringLiteral("addBlockadeButton"));
    m_editBlockadeButton = new QPushButton(tr("Edit blockade"), blockedTab);
    m_editBlockadeButton->setObjectName(QStringLiteral("editBlockadeButton"));
    m_removeBlockadeButton = new QPushButton(tr("Remove blockade"), blockedTab);
    m_removeBlockadeButton->setObjectName(QStringLiteral("removeBlockadeButton"));
    buttons->addWidget(m_addBlockadeButton);
    buttons->addWidget(m_editBlockadeButton);
    buttons->addWidget(m_removeBlockadeButton);
    buttons->addStretch();
    blockedLayout->addLayout(buttons);
    m_tabWidget->addTab(blockedTab, tr("Blocked users"));
    m_tabWidget->setCurrentIndex(0);
    layout->addWidget(m_tabWidget, 1);

    m_descLabel
        = new QLabel(tr("<b>Network server</b> configuration. This server is used by <b>Hux</b> clients to "
                        "connect to this application."),
            this);
    m_descLabel->setObjectName(QStringLiteral("descLabel"));
    m_descLabel->setWordWrap(true);
    layout->addWidget(m_descLabel);
    layout->addStretch();

    connect(m_portEdit, &QLineEdit::textChanged, this, &QCmdServerConfigView::portChanged);
    connect(m_blockUserButton, &QPushButton::clicked, this, &QCmdServerConfigView::blockUser);
    connect(m_addBlockadeButton, &QPushButton::clicked, this, &QCmdServerConfigView::addBlockade);
    connect(m_removeBlockadeButton, &QPushButton::clicked, this, &QCmdServerConfigView::removeBlockade);
    connect(m_applyButton, &QPushButton::clicked, this, &QCmdServerConfigView::applyChanges);
    connect(m_editBlockadeButton, &QPushButton::clicked, this, &QCmdServerConfigView::editBlockade);
}

void QCmdServerConfigView::bindProxy()
{
    const QString proxyName = viewObjectName(m_name);
    if (!m_app || !m_app->core() || !m_app->core()->objects())
        return;
    if (!Q_VERIFY(m_app->core()->objects()->object(proxyName, &m_proxy)) || !m_proxy) {
        m_proxy = nullptr;
        return;
    }
    if (m_proxy->isConnected()) {
        refreshServerInfo();
        refreshLoggedUsers();
        refreshBlockedUsers();
    }
}

bool QCmdServerConfigView::connected() const { return m_proxy && m_proxy->isConnected(); }

bool QCmdServerConfigView::execute(IfCmd* cmd, const QString& errorText)
{
    m_proxy->send(cmd);
    return executeCmd(cmd, this, m_app->log(), errorText);
}

void QCmdServerConfigView::portChanged() { refreshProxyPort(); }

void QCmdServerConfigView::refreshProxyPort()
{
    m_proxyEdit->setText(QString::number(m_portEdit->text().toInt() + 1));
}

void QCmdServerConfigView::refreshServerInfo()
{
    IfNetGetCmdServerInfo* cmd = nullptr;
    if (!m_proxy || !m_app->core()->ioManager()->create(&cmd) || !cmd)
        return;
    if (execute(cmd, QStringLiteral("DEFAULT_MESSAGE"))) {
        const QNetServerInfo& info = cmd->res().info;
        m_portEdit->setText(QString::number(info.port));
        refreshProxyPort();
        m_interfaceEdit->setText(info.networkInterface);
        m_enabledCheckBox->setChecked(info.enabled);
    }
    cmd->release();
}

void QCmdServerConfigView::refreshLoggedUsers()
{
    m_loggedTable->setRowCount(0);
    IfNetGetLoggedUsers* cmd = nullptr;
    if (!m_proxy || !m_app->core()->ioManager()->create(&cmd) || !cmd)
        return;
    if (execute(cmd, tr("Unable to get list of logged users!"))) {
        const QList<QNetLoggedUser>& users = cmd->res().users;
        m_loggedTable->setUpdatesEnabled(false);
        m_loggedTable->setRowCount(users.size());
        for (int row = 0; row < users.size(); ++row) {
            const QNetLoggedUser& user = users.at(row);
            m_loggedTable->setItem(row, 0, cell(user.login));
            m_loggedTable->setItem(row, 1, cell(user.address));
            m_loggedTable->setItem(row, 2, cell(user.port));
            m_loggedTable->setItem(
                row, 3, cell(QDateTime::fromMSecsSinceEpoch(user.loginTime, Qt::LocalTime)));
        }
        m_loggedTable->setUpdatesEnabled(true);
        m_loggedTable->resizeColumnToContents(3);
    }
    cmd->release();
}

void QCmdServerConfigView::refreshBlockedUsers()
{
    m_blockedTable->setRowCount(0);
    IfNetGetBlockedUsers* cmd = nullptr;
    if (!m_proxy || !m_app->core()->ioManager()->create(&cmd) || !cmd)
        return;
    if (execute(cmd, tr("Unable to get list of blocked users!"))) {
        const QList<QNetBlockedUser>& users = cmd->res().users;
        m_blockedTable->setUpdatesEnabled(false);
        m_blockedTable->setRowCount(users.size());
        for (int row = 0; row < users.size(); ++row) {
            const QNetBlockedUser& user = users.at(row);
            m_blockedTable->setItem(row, 0, cell(user.login));
            m_blockedTable->setItem(row, 1, cell(user.address));
            // An end at or before 1970 is no time to show; the row keeps the value it was sent.
            QTableWidgetItem* until = cell(user.blockEndTime > 0
                    ? QVariant(QDateTime::fromMSecsSinceEpoch(user.blockEndTime, Qt::LocalTime))
                    : QVariant(QString()));
            until->setData(EndTimeRole, user.blockEndTime);
            m_blockedTable->setItem(row, 2, until);
        }
        m_blockedTable->setUpdatesEnabled(true);
        m_blockedTable->resizeColumnToContents(2);
    }
    cmd->release();
}

void QCmdServerConfigView::applyChanges()
{
    if (!connected())
        return;
    // Refused before the question, for a server that listens (a switched-off one keeps what it has).
    // The proxy listens on the next port: the server's own goes to 65534 at most.
    const QString why
        = m_enabledCheckBox->isChecked() ? takePort(m_portEdit, QString(), MaxPort - 1) : QString();
    if (!why.isEmpty()) {
        QHuxUtils::showMessage(
            QMessageBox::Warning, this, tr("Network server configuration"), why, QMessageBox::Ok);
        return;
    }
    const QString question = m_vurServer ? tr("Changing network server configuration will close all active "
                                              "connections INCLUDING your own. Do you "
                                              "want to proceed?")
                                         : tr("Changing network server configuration will close all active "
                                              "connections. Do you want to proceed?");
    if (QHuxUtils::showMessage(QMessageBox::Question, this, tr("Network server configuration"), question,
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    IfNetSetCmdServerInfo* cmd = nullptr;
    if (!m_app->core()->ioManager()->create(&cmd) || !cmd)
        return;
    cmd->req().info.enabled = m_enabledCheckBox->isChecked();
    cmd->req().info.port = m_portEdit->text().toInt();
    cmd->req().info.networkInterface = m_interfaceEdit->text();
    execute(cmd, tr("Unable to apply changes!"));
    cmd->release();
}

bool QCmdServerConfigView::sendBlock(
    const QString& login, const QString& address, qint64 endTime, bool remove, const QString& errorText)
{
    IfNetBlockUser* cmd = nullptr;
    if (!m_app->core()->ioManager()->create(&cmd) || !cmd)
        return false;
    cmd->req().user.login = login;
    cmd->req().user.address = address;
    cmd->req().user.blockEndTime = endTime;
    cmd->req().removeBlockade = remove;
    const bool ok = execute(cmd, errorText);
    cmd->release();
    return ok;
}

void QCmdServerConfigView::blockUser()
{
    const int row = m_loggedTable->currentRow();
    if (row < 0 || !connected())
        return;
    const QString login = m_loggedTable->item(row, 0)->text();
    const QString address = m_loggedTable->item(row, 1)->text();
    QBlockUserDialog dialog(this, login, address, 0);
    if (dialogRunner()(&dialog) != QDialog::Accepted)
        return;
    if (sendBlock(dialog.login(), dialog.address(), dialog.blockEndTime(), false,
            QStringLiteral("DEFAULT_MESSAGE"))) {
        refreshLoggedUsers();
        refreshBlockedUsers();
    }
}

void QCmdServerConfigView::addBlockade()
{
    if (!connected())
        return;
    QBlockUserDialog dialog(this, QString(), QString(), 0);
    if (dialogRunner()(&dialog) != QDialog::Accepted)
        return;
    if (dialog.login().isEmpty() && dialog.address().isEmpty())
        return;
    if (sendBlock(
            dialog.login(), dialog.address(), dialog.blockEndTime(), false, tr("Unable add blockade!"))) {
        refreshLoggedUsers();
        refreshBlockedUsers();
    }
}

void QCmdServerConfigView::editBlockade()
{
    const int row = m_blockedTable->currentRow();
    if (row < 0 || !connected())
        return;
    const QString login = m_blockedTable->item(row, 0)->text();
    const QString address = m_blockedTable->item(row, 1)->text();
    const qint64 endTime = m_blockedTable->item(row, 2)->data(EndTimeRole).toLongLong();
    QBlockUserDialog dialog(this, login, address, endTime);
    if (dialogRunner()(&dialog) != QDialog::Accepted)
        return;
    // The dialog shows whole minutes: an end time it gave back unchanged is no change.
    if (dialog.login() == login && dialog.address() == address
        && toMinute(dialog.blockEndTime()) == toMinute(endTime))
        return;
    if (!sendBlock(login, address, 0, true, tr("Unable to remove blockade !")))
        return;
    if (!sendBlock(
            dialog.login(), dialog.address(), dialog.blockEndTime(), false, tr("Unable to add blockade !"))) {
        // The old blockade goes back, so that a failed edit leaves nobody unblocked.
        if (!sendBlock(login, address, endTime, false, tr("Unable to restore the previous blockade !")))
            refreshBlockedUsers();
        else
            QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Edit blockade"),
                tr("The previous blockade has been restored."));
        return;
    }
    refreshLoggedUsers();
    refreshBlockedUsers();
}

void QCmdServerConfigView::removeBlockade()
{
    const int row = m_blockedTable->currentRow();
    if (row < 0 || !connected())
        return;
    const QString login = m_blockedTable->item(row, 0)->text();
    const QString address = m_blockedTable->item(row, 1)->text();
    if (sendBlock(login, address, 0, true, tr("Unable remove blockade!")))
        refreshBlockedUsers();
}
