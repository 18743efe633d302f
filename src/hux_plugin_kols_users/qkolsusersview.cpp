#include "qkolsusersview.h"

#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "dialogs/qmodalloops.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "kolsusers/qkolsusersmessages.h"
#include "qassert.h"
#include "dialogs/qviewhooks.h"
#include "qhuxutils.h"
#include "widgets/qtimetablewidget.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QPointer>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBox>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

using namespace QKolsUsersEdit;

namespace {

QKolsUsersView::Prompt& promptHook()
{
    static QKolsUsersView::Prompt prompt;
    return prompt;
}

const char* const rightNames[SpecialRights] = {
    QT_TRANSLATE_NOOP("QKolsUsersView", "Adjusting picture settings"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Changing camera settings"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Changing sound settings"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Changing input settings"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Changing output settings"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Changing network settings"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Changing scheduler settings"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Changing memory settings"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Changing dome settings"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Changing general program settings"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Changing capture card settings"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Browsing reports"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "System configuration tools"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Saving photos on disk"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Deleting photos"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Printing photos"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Archive backups"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Adding and deleting archive bookmarks"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Exporting avi sequences"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Minimize program"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Browsing system logs"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Full dome access with changing presets"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Program shutdown and restart"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Enable or disable video recording"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Manual recording"),
    QT_TRANSLATE_NOOP("QKolsUsersView", "Microphone"),
};

QIcon iconOf(HuxInterface* app, const QString& name)
{
    IconManagerInterface* icons = app ? app->icons() : nullptr;
    return icons ? icons->icon(name) : QIcon();
}

qint32 checkedMask(const QListWidget* list)
{
    quint32 m = 0;
    for (int i = 0; i < list->count() && i < 32; ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            m |= 1u << i;
    return qint32(m);
}

QSpinBox* spinBox(QWidget* parent, const char* name, int max, const QString& suffix)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, max);
    box->setSuffix(suffix);
    return box;
}

} // namespace

void QKolsUsersView::setPrompt(Prompt prompt) { promptHook() = std::move(prompt); }

QKolsUsersView::QKolsUsersView(HuxInterface* app, const QString& viewName,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    m_tabs->setEnabled(false);
    m_passwordsError->hide();
    delete localSettings;
    delete globalSettings;
    if (parent) {
        parent->setProperty("applyButton", true);
        connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
    }
    m_objectName = viewName.section(QLatin1Char('.'), 1, -1);
    IfApp* core = app ? app->core() : nullptr;
    IfObjectProxy* proxy = nullptr;
    if (core && core->objects() && !m_objectName.isEmpty() && core->objects()->object(m_objectName, &proxy)
        && proxy) {
        m_proxy = proxy;
        loadUsers();
        connectForm();
    }
    updateControls();
}

QKolsUsersView::~QKolsUsersView()
{
    if (m_proxy)
        m_proxy->release();
}

