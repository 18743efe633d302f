#include "config/qcmdclientconfigview.h"
#include "qobjectviewpoll.h"
#include "qhuxutils.h"

#include "general/qcmdservermessages.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "qassert.h"
#include "dialogs/qcmddialog.h"
#include "qgenericviewfactory.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSpacerItem>

QCmdClientConfigView::QCmdClientConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent)
    : QViewWidget(app, name, localSettings, globalSettings, context, parent)
{
    // The two settings objects belong to the base, which deletes them with the page.
    buildForm();
    if (parent) {
        parent->setProperty("applyButton", true);
        connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
    }
    const QString proxyName = clientName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->objects()) {
        Q_VERIFY(m_app->core()->objects()->object(proxyName, &m_proxy));
        // The engine names a client's configuration object "<object>..<device>", which the cut
        // name above can never reach: when nobody answers under the cut name, the whole name
        // after the first "." is tried.
        const QString whole = fullClientName(name);
        IfObjectProxy* proxy = nullptr;
        if ((!m_proxy || !m_proxy->isConnected()) && whole != proxyName
            && core->objects()->object(whole, &proxy) && proxy) {
            if (proxy->isConnected()) {
                if (m_proxy)
                    m_proxy->release();
                m_proxy = proxy;
            } else {
                proxy->release();
            }
        }
    }
    loadClientInfo();
}

QCmdClientConfigView::~QCmdClientConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

ViewFactoryInterface* QCmdClientConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QCmdClientConfigView>(root, flags);
}

QString QCmdClientConfigView::clientName(const QString& viewName)
{
    const int dot = viewName.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString rest = viewName.mid(dot + 1);
    const int more = rest.indexOf(QLatin1String(".."));
    return more < 0 ? rest : rest.left(more);
}

QString QCmdClientConfigView::fullClientName(const QString& viewName)
{
    return viewObjectName(viewName);
}

void QCmdClientConfigView::buildForm()
{
    setWindowTitle(tr("Form"));
    auto* grid = new QGridLayout(this);
    auto* widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMinimumWidth(350);
    auto* form = new QFormLayout(widget);
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(10);

    m_enabledCheckBox = new QCheckBox(tr("Enabled"), widget);
    m_enabledCheckBox->setObjectName(QStringLiteral("enabledCheckBox"));
    m_enabledCheckBox->setChecked(true);
    form->addRow(m_enabledCheckBox);
    auto addRow = [&](const char* labelName, const QString& text, const char* editName) {
        auto* label = new QLabel(text, widget);
        label->setObjectName(QLatin1String(labelName));
        auto* edit = new QLineEdit(widget);
        edit->setObjectName(QLatin1String(editName));
        form->addRow(label, edit);
        return edit;
    };
    m_addressEdit = addRow("label", tr("Address"), "addressEdit");
    m_portEdit = addRow("label_2", tr("Port"), "portEdit");
    m_loginEdit = addRow("label_3", tr("Login"), "loginEdit");
    m_passwordEdit = addRow("label_4", tr("Password"), "passwordEdit");
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    // The client never tells its password; an empty field keeps the one it has.
    m_passwordEdit->setPlaceholderText(tr("(unchanged)"));

    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 0);
    grid->addWidget(widget, 1, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 1);
}

void QCmdClientConfigView::loadClientInfo()
{
    IfIoManager* io = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    IfNetGetCmdClientInfo* cmd = nullptr;
    if (!m_proxy || !m_proxy->isConnected() || !io || !io->create(&cmd) || !cmd)
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log())) {
        const QNetClientInfo& info = cmd->res().info;
        m_addressEdit->setText(info.address);
        m_portEdit->setText(QString::number(info.port));
        m_loginEdit->setText(info.login);
        m_passwordEdit->setText(info.password);
        m_enabledCheckBox->setChecked(info.enabled);
    }
    cmd->release();
}

void QCmdClientConfigView::applyChanges()
{
    if (!m_proxy || !m_proxy->isConnected())
        return;
    // A port the client cannot dial is refused here rather than sent as 0.
    bool number = false;
    const int port = m_portEdit->text().trimmed().toInt(&number, 10);
    if (!number || port < 1 || port > 65535) {
        QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Command client"),
            tr("Unable to apply changes!") + QLatin1Char('\n')
                + tr("The port must be a number from 1 to 65535."));
        return;
    }
    IfIoManager* io = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    IfNetSetCmdClientInfo* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return;
    QNetClientInfo& info = cmd->req().info;
    info.enabled = m_enabledCheckBox->isChecked();
    info.address = m_addressEdit->text();
    info.port = port;
    info.login = m_loginEdit->text();
    info.password = m_passwordEdit->text();
    m_proxy->send(cmd);
    executeCmd(cmd, this, m_app->log(), tr("Unable to apply changes!"));
    cmd->release();
}
