#include "app/connection/qconnectioneditwidget.h"

#include "app/connection/qaddressfields.h"
#include "app/qhuxfiledialog.h"
#include "dialogs/qviewhooks.h"
#include "widgets/qformwidgets.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// The form's texts are translated in the form's own context; texts of the code in the class's.
QString formTr(const char* text) { return QCoreApplication::translate("QConnectionEditWidgetClass", text); }

template <class W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* leftLabel(const char* name, const char* text, QWidget* parent)
{
    auto* label = named(new QLabel(formTr(text), parent), name);
    label->setIndent(20);
    return label;
}

QLabel* header(const char* name, const char* text, QWidget* parent)
{
    auto* label = named(new QLabel(formTr(text), parent), name);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(105, 105, 105));
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    QFont font = label->font();
    font.setPointSize(10);
    label->setFont(font);
    label->setMargin(10);
    return label;
}

QToolButton* barButton(const char* name, const char* text, const char* icon, QWidget* parent)
{
    auto* button = named(new QToolButton(parent), name);
    button->setText(formTr(text));
    button->setIcon(QIcon(QLatin1String(icon)));
    button->setIconSize(QSize(26, 26));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

} // namespace

QConnectionEditWidget::QConnectionEditWidget(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("QConnectionEditWidgetClass"));
    resize(659, 577);
    setMinimumSize(600, 500);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* area = named(new QWidget(this), "widget");
    auto* grid = named(new QGridLayout(area), "gridLayout");
    grid->setSpacing(6);
    grid->setContentsMargins(25, 25, 25, 25);
    m_configLabel1 = header("configLabel_1", "Enter profile description", area);
    grid->addWidget(m_configLabel1, 0, 0, 1, 2);
    m_descriptionLabel = leftLabel("descriptionLabel", "Description:", area);
    m_description = named(new QLineEdit(area), "descriptionLineEdit");
    grid->addWidget(m_descriptionLabel, 1, 0);
    grid->addWidget(m_description, 1, 1);
    m_imageLabel = leftLabel("imageLabel", "Image path:", area);
    auto* imageLayout = new QHBoxLayout;
    m_image = named(new QLineEdit(area), "imageLineEdit");
    m_imageButton = named(new QToolButton(area), "imagePathDialogButton");
    m_imageButton->setIcon(QIcon(QStringLiteral(":/icons/folder.png")));
    imageLayout->addWidget(m_image);
    imageLayout->addWidget(m_imageButton);
    grid->addWidget(m_imageLabel, 2, 0);
    grid->addLayout(imageLayout, 2, 1);
    m_protectPasswordLabel = leftLabel("protectPasswordLabel", "Profile password (optional) :", area);
    m_protectPassword = named(new QLineEdit(area), "protectPasswordLineEdit");
    m_protectPassword->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    grid->addWidget(m_protectPasswordLabel, 4, 0);
    grid->addWidget(m_protectPassword, 4, 1);
    m_remote = named(new QCheckBox(formTr("Connect with Hux VUR"), area), "isRemoteCheckBox");
    grid->addWidget(m_remote, 5, 1);
    m_configLabel2 = header("configLabel_2", "Enter Hux VUR data", area);
    grid->addWidget(m_configLabel2, 6, 0, 1, 2);
    m_addressLabel = leftLabel("addressLabel", "Address:", area);
    m_addressEdit = named(new QLineEdit(area), "addressLineEdit");
    m_addressEdit->setMaximumWidth(300);
    grid->addWidget(m_addressLabel, 7, 0);
    grid->addWidget(m_addressEdit, 7, 1);
    m_portLabel = leftLabel("portLabel", "Port:", area);
    m_port = makePortSpinBox("portSpinBox", 4321, area);
    m_port->setMaximumWidth(100);
    grid->addWidget(m_portLabel, 8, 0);
    grid->addWidget(m_port, 8, 1);
    m_domain = named(new QCheckBox(formTr("Use Microsoft Windows Active Directory  authentication"), area),
        "isDomainLogincheckBox");
    grid->addWidget(m_domain, 9, 1);
    m_proxy = named(new QCheckBox(formTr("Use proxy for connections to DVRs "), area), "proxyCheckBox");
    grid->addWidget(m_proxy, 12, 1);
    m_sync = named(new QCheckBox(formTr("Synchronize settings"), area), "syncSettingsCheckBox");
    grid->addWidget(m_sync, 13, 1);
    m_loginLabel = leftLabel("loginLabel", "Login:", area);
    m_login = named(new QLineEdit(area), "loginLineEdit");
    m_login->setMaximumWidth(300);
    grid->addWidget(m_loginLabel, 14, 0);
    grid->addWidget(m_login, 14, 1);
    m_passwordLabel = leftLabel("passwordLabel", "Password *:", area);
    m_password = named(new QLineEdit(area), "passwordLineEdit");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaximumWidth(300);
    grid->addWidget(m_passwordLabel, 15, 0);
    grid->addWidget(m_password, 15, 1);
    grid->addWidget(named(new QLabel(area), "label_2"), 16, 0);
    m_note = named(new QLabel(formTr("*) You can leave password field blank and provide it later"), area), "label");
    QFont small = m_note->font();
    small.setPointSize(8);
    m_note->setFont(small);
    m_note->setWordWrap(true);
    grid->addWidget(m_note, 16, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 17, 1);
    layout->addWidget(area);

    auto* line = named(new QFrame(this), "frame");
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    auto* bar = named(new QFrame(this), "frame_2");
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, QColor(188, 188, 188));
    bar->setPalette(palette);
    auto* barLayout = named(new QHBoxLayout(bar), "horizontalLayout_2");
    barLayout->setContentsMargins(25, barLayout->contentsMargins().top(), 25, barLayout->contentsMargins().bottom());
    m_cancel = barButton("connectBackButton", "Cancel", ":/icons/close.png", bar);
    m_save = barButton("connectSaveButton", "Save changes", ":/icons/apply.png", bar);
    m_connect = barButton("connectConnectButton", "Connect", ":/icons/disconnect.png", bar);
    barLayout->addWidget(m_cancel);
    barLayout->addStretch();
    barLayout->addWidget(m_save);
    barLayout->addWidget(m_connect);
    layout->addWidget(bar);

    setTabOrder(m_description, m_image);
    setTabOrder(m_image, m_imageButton);
    setTabOrder(m_imageButton, m_addressEdit);
    setTabOrder(m_addressEdit, m_port);
    setTabOrder(m_port, m_domain);
    setTabOrder(m_domain, m_proxy);
    setTabOrder(m_proxy, m_login);
    setTabOrder(m_login, m_password);
    setTabOrder(m_password, m_cancel);
    setTabOrder(m_cancel, m_save);
    setTabOrder(m_save, m_connect);

    connect(m_cancel, &QToolButton::clicked, this, &QConnectionEditWidget::editCancelled);
    connect(m_connect, &QToolButton::clicked, this, &QConnectionEditWidget::connectAddress);
    connect(m_save, &QToolButton::clicked, this, &QConnectionEditWidget::editComplete);
    connect(m_imageButton, &QToolButton::clicked, this, &QConnectionEditWidget::chooseImagePath);
    connect(m_remote, &QCheckBox::toggled, this, &QConnectionEditWidget::updateControls);
    connect(m_domain, &QCheckBox::toggled, this, &QConnectionEditWidget::updateControls);
    connect(m_sync, &QCheckBox::toggled, this, &QConnectionEditWidget::updateControls);
    connect(m_addressEdit, &QLineEdit::editingFinished, this, &QConnectionEditWidget::takePortFromAddress);
}

