#include "qhttpconfigview.h"
#include "qobjectviewpoll.h"
#include "texts/qportnumber.h"

#include "dialogs/qcmddialog.h"
#include "http/qhttpmessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "qhuxutils.h"
#include "widgets/qconfigheaderlabel.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>

QHttpConfigView::QHttpConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
    GlobalSettingsInterface* globalSettings, const QContextData&, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    // The view keeps no settings.
    delete localSettings;
    delete globalSettings;
    const QString objectName = viewObjectName(viewName);
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->objects() && !objectName.isEmpty())
        Q_VERIFY(core->objects()->object(objectName, &m_proxy));
    loadConfiguration();
    if (parent) {
        parent->setProperty("applyButton", true);
        if (parent->metaObject()->indexOfSignal("apply()") >= 0)
            connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
    }
    m_www->hide();
}

QHttpConfigView::~QHttpConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

void QHttpConfigView::buildForm()
{
    setObjectName(QStringLiteral("QHttpConfigView"));
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(25, 25, 25, 25);
    grid->setColumnStretch(3, 1);
    QLabel* header1 = makeTallConfigHeaderLabel(tr("Network configuration"), QStringLiteral("configLabel_1"), this);
    grid->addWidget(header1, 1, 0, 1, 4);
    m_enabled = new QCheckBox(tr("HTTP server enabled*  "), this);
    m_enabled->setObjectName(QStringLiteral("checkBox"));
    grid->addWidget(m_enabled, 3, 1, 1, 3);
    auto* portLabel = new QLabel(tr("Server port :"), this);
    portLabel->setObjectName(QStringLiteral("label_6"));
    grid->addWidget(portLabel, 7, 1);
    m_port = new QLineEdit(this);
    m_port->setObjectName(QStringLiteral("lineEdit_port"));
    m_port->setMinimumWidth(250);
    grid->addWidget(m_port, 7, 2);
    auto* hostLabel = new QLabel(tr("Bind to interface :"), this);
    hostLabel->setObjectName(QStringLiteral("label_7"));
    grid->addWidget(hostLabel, 8, 1);
    m_host = new QLineEdit(this);
    m_host->setObjectName(QStringLiteral("lineEdit_host"));
    grid->addWidget(m_host, 8, 2);
    m_state1 = new QLabel(this);
    m_state1->setObjectName(QStringLiteral("stateLabel1"));
    m_state1->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_state1, 10, 1, 1, 2);
    m_state2 = new QLabel(this);
    m_state2->setObjectName(QStringLiteral("stateLabel2"));
    m_state2->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_state2, 12, 2);
    grid->addWidget(makeConfigHeaderLabel(tr("Options"), QStringLiteral("configLabel_2"), this), 15, 0, 1, 4);
    m_www = new QCheckBox(tr(" Enable WWW page"), this);
    m_www->setObjectName(QStringLiteral("wwwBox"));
    grid->addWidget(m_www, 17, 1, 1, 2);
    m_api = new QCheckBox(tr(" Enable HTTP API"), this);
    m_api->setObjectName(QStringLiteral("apiBox"));
    grid->addWidget(m_api, 18, 1, 1, 2);
    m_https = new QCheckBox(tr("HTTPS protocol"), this);
    m_https->setObjectName(QStringLiteral("httpsBox"));
    grid->addWidget(m_https, 19, 1);
    auto* desc = new QLabel(this);
    desc->setObjectName(QStringLiteral("descLabel"));
    desc->setWordWrap(true);
    desc->setTextFormat(Qt::RichText);
    desc->setText(tr("<b>HTTP server</b> wil allow third party application to control this program using HTTP API. "
                     "<b>HTTP server</b> is only required for third party system integration."));
    grid->addWidget(desc, 21, 0, 1, 4);
    grid->setRowStretch(22, 1);
    setTabOrder(m_enabled, m_port);
    setTabOrder(m_port, m_host);
    setTabOrder(m_host, m_www);
    setTabOrder(m_www, m_api);
}

void QHttpConfigView::loadConfiguration() { load(true); }

void QHttpConfigView::load(bool fields)
{
    if (!m_proxy)
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfHttpGetConfiguration* cmd = nullptr;
    if (!Q_VERIFY(io && io->create(&cmd) && cmd))
        return;
    m_proxy->send(cmd);
    if (executeCmd(cmd, this, m_app->log(), tr("Can't get HTTP configuration !"))) {
        const QHttpConfigData& c = cmd->res().configuration;
        if (fields) {
            m_port->setText(QString::number(c.port));
            m_host->setText(c.interfaceAddr);
            m_enabled->setChecked(c.isEnabled);
            m_api->setChecked(c.api);
            m_www->setChecked(c.www);
            m_https->setChecked(c.https);
        }
        m_state1->setText(cmd->res().state1);
        m_state2->setText(cmd->res().state2);
    }
    cmd->release();
}

void QHttpConfigView::applyChanges()
{
    if (!m_proxy || !m_proxy->isConnected())
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfIoManager* io = core ? core->ioManager() : nullptr;
    IfHttpSetConfiguration* cmd = nullptr;
    if (!Q_VERIFY(io && io->create(&cmd) && cmd))
        return;
    bool isNumber = false;
    const int port = m_port->text().trimmed().toInt(&isNumber);
    if (!isNumber || !QPortNumber::fits(port)) {
        cmd->release();
        QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Http"),
            tr("The port must be a number from 1 to 65535."), QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    QHttpConfigData& c = cmd->req().configuration;
    c.port = port;
    c.interfaceAddr = m_host->text();
    c.isEnabled = m_enabled->isChecked();
    c.api = m_api->isChecked();
    c.www = m_www->isChecked();
    c.https = m_https->isChecked();
    m_proxy->send(cmd);
    // No box from the wait: a refused configuration's box also gives the listener's reason.
    const QPointer<QHttpConfigView> self(this);
    const bool saved = executeCmd(cmd, this, m_app->log(), QString());
    // A view gone during the wait shows nothing.
    if (self && saved) {
        QHuxUtils::showMessage(QMessageBox::Information, this, tr("Http"), tr("Configuration saved."));
        if (self)
            loadConfiguration();
    } else if (self) {
        // The fields keep what was typed; the state texts are the engine's, with the reason.
        const bool refused = cmd->state() == IfCmdBase::Failed;
        QString text = cmdErrorText(cmd, tr("Can't set Http configuration !"));
        if (refused) {
            load(false);
            text = tr("Can't set Http configuration !");
            if (!m_state2->text().isEmpty())
                text += QStringLiteral("\r\n") + m_state2->text();
        }
        QHuxUtils::showMessage(QMessageBox::Warning, this, QString::fromLatin1(cmd->name()), text,
            QMessageBox::Ok, QMessageBox::NoButton);
    }
    cmd->release();
}
