#include "qcentralserverclientconfigview.h"
#include "qobjectviewpoll.h"
#include "qhuxutils.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifobjectproxy.h"
#include "interfaces/settingsinterface.h"
#include "qassert.h"
#include "qjsonio.h"
#include "servermanagerclient/qservermanagerclientmessages.h"
#include "widgets/qformwidgets.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace {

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

template <class W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLineEdit* passwordEdit(const char* name, QWidget* parent)
{
    auto* edit = named(new QLineEdit(parent), name);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

bool sameConfig(const QCsClientConfig& a, const QCsClientConfig& b) { return toJson(a) == toJson(b); }

} // namespace

QCentralServerClientConfigView::QCentralServerClientConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    if (parent) {
        parent->setProperty("applyButton", true);
        connect(parent, SIGNAL(apply()), this, SLOT(saveConfiguration()));
    }
    // The page keeps no view state.
    delete localSettings;
    delete globalSettings;
    const QString objectName = viewObjectName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!core || !core->objects() || objectName.isEmpty() || !core->objects()->object(objectName, &m_proxy)
        || !m_proxy) {
        m_proxy = nullptr;
        return;
    }
    loadConfiguration();
}

QCentralServerClientConfigView::~QCentralServerClientConfigView()
{
    if (m_proxy)
        m_proxy->release();
}

void QCentralServerClientConfigView::buildForm()
{
    setWindowTitle(tr("Hux VUR Client"));
    auto* layout = new QVBoxLayout(this);
    m_tabWidget = named(new QTabWidget(this), "tabWidget");
    layout->addWidget(m_tabWidget);

    auto* tab1 = named(new QWidget(m_tabWidget), "tab1");
    auto* v1 = new QVBoxLayout(tab1);
    v1->addWidget(headerLabel(tr("General settings"), "configLabel_1", tab1));
    auto* general = new QFormLayout;
    v1->addLayout(general);
    m_dvrIdLineEdit = named(new QLineEdit(tab1), "dvrIdLineEdit");
    m_dvrIdLineEdit->setMinimumWidth(250);
    general->addRow(tr("Unique DVR ID:"), m_dvrIdLineEdit);
    m_reportIntervalSpinBox = named(new QSpinBox(tab1), "reportIntervalSpinBox");
    m_reportIntervalSpinBox->setRange(1, 1440);
    m_reportIntervalSpinBox->setValue(60);
    m_reportIntervalSpinBox->setSuffix(tr(" min"));
    general->addRow(tr("Report interval:"), m_reportIntervalSpinBox);
    m_generateButton = named(new QPushButton(tr("Send report now"), tab1), "pushButton_2");
    general->addRow(QString(), m_generateButton);
    v1->addWidget(headerLabel(tr("Hux VUR"), "configLabel_3", tab1));
    auto* bin = new QFormLayout;
    v1->addLayout(bin);
    m_binEnabledCheckBox = named(new QCheckBox(tr("Enabled"), tab1), "binEnabledCheckBox");
    m_binEnabledCheckBox->setChecked(true);
    bin->addRow(QString(), m_binEnabledCheckBox);
    m_addressLineEdit = named(new QLineEdit(tab1), "addressLineEdit");
    bin->addRow(tr("Address:"), m_addressLineEdit);
    m_portSpinBoxBin = makePortSpinBox("portSpinBoxBin", MinPort, tab1);
    bin->addRow(tr("Port:"), m_portSpinBoxBin);
    m_passwordLineEditBin = passwordEdit("passwordLineEditBin", tab1);
    bin->addRow(tr("Password:"), m_passwordLineEditBin);
    m_binSslCheckBox = named(new QCheckBox(tr("SSL Authentication"), tab1), "binSslCheckBox");
    bin->addRow(QString(), m_binSslCheckBox);
    auto* desc
        = named(new QLabel(tr("<b>Hux VUR</b> connection settings. All settings on this page should be "
                              "modified using <b>Hux VUR</b> application only."),
                    tab1),
            "descLabel");
    desc->setWordWrap(true);
    v1->addWidget(desc);
    v1->addStretch();
    m_tabWidget->addTab(tab1, tr("Hux VUR settings"));

    auto* tab2 = named(new QWidget(m_tabWidget), "tab_2");
    auto* v2 = new QVBoxLayout(tab2);
    v2->addWidget(headerLabel(tr("Http notifications"), "configLabel_2", tab2));
    auto* http = new QFormLayout;
    v2->addLayout(http);
    m_httpEnabledCheckBox = named(new QCheckBox(tr("Enabled"), tab2), "httpEnabledCheckBox");
    m_httpEnabledCheckBox->setChecked(true);
    http->addRow(QString(), m_httpEnabledCheckBox);
    m_hostLineEdit = named(new QLineEdit(tab2), "hostLineEdit");
    http->addRow(tr("Host:"), m_hostLineEdit);
    m_portSpinBoxHttp = makePortSpinBox("portSpinBoxHttp", MinPort, tab2);
    http->addRow(tr("Port:"), m_portSpinBoxHttp);
    m_urlLineEdit = named(new QLineEdit(tab2), "urlLineEdit");
    m_urlLineEdit->setMinimumWidth(250);
    http->addRow(tr("Url:"), m_urlLineEdit);
    m_loginLineEditHttp = named(new QLineEdit(tab2), "loginLineEditHttp");
    http->addRow(tr("Login:"), m_loginLineEditHttp);
    m_passwordLineEditHttp = passwordEdit("passwordLineEditHttp", tab2);
    http->addRow(tr("Password:"), m_passwordLineEditHttp);
    m_httpSslCheckBox = named(new QCheckBox(tr("SSL Authentication"), tab2), "httpSslCheckBox");
    http->addRow(QString(), m_httpSslCheckBox);
    auto* desc2
        = named(new QLabel(tr("<b>HTTP notifications</b> settings. If you enable this option HTTP request "
                              "will be invoked after each system event.  Enable it only if you want some "
                              "external application to be notified about system events. <b>Hux VUR</b> "
                              "does not require this option to be enabled."),
                    tab2),
            "descLabel_2");
    desc2->setWordWrap(true);
    v2->addWidget(desc2);
    v2->addStretch();
    m_tabWidget->addTab(tab2, tr("Third party systems integration "));

    connect(m_generateButton, &QPushButton::clicked, this, &QCentralServerClientConfigView::generateReport);
}