QConnectionEditWidget::~QConnectionEditWidget()
{
    // QDialog's destructor hides the dialog, and the address field, losing the focus, says its edit
    // is finished: by then this is a QDialog only.
    disconnect(m_addressEdit, nullptr, this, nullptr);
}

QWidget* QConnectionEditWidget::control(const QString& name) const { return findChild<QWidget*>(name); }

void QConnectionEditWidget::setAddress(const QConnectionAddress& address)
{
    m_address = address;
    m_description->setText(address.description());
    m_protectPassword->setText(address.protectPassword());
    m_addressEdit->setText(address.address());
    // A stored port outside 1 to 65535 shows as it is, and saving or connecting refuses it.
    showPort(m_port, address.port());
    m_remote->setChecked(address.serverManager());
    m_proxy->setChecked(address.proxy());
    m_sync->setChecked(address.syncSettings());
    m_domain->setChecked(address.domainLogin());
    m_image->setText(address.imagePath());
    if (address.domainLogin()) {
        m_login->clear();
        m_password->clear();
    } else {
        m_login->setText(address.login());
        m_password->setText(address.password());
    }
    updateControls();
}

void QConnectionEditWidget::updateAddress()
{
    m_address.m_description = m_description->text();
    m_address.setServerManager(m_remote->isChecked());
    if (!m_domain->isChecked()) {
        m_address.m_login = m_login->text();
        m_address.m_password = m_password->text();
    }
    takePortFromAddress();
    m_address.m_port = m_port->value();
    m_address.m_address = m_addressEdit->text();
    m_address.m_imagePath = m_image->text();
    m_address.m_domainLogin = m_domain->isChecked();
    m_address.m_proxy = m_proxy->isChecked();
    m_address.setSyncSettings(m_sync->isChecked());
    m_address.m_protectPassword = m_protectPassword->text();
}