void QKolsUsersView::buildForm()
{
    setWindowTitle(tr("User account settings"));
    resize(1222, 801);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_usersWidget = new QTreeWidget(left);
    m_usersWidget->setObjectName(QStringLiteral("usersWidget"));
    m_usersWidget->setColumnCount(1);
    m_usersWidget->setHeaderLabels({ tr("User") });
    m_usersWidget->setIndentation(5);
    leftLayout->addWidget(m_usersWidget);
    auto* userButtons = new QHBoxLayout();
    m_addUser = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add user"), left);
    m_addUser->setObjectName(QStringLiteral("addUserButton"));
    m_delUser = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Remove user"), left);
    m_delUser->setObjectName(QStringLiteral("delUserButton"));
    m_addUser->setEnabled(false);
    m_delUser->setEnabled(false);
    userButtons->addWidget(m_addUser);
    userButtons->addWidget(m_delUser);
    leftLayout->addLayout(userButtons);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(left, 1);
    layout->addWidget(m_tabs, 3);

    // Login/password
    auto* loginTab = new QWidget();
    loginTab->setObjectName(QStringLiteral("loginTab"));
    auto* loginForm = new QFormLayout(loginTab);
    m_login = new QLineEdit(loginTab);
    m_login->setObjectName(QStringLiteral("loginLineEdit"));
    m_password = new QLineEdit(loginTab);
    m_password->setObjectName(QStringLiteral("passwordLineEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_repeat = new QLineEdit(loginTab);
    m_repeat->setObjectName(QStringLiteral("repeatPasswordLineEdit"));
    m_repeat->setEchoMode(QLineEdit::Password);
    m_passwordsError = new QLabel(
        QStringLiteral("<b><font color=\"#aa0000\">%1</font></b>").arg(tr("Different passwords!")), loginTab);
    m_passwordsError->setObjectName(QStringLiteral("passwordsErrorLabel"));
    m_passwordsError->setTextFormat(Qt::RichText);
    m_autoLogin = new QCheckBox(tr("Automatic login"), loginTab);
    m_autoLogin->setObjectName(QStringLiteral("autoLoginCheckBox"));
    m_adminButton = new QRadioButton(tr("Administrator"), loginTab);
    m_adminButton->setObjectName(QStringLiteral("adminRadioButton"));
    m_userButton = new QRadioButton(tr("Regular user"), loginTab);
    m_userButton->setObjectName(QStringLiteral("userRadioButton"));
    m_userType = new QButtonGroup(this);
    m_userType->setObjectName(QStringLiteral("userTypeButtonGroup"));
    m_userType->setExclusive(true);
    m_userType->addButton(m_userButton);
    m_userType->addButton(m_adminButton);
    m_userButton->setChecked(true);
    loginForm->addRow(tr("Login:"), m_login);
    loginForm->addRow(tr("Password:"), m_password);
    loginForm->addRow(tr("Repeat password:"), m_repeat);
    loginForm->addRow(QString(), m_passwordsError);
    loginForm->addRow(QString(), m_autoLogin);
    loginForm->addRow(QString(), m_adminButton);
    loginForm->addRow(QString(), m_userButton);
    m_tabs->addTab(loginTab, tr("Login/password"));

    // Access rights
    auto* rightsTab = new QWidget();
    rightsTab->setObjectName(QStringLiteral("rightsTab"));
    auto* rightsLayout = new QVBoxLayout(rightsTab);
    m_toolBox = new QToolBox(rightsTab);
    m_toolBox->setObjectName(QStringLiteral("toolBox"));
    m_toolBox->layout()->setSpacing(3);
    const char* const listNames[] = { "liveCamerasWidget", "liveSoundsWidget", "archCamerasWidget",
        "archSoundsWidget", "inputsWidget", "outputsWidget", "domeWidget" };
    const QString pageTexts[] = { tr("Live video"), tr("Live sound"), tr("Archive video"),
        tr("Archive sound"), tr("Visible inputs"), tr("Visible outputs"), tr("Dome control") };
    for (int l = 0; l < ChannelListCount; ++l) {
        auto* list = new QListWidget(m_toolBox);
        list->setObjectName(QString::fromLatin1(listNames[l]));
        list->setFrameShape(QFrame::NoFrame);
        list->setAlternatingRowColors(true);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        m_channels[size_t(l)] = list;
        m_toolBox->addItem(list, QIcon(QStringLiteral(":/icons/addressbar_show.png")), pageTexts[l]);
    }
    m_toolBox->setCurrentIndex(0);
    rightsLayout->addWidget(m_toolBox);
    m_tabs->addTab(rightsTab, tr("Access rights"));

    // Network
    auto* networkTab = new QWidget();
    networkTab->setObjectName(QStringLiteral("networkTab"));
    auto* network = new QGridLayout(networkTab);
    m_ipCheck = new QCheckBox(tr("Check IP address"), networkTab);
    m_ipCheck->setObjectName(QStringLiteral("checkIpAddressBox"));
    m_ipAddresses = new QTreeWidget(networkTab);
    m_ipAddresses->setObjectName(QStringLiteral("ipAddressesWidget"));
    m_ipAddresses->setColumnCount(1);
    m_ipAddresses->setHeaderLabels({ tr("IP address") });
    m_ipAddresses->setRootIsDecorated(false);
    m_addAddress = new QPushButton(tr("Add"), networkTab);
    m_addAddress->setObjectName(QStringLiteral("addAddressButton"));
    m_editAddress = new QPushButton(tr("Edit"), networkTab);
    m_editAddress->setObjectName(QStringLiteral("editAddressButton"));
    m_delAddress = new QPushButton(tr("Delete"), networkTab);
    m_delAddress->setObjectName(QStringLiteral("delAddressButton"));
    m_connectionLimited = new QCheckBox(tr("Connection time limit"), networkTab);
    m_connectionLimited->setObjectName(QStringLiteral("connectionTimeLimitBox"));
    m_connectionLimit = spinBox(networkTab, "connectionTimeSpinBox", LimitMax, tr(" sec"));
    m_archiveLimited = new QCheckBox(tr("Limit archive browsing"), networkTab);
    m_archiveLimited->setObjectName(QStringLiteral("archBrowsingCheckBox"));
    m_archiveLimit = spinBox(networkTab, "archBrowsingSpinBox", LimitMax, tr(" min"));
    network->addWidget(m_ipCheck, 0, 0, 1, 2);
    network->addWidget(m_ipAddresses, 1, 0, 4, 1);
    network->addWidget(m_addAddress, 1, 1);
    network->addWidget(m_editAddress, 2, 1);
    network->addWidget(m_delAddress, 3, 1);
    network->addWidget(m_connectionLimited, 5, 0);
    network->addWidget(m_connectionLimit, 5, 1);
    network->addWidget(m_archiveLimited, 6, 0);
    network->addWidget(m_archiveLimit, 6, 1);
    m_tabs->addTab(networkTab, tr("Network"));

    // Time restrictions
    auto* timeTab = new QWidget();
    timeTab->setObjectName(QStringLiteral("timeRestrictionsTab"));
    auto* timeLayout = new QVBoxLayout(timeTab);
    m_week = new QTimeTableWidget(timeTab);
    m_week->setObjectName(QStringLiteral("timeTableWidget"));
    timeLayout->addWidget(m_week, 1);
    auto* infoRow = new QHBoxLayout();
    auto* infoIcon = new QLabel(timeTab);
    infoIcon->setPixmap(QPixmap(QStringLiteral(":/icons/info.png")));
    auto* info = new QLabel(tr("Press Ctrl + left mouse button to deselect area"), timeTab);
    info->setObjectName(QStringLiteral("timeTableInfoLabel"));
    infoRow->addWidget(infoIcon);
    infoRow->addWidget(info, 1);
    timeLayout->addLayout(infoRow);
    m_tabs->addTab(timeTab, tr("Time restrictions"));

    // Special rights
    auto* specialTab = new QWidget();
    specialTab->setObjectName(QStringLiteral("specialRightsTab"));
    auto* specialLayout = new QVBoxLayout(specialTab);
    m_rights = new QListWidget(specialTab);
    m_rights->setObjectName(QStringLiteral("specialRightsWidget"));
    m_rights->setContextMenuPolicy(Qt::CustomContextMenu);
    for (const char* name : rightNames) {
        auto* item = new QListWidgetItem(tr(name), m_rights);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    m_rightsLabel = new QLabel(tr("Administrator has all available rights"), specialTab);
    m_rightsLabel->setObjectName(QStringLiteral("specialRightsLabel"));
    m_rightsLabel->setAlignment(Qt::AlignCenter);
    specialLayout->addWidget(m_rights);
    specialLayout->addWidget(m_rightsLabel);
    m_tabs->addTab(specialTab, tr("Special rights"));

    // Checking presence
    auto* presenceTab = new QWidget();
    presenceTab->setObjectName(QStringLiteral("presenceTab"));
    auto* presence = new QFormLayout(presenceTab);
    m_presence = new QCheckBox(tr("Enabled"), presenceTab);
    m_presence->setObjectName(QStringLiteral("checkingPresenceBox"));
    m_checkEvery = spinBox(presenceTab, "checkEverySpinBox", PresenceMinutesMax, tr(" min"));
    m_randomness = spinBox(presenceTab, "randomnessSpinBox", PresenceMinutesMax, tr(" min"));
    m_alertAfter = spinBox(presenceTab, "alertAfterSpinBox", PresenceSecondsMax, tr(" sec"));
    m_logout = new QCheckBox(tr("Log out when user not present"), presenceTab);
    m_logout->setObjectName(QStringLiteral("logOutCheckBox"));
    presence->addRow(QString(), m_presence);
    presence->addRow(tr("Check every"), m_checkEvery);
    presence->addRow(tr("Randomness [+/-]"), m_randomness);
    presence->addRow(tr("Alert after"), m_alertAfter);
    presence->addRow(QString(), m_logout);
    m_tabs->addTab(presenceTab, tr("Checking presence"));
    m_tabs->setCurrentIndex(0);

    // The enabling rules hold from the start, with or without an object.
    connect(m_connectionLimited, &QCheckBox::toggled, this, &QKolsUsersView::updateControls);
    connect(m_archiveLimited, &QCheckBox::toggled, this, &QKolsUsersView::updateControls);
    connect(m_presence, &QCheckBox::toggled, this, &QKolsUsersView::updateControls);
    connect(m_adminButton, &QRadioButton::toggled, this, &QKolsUsersView::updateControls);
}

void QKolsUsersView::connectForm()
{
    connect(m_usersWidget, &QTreeWidget::currentItemChanged, this, &QKolsUsersView::onCurrentUserChanged);
    connect(m_password, &QLineEdit::editingFinished, this, &QKolsUsersView::passwordEditingFinished);
    connect(m_repeat, &QLineEdit::editingFinished, this, &QKolsUsersView::passwordEditingFinished);
    connect(m_addUser, &QPushButton::clicked, this, &QKolsUsersView::addUser);
    connect(m_delUser, &QPushButton::clicked, this, &QKolsUsersView::removeUser);
    connect(m_addAddress, &QPushButton::clicked, this, &QKolsUsersView::addIpAddress);
    connect(m_editAddress, &QPushButton::clicked, this, &QKolsUsersView::editIpAddress);
    connect(m_delAddress, &QPushButton::clicked, this, &QKolsUsersView::removeIpAddress);
    for (QListWidget* list : m_channels)
        connect(
            list, &QListWidget::customContextMenuRequested, this, &QKolsUsersView::onListWidgetMenuRequested);
    connect(
        m_rights, &QListWidget::customContextMenuRequested, this, &QKolsUsersView::onListWidgetMenuRequested);
}

void QKolsUsersView::updateControls()
{
    m_connectionLimit->setEnabled(m_connectionLimited->isChecked());
    m_archiveLimit->setEnabled(m_archiveLimited->isChecked());
    const bool presence = m_presence->isChecked();
    m_checkEvery->setEnabled(presence);
    m_randomness->setEnabled(presence);
    m_alertAfter->setEnabled(presence);
    m_logout->setEnabled(presence);
    const bool admin = m_adminButton->isChecked();
    m_rights->setVisible(!admin);
    m_rightsLabel->setVisible(admin);
}

void QKolsUsersView::loadUsers()
{
    Q_ASSERTL(m_proxy && m_proxy->isConnected());
    m_users.clear();
    m_wholeList = false;
    IfKolsGetUsers* cmd = nullptr;
    bool ok = false;
    IfIoManager* io = m_app->core()->ioManager();
    if (io && io->create(&cmd) && cmd) {
        m_proxy->send(cmd);
        ok = executeCmd(cmd, this, m_app->log());
        if (ok) {
            m_users = cmd->res().users;
            m_wholeList = !cmd->res().cut;
        }
        cmd->release();
    }
    m_tabs->setEnabled(ok);
    m_addUser->setEnabled(ok);
    m_delUser->setEnabled(ok);
    refreshUserList();
}

void QKolsUsersView::refreshUserList()
{
    const bool blocked = m_usersWidget->blockSignals(true);
    m_usersWidget->clear();
    for (const QKolsUser& u : m_users) {
        auto* item = new QTreeWidgetItem(m_usersWidget);
        item->setIcon(0, iconOf(m_app, QStringLiteral("user")));
        item->setText(0, u.login);
    }
    if (m_users.isEmpty()) {
        QKolsUser cleared;
        cleared.clear();
        showUser(cleared);
    } else {
        m_usersWidget->setCurrentItem(m_usersWidget->topLevelItem(0));
        showUser(m_users.first());
    }
    m_usersWidget->blockSignals(blocked);
}

void QKolsUsersView::onCurrentUserChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (previous)
        saveUser(m_usersWidget->indexOfTopLevelItem(previous));
    if (current) {
        const int row = m_usersWidget->indexOfTopLevelItem(current);
        if (row >= 0 && row < m_users.size())
            showUser(m_users.at(row));
    }
}

void QKolsUsersView::saveUser(int userIndex)
{
    if (!Q_ASSERTL(0 <= userIndex && userIndex < m_users.size()))
        return;
    const Form now = readForm();
    Q_ASSERTL(now.week.size() == 21 * 32);
    m_users[userIndex] = merge(m_users.at(userIndex), m_shown, now);
}

void QKolsUsersView::showUser(const QKolsUser& user)
{
    const Form f = QKolsUsersEdit::show(user);
    m_login->setText(f.login);
    m_autoLogin->setChecked(f.autoLog);
    m_adminButton->setChecked(f.admin);
    m_userButton->setChecked(!f.admin);
    m_password->setText(f.password);
    m_repeat->setText(f.repeatPassword);
    m_passwordsError->hide();
    for (int l = 0; l < ChannelListCount; ++l)
        fillChannelList(m_channels[size_t(l)], tr(channelPrefix(l)), QString::fromLatin1(channelKind(l)),
            f.masks[size_t(l)]);
    m_ipCheck->setChecked(f.ipCheck);
    m_connectionLimited->setChecked(f.connectionLimited);
    m_connectionLimit->setValue(f.connectionLimit);
    m_archiveLimited->setChecked(f.archiveLimited);
    m_archiveLimit->setValue(f.archiveLimit);
    m_ipAddresses->clear();
    for (const QString& address : f.ipAddresses)
        new QTreeWidgetItem(m_ipAddresses, QStringList { address });
    for (int i = 0; i < m_rights->count(); ++i)
        m_rights->item(i)->setCheckState(
            (quint32(user.specialRightsMask) >> i) & 1u ? Qt::Checked : Qt::Unchecked);
    m_week->setTimeTable(f.week);
    m_presence->setChecked(f.presence);
    m_checkEvery->setValue(f.checkEvery);
    m_randomness->setValue(f.randomness);
    m_alertAfter->setValue(f.alertAfter);
    m_logout->setChecked(f.logout);
    updateControls();
    m_shown = readForm();
}

Form QKolsUsersView::readForm() const
{
    Form f;
    f.login = m_login->text();
    f.password = m_password->text();
    f.repeatPassword = m_repeat->text();
    f.autoLog = m_autoLogin->isChecked();
    f.admin = m_adminButton->isChecked();
    for (int l = 0; l < ChannelListCount; ++l)
        f.masks[size_t(l)] = checkedMask(m_channels[size_t(l)]);
    f.ipCheck = m_ipCheck->isChecked();
    f.connectionLimited = m_connectionLimited->isChecked();
    f.connectionLimit = m_connectionLimit->value();
    f.archiveLimited = m_archiveLimited->isChecked();
    f.archiveLimit = m_archiveLimit->value();
    for (int i = 0; i < m_ipAddresses->topLevelItemCount(); ++i)
        f.ipAddresses << m_ipAddresses->topLevelItem(i)->text(0);
    f.rights = checkedMask(m_rights);
    f.week = m_week->timeTable();
    f.presence = m_presence->isChecked();
    f.checkEvery = m_checkEvery->value();
    f.randomness = m_randomness->value();
    f.alertAfter = m_alertAfter->value();
    f.logout = m_logout->isChecked();
    return f;
}

void QKolsUsersView::fillChannelList(
    QListWidget* list, const QString& prefix, const QString& kind, qint32 mask)
{
    list->clear();
    for (int i = 0; i < Channels; ++i) {
        auto* item = new QListWidgetItem(
            QStringLiteral("%1%2 %3").arg(prefix).arg(i + 1).arg(channelName(kind, i)), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState((quint32(mask) >> i) & 1u ? Qt::Checked : Qt::Unchecked);
    }
}

QString QKolsUsersView::channelName(const QString& kind, int index) const
{
    const QString device = QConfigItemInfo(m_objectName).device;
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (device.isEmpty() || !core || !core->devices())
        return QString();
    return core->devices()->channelName(device, kind, index);
}

void QKolsUsersView::applyChanges()
{
    if (QTreeWidgetItem* current = m_usersWidget->currentItem())
        saveUser(m_usersWidget->indexOfTopLevelItem(current));
    if (!m_proxy || !m_proxy->isConnected())
        return;
    if (!m_wholeList) {
        showError(tr("The account list was not read whole from the recorder. Applying it would delete the "
                     "accounts missing from it, so nothing was sent. Open the window again to read the list."));
        return;
    }
    IfKolsSetUsers* cmd = nullptr;
    IfIoManager* io = m_app->core()->ioManager();
    if (!io || !io->create(&cmd) || !cmd)
        return;
    cmd->req().users = m_users;
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log());
    cmd->release();
}

bool QKolsUsersView::ask(const QString& title, const QString& label, QLineEdit::EchoMode echo, QString& text)
{
    if (promptHook())
        return promptHook()(this, title, label, echo, text);
    bool ok = false;
    const QString answer = QModalPrompts::getText(this, title, label, echo, text, &ok);
    if (ok)
        text = answer;
    return ok;
}

void QKolsUsersView::showError(const QString& text)
{
    QViewHooks::message(QMessageBox::Critical, this, tr("Error!"), text, QMessageBox::Ok);
}

void QKolsUsersView::addUser()
{
    QString login;
    if (!ask(tr("Add user"), tr("Enter login:"), QLineEdit::Normal, login) || login.isEmpty())
        return;
    const QString loginProblem = loginError(login, m_users);
    if (!loginProblem.isEmpty()) {
        showError(loginProblem);
        return;
    }
    // A cancelled password prompt is an empty password; but one ended by the closing, or under
    // which the view went, ends the adding.
    QPointer<QKolsUsersView> self(this);
    const auto gone = [&self] { return !self || QModalLoops::ending(); };
    QString password;
    for (;;) {
        password.clear();
        ask(tr("Add user"), tr("Enter password:"), QLineEdit::Password, password);
        if (gone())
            return;
        const QString problem = passwordError(password);
        if (!problem.isEmpty()) {
            showError(problem);
            continue;
        }
        QString repeat;
        ask(tr("Add user"), tr("Repeat password:"), QLineEdit::Password, repeat);
        if (gone())
            return;
        if (repeat != password) {
            showError(tr("Passwords don't match!"));
            continue;
        }
        break;
    }
    m_users << newUser(login, password);
    auto* item = new QTreeWidgetItem(m_usersWidget);
    item->setIcon(0, iconOf(m_app, QStringLiteral("user")));
    item->setText(0, login);
    Q_ASSERTL(m_usersWidget->topLevelItemCount() == m_users.size());
}

void QKolsUsersView::removeUser()
{
    QTreeWidgetItem* current = m_usersWidget->currentItem();
    if (!current)
        return;
    const int row = m_usersWidget->indexOfTopLevelItem(current);
    if (QViewHooks::message(QMessageBox::Question, this, tr("Remove user"),
            tr("Do you really want to remove selected user?"), QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (row < 0 || row >= m_users.size())
        return;
    m_users.removeAt(row);
    refreshUserList();
}

void QKolsUsersView::passwordEditingFinished()
{
    m_passwordsError->setVisible(m_password->text() != m_repeat->text());
}

void QKolsUsersView::addIpAddress()
{
    QString address;
    if (ask(tr("Add IP Address"), tr("Address"), QLineEdit::Normal, address) && !address.isEmpty())
        new QTreeWidgetItem(m_ipAddresses, QStringList { address });
}

void QKolsUsersView::editIpAddress()
{
    QTreeWidgetItem* current = m_ipAddresses->currentItem();
    if (!current)
        return;
    QString address = current->text(0);
    if (ask(tr("Edit IP Address"), tr("Address"), QLineEdit::Normal, address) && !address.isEmpty())
        current->setText(0, address);
}

void QKolsUsersView::removeIpAddress() { delete m_ipAddresses->currentItem(); }

void QKolsUsersView::onListWidgetMenuRequested(const QPoint& pos)
{
    if (auto* list = qobject_cast<QListWidget*>(sender()))
        QHuxUtils::listSelectionMenu(list, pos, list);
}
