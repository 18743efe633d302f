#include "qsetuserdialog.h"
#include "dialogs/qmodalloops.h"
#include "qhuxutils.h"

#include "qdomainlistdialog.h"

#include "dialogs/qcmddialog.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "users/qusermessages.h"
#include "widgets/qtimetablewidget.h"
#include "dialogs/qmodalprompts.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

using QUserViewLogic::UserForm;

QSetUserDialog::QSetUserDialog(IfObjectProxy* proxy, IfIoManager* io, AppLogInterface* log, const QString& login,
    const QSet<QString>& existingLogins, const QHash<qint64, QString>& groupNames, QWidget* parent)
    : QDialog(parent)
    , m_proxy(proxy)
    , m_io(io)
    , m_log(log)
    , m_existingLogins(existingLogins)
{
    buildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (m_proxy)
        m_proxy->addRef();
    connect(m_domainUserButton, &QPushButton::clicked, this, &QSetUserDialog::chooseDomainUser);
    connect(m_type, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QSetUserDialog::userTypeChanged);
    connect(findChild<QPushButton*>(QStringLiteral("addAddressButton")), &QPushButton::clicked, this,
        &QSetUserDialog::addIpAddress);
    connect(findChild<QPushButton*>(QStringLiteral("delAddressButton")), &QPushButton::clicked, this,
        &QSetUserDialog::removeIpAddress);
    for (auto it = groupNames.cbegin(); it != groupNames.cend(); ++it)
        m_group->addItem(it.value(), it.key());
    if (m_group->count() > 0)
        m_group->setCurrentIndex(0);
    if (!login.isEmpty()) {
        loadUser(login);
    } else {
        m_week->setTimeTable(QUserViewLogic::weekFromAccess({}));
    }
    userTypeChanged();
}

QSetUserDialog::~QSetUserDialog()
{
    if (m_proxy)
        m_proxy->release();
}