void QConnectionEditWidget::takePortFromAddress()
{
    QString host;
    int port = 0;
    if (!QConnectionAddress::splitHostPort(m_addressEdit->text(), &host, &port))
        return;
    // "host:port" typed in the address: the port goes to its own field, where it is seen.
    m_addressEdit->setText(host);
    m_port->setValue(port);
}

bool QConnectionEditWidget::addressRefused()
{
    // A server profile's address may be left empty (the connection asks for it); what is typed must
    // be something a connection can go to, and so must its port.
    if (!m_remote->isChecked() || m_addressEdit->isHidden())
        return false;
    const QString why = m_addressEdit->text().trimmed().isEmpty()
        ? takePort(m_port)
        : QAddressFields::take(m_addressEdit, m_port);
    if (why.isEmpty())
        return false;
    QViewHooks::message(QMessageBox::Warning, this, tr("Warning!"), why, QMessageBox::Ok);
    return true;
}

void QConnectionEditWidget::connectAddress()
{
    if (addressRefused())
        return;
    updateAddress();
    accept();
}

void QConnectionEditWidget::editComplete()
{
    if (addressRefused())
        return;
    updateAddress();
    const QString why = m_saveProfile ? m_saveProfile(m_address) : QString();
    if (!why.isEmpty()) {
        QViewHooks::message(QMessageBox::Critical, this, tr("Profile not saved"),
            tr("The profile cannot be saved: %1.").arg(why), QMessageBox::Ok);
        return;
    }
    accept();
}

void QConnectionEditWidget::editCancelled() { reject(); }

void QConnectionEditWidget::chooseImagePath()
{
    const QString file = QHuxFileDialog::getOpenFileName(
        this, tr("Choose image"), QString(), tr("Images (*.png *.gif *.jpg *.bmp)"));
    if (!file.isEmpty())
        m_image->setText(file);
}

void QConnectionEditWidget::setRowVisible(QLabel* label, QWidget* field, bool visible)
{
    if (label)
        label->setVisible(visible);
    if (field)
        field->setVisible(visible);
}

void QConnectionEditWidget::updateControls()
{
    const bool remote = m_remote->isChecked();
    const bool domain = m_domain->isChecked();
    if (m_editMode) {
        setWindowTitle(tr("Editing: %1").arg(m_address.description()));
        m_connect->hide();
        m_save->show();
        m_cancel->show();
        m_configLabel1->show();
        setRowVisible(m_descriptionLabel, m_description, true);
        setRowVisible(m_imageLabel, m_image, true);
        m_imageButton->show();
        setRowVisible(m_protectPasswordLabel, m_protectPassword, true);
        m_remote->show();
        m_domain->setVisible(remote);
        m_proxy->setVisible(remote);
        // Settings synchronisation is not built: its choice is kept as stored but not offered.
        m_sync->hide();
        setRowVisible(m_addressLabel, m_addressEdit, remote);
        setRowVisible(m_portLabel, m_port, remote);
        setRowVisible(m_loginLabel, m_login, remote && !domain);
        setRowVisible(m_passwordLabel, m_password, remote && !domain);
        m_note->setVisible(remote && !domain);
    } else {
        setWindowTitle(tr("Connecting to: %1").arg(m_address.description()));
        m_connect->show();
        m_cancel->show();
        m_save->hide();
        m_domain->hide();
        m_proxy->hide();
        m_remote->hide();
        m_sync->hide();
        m_note->hide();
        setRowVisible(m_protectPasswordLabel, m_protectPassword, false);
        setRowVisible(m_descriptionLabel, m_description, false);
        setRowVisible(m_imageLabel, m_image, false);
        m_imageButton->hide();
        m_configLabel1->hide();
        const bool server = remote;
        const bool credentials = server && !domain;
        setRowVisible(m_addressLabel, m_addressEdit, server && m_address.address().isEmpty());
        setRowVisible(m_portLabel, m_port, server && m_address.port() == 0);
        setRowVisible(m_passwordLabel, m_password, credentials && m_address.password().isEmpty());
        setRowVisible(m_loginLabel, m_login, credentials && m_address.login().isEmpty());
    }
    m_configLabel2->setVisible(remote);
    resize(minimumSizeHint());
}