void QCentralServerClientConfigView::showConfig(const QCsClientConfig& config)
{
    m_reportIntervalSpinBox->setValue(int(config.reportsInterval / 60000));
    m_shownMinutes = m_reportIntervalSpinBox->value();
    m_binEnabledCheckBox->setChecked(config.binEnabled);
    m_addressLineEdit->setText(config.binServer.address);
    // Stored ports outside 1 to 65535 show as they are; Apply refuses them for a server in use.
    showPort(m_portSpinBoxBin, config.binServer.port);
    m_passwordLineEditBin->setText(config.binServer.password);
    m_binSslCheckBox->setChecked(config.binServer.sslEnabled);
    m_httpEnabledCheckBox->setChecked(config.httpEnabled);
    m_hostLineEdit->setText(config.httpServer.address);
    showPort(m_portSpinBoxHttp, config.httpServer.port);
    m_urlLineEdit->setText(config.httpServer.url);
    m_loginLineEditHttp->setText(config.httpServer.login);
    m_passwordLineEditHttp->setText(config.httpServer.password);
    m_httpSslCheckBox->setChecked(config.httpServer.sslEnabled);
}

void QCentralServerClientConfigView::loadConfiguration()
{
    Q_ASSERTL(m_proxy->isConnected());
    IfIoManager* io = m_app->core()->ioManager();
    IfCsGetClientConfig* get = nullptr;
    if (io && io->create(&get) && get) {
        m_proxy->send(get);
        if (executeCmd(get, this, m_app->log(), tr("Unable to get configuration!"))) {
            m_stored = get->res();
            m_storedRead = true;
            showConfig(m_stored);
        }
        get->release();
    }
    IfCsGetClientDvrId* id = nullptr;
    if (io && io->create(&id) && id) {
        m_proxy->send(id);
        if (executeCmd(id, this, m_app->log(), tr("Unable to get configuration!"))) {
            m_storedDvrId = id->res().dvrId;
            m_dvrIdLineEdit->setText(m_storedDvrId);
        }
        id->release();
    }
}