void QSetUserDialog::buildForm()
{
    setObjectName(QStringLiteral("QSetUserDialog"));
    resize(528, 404);
    setWindowTitle(tr("User Configuration"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/user.png")));
    auto* column = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    column->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QSetUserDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QSetUserDialog::reject);
    column->addWidget(buttons);

    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    auto* login = new QWidget(m_tabs);
    login->setObjectName(QStringLiteral("tab_1"));
    auto* grid = new QGridLayout(login);
    auto* form = new QFormLayout();
    m_login = static_cast<QLineEdit*>(named(new QLineEdit(login), "loginLineEdit"));
    m_domainUserButton = static_cast<QPushButton*>(
        named(new QPushButton(QIcon(QStringLiteral(":/icons/user_group.png")), QStringLiteral("..."), login),
            "domainUserPushButton"));
    m_domainUserButton->setToolTip(tr("Choose ActiveDirectory user ..."));
    auto* loginRow = new QHBoxLayout();
    loginRow->addWidget(m_login);
    loginRow->addWidget(m_domainUserButton);
    form->addRow(named(new QLabel(tr("Login:"), login), "loginLabel"), loginRow);
    m_type = static_cast<QComboBox*>(named(new QComboBox(login), "typeComboBox"));
    m_type->addItem(QIcon(QStringLiteral(":/icons/password.png")), tr("Password"));
    m_type->addItem(QIcon(QStringLiteral(":/icons/network.png")), tr("ActiveDirectory"));
    m_type->addItem(QIcon(QStringLiteral(":/icons/windows.png")), tr("Both"));
    auto* typeLabel = named(new QLabel(tr("Authorization method :"), login), "label");
    typeLabel->setMinimumWidth(130);
    form->addRow(typeLabel, m_type);
    auto line = [&](const char* name) {
        auto* frame = new QFrame(login);
        frame->setObjectName(QLatin1String(name));
        frame->setFrameShape(QFrame::HLine);
        frame->setFrameShadow(QFrame::Sunken);
        form->addRow(frame);
    };
    line("frame");
    m_domainLabel = static_cast<QLabel*>(named(new QLabel(tr("Domain name :"), login), "domainLabel"));
    m_domain = static_cast<QLineEdit*>(named(new QLineEdit(login), "domainLineEdit"));
    m_domain->setEnabled(false);
    m_domain->setReadOnly(true);
    form->addRow(m_domainLabel, m_domain);
    m_sidLabel = static_cast<QLabel*>(named(new QLabel(tr("User SID :"), login), "sidLabel"));
    m_sid = static_cast<QLineEdit*>(named(new QLineEdit(login), "sidLineEdit"));
    m_sid->setEnabled(false);
    m_sid->setReadOnly(true);
    m_sid->setMinimumWidth(300);
    form->addRow(m_sidLabel, m_sid);
    m_passwordLabel = static_cast<QLabel*>(named(new QLabel(tr("Password:"), login), "passwordLabel"));
    m_password = static_cast<QLineEdit*>(named(new QLineEdit(login), "passwordLineEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(m_passwordLabel, m_password);
    m_confirmLabel
        = static_cast<QLabel*>(named(new QLabel(tr("Confirm password:"), login), "confirmPasswordLabel"));
    m_confirm = static_cast<QLineEdit*>(named(new QLineEdit(login), "confirmPasswordLineEdit"));
    m_confirm->setEchoMode(QLineEdit::Password);
    form->addRow(m_confirmLabel, m_confirm);
    line("frame_2");
    m_group = static_cast<QComboBox*>(named(new QComboBox(login), "groupComboBox"));
    form->addRow(named(new QLabel(tr("Group:"), login), "groupLabel"), m_group);
    grid->addLayout(form, 0, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    m_tabs->addTab(login, tr("Login/password"));

    auto* network = new QWidget(m_tabs);
    network->setObjectName(QStringLiteral("tab_2"));
    auto* networkColumn = new QVBoxLayout(network);
    m_addresses = static_cast<QTreeWidget*>(named(new QTreeWidget(network), "ipAddressesWidget"));
    m_addresses->setHeaderLabels({ tr("IP Address") });
    m_addresses->setRootIsDecorated(false);
    networkColumn->addWidget(m_addresses);
    auto* addressButtons = new QHBoxLayout();
    addressButtons->addWidget(
        named(new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add"), network), "addAddressButton"));
    addressButtons->addWidget(named(
        new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Delete"), network), "delAddressButton"));
    addressButtons->addStretch();
    networkColumn->addLayout(addressButtons);
    m_tabs->addTab(network, tr("Network"));

    auto* times = new QWidget(m_tabs);
    times->setObjectName(QStringLiteral("tab_3"));
    auto* timesColumn = new QVBoxLayout(times);
    m_week = new QTimeTableWidget(times);
    m_week->setObjectName(QStringLiteral("timeTableWidget"));
    timesColumn->addWidget(m_week);
    auto* infoRow = new QHBoxLayout();
    auto* infoIcon = named(new QLabel(times), "label_3");
    static_cast<QLabel*>(infoIcon)->setPixmap(QPixmap(QStringLiteral(":/icons/info.png")));
    infoRow->addWidget(infoIcon);
    infoRow->addWidget(named(new QLabel(tr("Press Ctrl + left mouse button to deselect area"), times),
        "timeTableInfoLabel"));
    infoRow->addStretch();
    timesColumn->addLayout(infoRow);
    timesColumn->addStretch();
    m_tabs->addTab(times, tr("Time restrictions"));

    auto* details = new QWidget(m_tabs);
    details->setObjectName(QStringLiteral("tab"));
    auto* detailsGrid = new QHBoxLayout(details);
    auto* detailsForm = new QFormLayout();
    const char* editNames[5]
        = { "fullNameLineEdit", "emailLineEdit", "phoneLineEdit", "addressLineEdit", "organizationLineEdit" };
    const char* labelNames[5] = { "label_8", "label_9", "label_10", "label_2", "label_11" };
    const QString labels[5] = { tr("Full name:"), tr("E-mail:"), tr("Phone:"), tr("Address:"), tr("Organization:") };
    for (int i = 0; i < 5; ++i) {
        m_details[i] = static_cast<QLineEdit*>(named(new QLineEdit(details), editNames[i]));
        detailsForm->addRow(named(new QLabel(labels[i], details), labelNames[i]), m_details[i]);
    }
    m_description = static_cast<QPlainTextEdit*>(named(new QPlainTextEdit(details), "descriptionTextEdit"));
    detailsForm->addRow(named(new QLabel(tr("Description:"), details), "descriptionLabel_2"), m_description);
    detailsGrid->addLayout(detailsForm);
    detailsGrid->addItem(new QSpacerItem(150, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_tabs->addTab(details, tr("User details"));
    m_tabs->setCurrentIndex(0);

    setTabOrder(m_login, m_domainUserButton);
    setTabOrder(m_domainUserButton, m_type);
    setTabOrder(m_type, m_domain);
    setTabOrder(m_domain, m_sid);
    setTabOrder(m_sid, m_password);
    setTabOrder(m_password, m_confirm);
    setTabOrder(m_confirm, m_group);
}

UserForm QSetUserDialog::form() const
{
    UserForm form;
    form.login = m_login->text();
    form.existing = m_existing;
    form.loadFailed = m_loadFailed;
    form.type = m_type->currentIndex();
    form.password = m_password->text();
    form.confirmation = m_confirm->text();
    form.hasGroup = m_group->count() > 0 && m_group->currentIndex() >= 0;
    if (form.hasGroup)
        form.groupId = m_group->currentData().toLongLong();
    form.domain = m_domain->text();
    form.sid = m_sid->text();
    for (int i = 0; i < m_addresses->topLevelItemCount(); ++i)
        form.addresses.append(m_addresses->topLevelItem(i)->text(0));
    form.week = m_week->timeTable();
    if (form.week.size() != 7 * 96)
        qAssertL(false, "Q_ASSERTL(timeAccess.size() == 96*7) failed at " __FILE__, __FILE__, __LINE__);
    for (int i = 0; i < 5; ++i)
        form.details[i] = m_details[i]->text();
    form.description = m_description->toPlainText();
    form.storedDigest = m_storedDigest;
    return form;
}

void QSetUserDialog::loadUser(const QString& login)
{
    m_existing = true;
    m_login->setText(login);
    m_login->setReadOnly(true);
    m_domainUserButton->setEnabled(false);
    // Until the user has been read, OK must not replace the stored account with a blank form.
    m_loadFailed = true;
    m_week->setTimeTable(QBitArray(7 * 96, false));
    IfUserGetUser* cmd = nullptr;
    if (!m_proxy || !m_io || !m_io->create(&cmd) || !cmd)
        return;
    cmd->req().login = login;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_log)) {
        m_loadFailed = false;
        fromUser(cmd->res().user);
    }
    cmd->release();
}

void QSetUserDialog::fromUser(const QUserData& user)
{
    UserForm form;
    QUserViewLogic::fromUser(user, form);
    bool wrongLength = false;
    QUserViewLogic::weekFromAccess(user.timeAccess, &wrongLength);
    if (wrongLength)
        qAssertL(false, "Q_ASSERTL(week.size() == timeAccess.size()) failed at " __FILE__, __FILE__, __LINE__);
    m_sid->setText(form.sid);
    m_domain->setText(form.domain);
    m_description->setPlainText(form.description);
    m_group->setCurrentIndex(m_group->findData(form.groupId));
    m_storedDigest = form.storedDigest;
    m_type->setCurrentIndex(form.type);
    for (int i = 0; i < 5; ++i)
        m_details[i]->setText(form.details[i]);
    m_addresses->clear();
    for (const QString& address : form.addresses)
        m_addresses->addTopLevelItem(new QTreeWidgetItem(QStringList { address }));
    m_week->setTimeTable(form.week);
}

void QSetUserDialog::userTypeChanged()
{
    const int type = m_type->currentIndex();
    m_login->setEnabled(type == 0);
    const bool domain = type != 0;
    for (QWidget* w : std::initializer_list<QWidget*> { m_domainUserButton, m_domainLabel, m_domain, m_sidLabel, m_sid })
        w->setVisible(domain);
    const bool password = type != 1;
    for (QWidget* w : std::initializer_list<QWidget*> { m_passwordLabel, m_password, m_confirmLabel, m_confirm })
        w->setVisible(password);
}

void QSetUserDialog::warn(const QString& text)
{
    QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Warning!"), text);
}

void QSetUserDialog::accept()
{
    const UserForm current = form();
    const QString problem = QUserViewLogic::checkUserForm(current, m_existingLogins);
    if (!problem.isEmpty()) {
        warn(problem);
        return;
    }
    if (current.loadFailed) {
        // Sending the blank form would replace the stored user: locked out, no digest, any group.
        warn(tr("The user `%1` could not be read, so nothing was saved.").arg(current.login));
        QDialog::accept();
        return;
    }
    saveUser();
    QDialog::accept();
}

void QSetUserDialog::saveUser()
{
    IfUserSetUser* cmd = nullptr;
    if (!m_proxy || !m_io || !m_io->create(&cmd) || !cmd)
        return;
    cmd->req().user = QUserViewLogic::toUser(form());
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_log);
    cmd->release();
}

void QSetUserDialog::addIpAddress()
{
    bool ok = false;
    const QString text
        = QModalPrompts::getText(this, tr("Add IP Address"), tr("Address"), QLineEdit::Normal, QString(), &ok);
    if (!ok || text.isEmpty())
        return;
    // A text that is no IPv4 address would be stored as 0.0.0.0.
    if (!QUserViewLogic::parseIpv4(text, nullptr)) {
        warn(tr("`%1` is not an IPv4 address.").arg(text));
        return;
    }
    m_addresses->addTopLevelItem(new QTreeWidgetItem(QStringList { text }));
}

void QSetUserDialog::removeIpAddress()
{
    if (QTreeWidgetItem* item = m_addresses->currentItem())
        delete item;
}

void QSetUserDialog::chooseDomainUser()
{
    QDomainUserListDialog picker(m_existingLogins, m_proxy, m_io, m_log, this);
    if (QModalLoops::execDialog(&picker) != QDialog::Accepted)
        return;
    const QDomainUserData user = picker.selected();
    m_login->setText(user.login);
    m_sid->setText(user.sid);
    m_domain->setText(user.domain);
    m_details[0]->setText(user.fullName);
    m_details[4]->setText(user.domain);
    m_description->setPlainText(user.description);
}
