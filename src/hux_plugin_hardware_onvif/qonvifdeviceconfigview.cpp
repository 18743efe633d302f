#include "qonvifdeviceconfigview.h"
#include "dialogs/qviewhostdialog.h"

#include "qonvifviewsupport.h"

#include "dialogs/qcmddialog.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "onvif/qonvifmessages.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "interfaces/settingsinterface.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

QOnvifDeviceConfigView::QOnvifDeviceConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
    const QContextData& context, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    auto* layout = new QVBoxLayout(this);
    m_header = QOnvifViews::makeHeader(QString(), 12, 3, 3, this);
    m_header->setObjectName(QStringLiteral("headerLabel"));
    layout->addWidget(m_header);
    auto* form = new QFormLayout;
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("addressEdit"));
    m_address->setValidator(QOnvifViews::makeIpv4Validator(this));
    m_login = new QLineEdit(this);
    m_login->setObjectName(QStringLiteral("loginEdit"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_firmware = new QLineEdit(this);
    m_firmware->setReadOnly(true);
    m_version = new QLineEdit(this);
    m_version->setReadOnly(true);
    form->addRow(tr("Address:"), m_address);
    form->addRow(tr("Login:"), m_login);
    form->addRow(tr("Password:"), m_password);
    form->addRow(tr("Firmware:"), m_firmware);
    form->addRow(tr("ONVIF version:"), m_version);
    layout->addLayout(form);
    layout->addStretch();

    delete localSettings;
    delete globalSettings;
    QOnvifViews::connectHostApply(parent, this, SLOT(applyChanges()));

    const QString proxyObject = QOnvifViews::objectOfViewName(name);
    if (m_app && m_app->core() && m_app->core()->objects())
        Q_VERIFY(m_app->core()->objects()->object(proxyObject, &m_proxy));
    loadCameraData(context.value(QStringLiteral("hardwareId")).toString());
}

QOnvifDeviceConfigView::~QOnvifDeviceConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

void QOnvifDeviceConfigView::loadCameraData(const QString& hardwareId)
{
    auto cmd = QOnvifViews::create<IfOnvifGetCameraData>(m_app);
    if (!cmd || !m_proxy)
        return;
    cmd->req().hardwareId = hardwareId;
    m_proxy->send(cmd.get());
    if (!executeCmd(cmd.get(), this, m_app->log(), tr("Unable to get the camera configuration!")))
        return;
    m_cameraData = cmd->res().cameraData;
    m_header->setText(QStringLiteral("%1 %2").arg(m_cameraData.manufacturer, m_cameraData.model));
    m_address->setText(m_cameraData.address);
    m_login->setText(m_cameraData.login);
    m_password->setText(m_cameraData.password);
    // A peer never answers the password: its empty field keeps the stored one.
    if (m_cameraData.password.isEmpty())
        m_password->setPlaceholderText(tr("(unchanged)"));
    m_firmware->setText(m_cameraData.firmware);
    m_version->setText(
        QStringLiteral("%1.%2").arg(m_cameraData.onvifVersion.major).arg(m_cameraData.onvifVersion.minor));
}

void QOnvifDeviceConfigView::applyChanges()
{
    const QString address = m_address->text();
    const QString login = m_login->text();
    const QString password = m_password->text();
    if (address == m_cameraData.address && login == m_cameraData.login && password == m_cameraData.password)
        return;
    auto cmd = QOnvifViews::create<IfOnvifChangeDeviceConfiguration>(m_app);
    if (!cmd)
        return;
    cmd->req().hardwareId = m_cameraData.hardwareId;
    cmd->req().address = address;
    cmd->req().login = login;
    cmd->req().password = password;
    if (address != m_cameraData.address) {
        const auto answer = QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Camera address change"),
            tr("You are about to change camera IP address. The device may require a reboot and will be "
               "available "
               "again in a few minutes. Do you wish to continue?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        // Not now: the form stays open with the new address.
        if (answer != QMessageBox::Yes) {
            QViewHostDialog::refuseApplyOf(this);
            return;
        }
    }
    if (!m_proxy) {
        QViewHostDialog::refuseApplyOf(this);
        return;
    }
    m_proxy->send(cmd.get());
    if (!executeCmd(cmd.get(), this, m_app->log(), QStringLiteral("DEFAULT_MESSAGE"))) {
        QViewHostDialog::refuseApplyOf(this);
        return;
    }
    m_address->setModified(false);
    m_login->setModified(false);
    m_password->setModified(false);
}