QCsClientConfig QCentralServerClientConfigView::formConfig() const
{
    // What the form cannot show, or shows rounded, starts as read.
    QCsClientConfig c = m_storedRead ? m_stored : QCsClientConfig();
    if (!m_storedRead || m_reportIntervalSpinBox->value() != m_shownMinutes)
        c.reportsInterval = qint64(m_reportIntervalSpinBox->value()) * 60000;
    c.binEnabled = m_binEnabledCheckBox->isChecked();
    c.binServer.sslEnabled = m_binSslCheckBox->isChecked();
    c.binServer.address = m_addressLineEdit->text();
    c.binServer.port = m_portSpinBoxBin->value();
    c.binServer.password = m_passwordLineEditBin->text();
    c.httpEnabled = m_httpEnabledCheckBox->isChecked();
    c.httpServer.sslEnabled = m_httpSslCheckBox->isChecked();
    c.httpServer.url = m_urlLineEdit->text();
    c.httpServer.address = m_hostLineEdit->text();
    c.httpServer.port = m_portSpinBoxHttp->value();
    c.httpServer.login = m_loginLineEditHttp->text();
    c.httpServer.password = m_passwordLineEditHttp->text();
    return c;
}

void QCentralServerClientConfigView::saveConfiguration()
{
    if (!m_proxy)
        return;
    // A server in use needs a port it can be reached on; a switched-off one keeps what it has.
    QString why;
    if (m_binEnabledCheckBox->isChecked())
        why = takePort(m_portSpinBoxBin);
    if (why.isEmpty() && m_httpEnabledCheckBox->isChecked())
        why = takePort(m_portSpinBoxHttp);
    if (!why.isEmpty()) {
        QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Warning!"), why, QMessageBox::Ok);
        return;
    }
    IfIoManager* io = m_app->core()->ioManager();
    IfCsSetClientConfig* set = nullptr;
    if (io && io->create(&set) && set) {
        set->req() = formConfig();
        if (!sameConfig(set->req(), m_stored)) {
            m_proxy->send(set);
            if (executeCmd(set, this, m_app->log(), tr("Unable to set configuration!"))) {
                m_stored = set->req();
                m_storedRead = true;
                m_shownMinutes = m_reportIntervalSpinBox->value();
            }
        }
        set->release();
    }
    IfCsSetClientDvrId* id = nullptr;
    if (io && io->create(&id) && id) {
        id->req().dvrId = m_dvrIdLineEdit->text();
        if (id->req().dvrId != m_storedDvrId) {
            m_proxy->send(id);
            if (executeCmd(id, this, m_app->log(), tr("Unable to set configuration!")))
                m_storedDvrId = id->req().dvrId;
        }
        id->release();
    }
}

void QCentralServerClientConfigView::generateReport()
{
    if (!m_proxy || !m_proxy->isConnected())
        return;
    IfCsGenerateDvrReportMsg* msg = nullptr;
    if (!m_app->core()->ioManager()->create(&msg) || !msg)
        return;
    m_proxy->send(msg);
    msg->release();
    QHuxUtils::showMessage(QMessageBox::Information, this, tr("DVR Report"),
        tr("Report request has been sent. Please inspect logs to see the result."), QMessageBox::Ok);
}
