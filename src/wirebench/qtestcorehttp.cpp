#include "qtestcorehttp.h"

#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "qassert.h"
#include "qxmlio.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUuid>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>
#include <QtNetwork/QAuthenticator>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>
#include <QtXml/QDomDocument>

#include <QtNetwork/QHostInfo>

#include <algorithm>
#include <cstring>

namespace {

// Identifiers come from the server: each goes into the query percent-encoded, so that "&", "#" or
// "=" inside one cannot add or replace query keys (the server decodes the values).
QString enc(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// Qt's stream reader refuses the expansion of nested entities; DOM documents are read through it.
bool parseXml(const QByteArray& bytes, QDomDocument* document)
{
    QXmlStreamReader reader(QString::fromUtf8(bytes));
    return document->setContent(&reader, false);
}

const char* const kSoapNamespaces[][2] = {
    { "SOAP-ENV", "http://www.w3.org/2003/05/soap-envelope" },
    { "SOAP-ENC", "http://www.w3.org/2003/05/soap-encoding" },
    { "xsi", "http://www.w3.org/2001/XMLSchema-instance" },
    { "xsd", "http://www.w3.org/2001/XMLSchema" },
    { "c14n", "http://www.w3.org/2001/10/xml-exc-c14n#" },
    { "wsu", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd" },
    { "xenc", "http://www.w3.org/2001/04/xmlenc#" },
    { "ds", "http://www.w3.org/2000/09/xmldsig#" },
    { "wsse", "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd" },
    { "wsa5", "http://www.w3.org/2005/08/addressing" },
    { "xop", "http://www.w3.org/2004/08/xop/include" },
    { "wsa", "http://schemas.xmlsoap.org/ws/2004/08/addressing" },
    { "wsaw", "http://www.w3.org/2006/05/addressing/wsdl" },
    { "wsdl", "http://schemas.xmlsoap.org/wsdl/" },
    { "wsoap12", "http://schemas.xmlsoap.org/wsdl/soap12/" },
    { "wsp", "http://www.w3.org/ns/ws-policy" },
    { "wsnt", "http://docs.oasis-open.org/wsn/b-2" },
    { "wstop", "http://docs.oasis-open.org/wsn/t-1" },
    { "wsrfbf", "http://docs.oasis-open.org/wsrf/bf-2" },
    { "wsrfr", "http://docs.oasis-open.org/wsrf/r-2" },
    { "tt", "http://www.onvif.org/ver10/schema" },
    { "ter", "http://www.onvif.org/ver10/error" },
    { "tns1", "http://www.onvif.org/ver10/topics" },
    { "tds", "http://www.onvif.org/ver10/device/wsdl" },
    { "trt", "http://www.onvif.org/ver10/media/wsdl" },
    { "tr2", "http://www.onvif.org/ver20/media/wsdl" },
    { "tptz", "http://www.onvif.org/ver20/ptz/wsdl" },
    { "timg", "http://www.onvif.org/ver20/imaging/wsdl" },
    { "tev", "http://www.onvif.org/ver10/events/wsdl" },
    { "tmd", "http://www.onvif.org/ver10/deviceIO/wsdl" },
    { "tan", "http://www.onvif.org/ver20/analytics/wsdl" },
    { "tad", "http://www.onvif.org/ver10/analyticsdevice/wsdl" },
    { "trc", "http://www.onvif.org/ver10/recording/wsdl" },
    { "trp", "http://www.onvif.org/ver10/replay/wsdl" },
    { "tse", "http://www.onvif.org/ver10/search/wsdl" },
    { "trv", "http://www.onvif.org/ver10/receiver/wsdl" },
    { "tls", "http://www.onvif.org/ver10/display/wsdl" },
    { "tac", "http://www.onvif.org/ver10/accesscontrol/wsdl" },
    { "tdc", "http://www.onvif.org/ver10/doorcontrol/wsdl" },
    { "pt", "http://www.onvif.org/ver10/pacs" },
    { "tar", "http://www.onvif.org/ver10/accessrules/wsdl" },
    { "tcr", "http://www.onvif.org/ver10/credential/wsdl" },
    { "tsc", "http://www.onvif.org/ver10/schedule/wsdl" },
    { "tas", "http://www.onvif.org/ver10/advancedsecurity/wsdl" },
    { "tpv", "http://www.onvif.org/ver10/provisioning/wsdl" },
    { "tth", "http://www.onvif.org/ver10/thermal/wsdl" },
    { "tup", "http://www.onvif.org/ver10/uplink/wsdl" },
    { "tab", "http://www.onvif.org/ver10/authenticationbehavior/wsdl" },
};

} // namespace

QTestCoreHttp::QTestCoreHttp(HuxInterface* hux, QWidget* parent)
    : QMainWindow(parent)
    , m_hux(hux)
{
    buildForm();
    IconManagerInterface* icons = m_hux ? m_hux->icons() : nullptr;
    m_form.deviceComboBox->setIconManager(icons);
    m_form.objectComboBox->setIconManager(icons);

    connect(m_form.clearCmdPushButton, &QPushButton::clicked, this, &QTestCoreHttp::clearCmdFields);
    connect(m_form.deviceComboBox, &QXmlComboBox::currentItemChanged, this, &QTestCoreHttp::currentDeviceChanged);
    connect(m_form.cmdComboBox, &QComboBox::currentTextChanged, this, &QTestCoreHttp::currentCmdChanged);
    connect(m_form.sendCmdPushButton, &QPushButton::clicked, this, &QTestCoreHttp::sendCmd);
    connect(m_form.onvifSendPushButton, &QPushButton::clicked, this, &QTestCoreHttp::sendOnvifCmd);
    connect(m_form.monitorButton, &QPushButton::clicked, this, &QTestCoreHttp::monitor);
    connect(m_form.reloadDevicesPushButton, &QPushButton::clicked, this, &QTestCoreHttp::reloadDevices);
    connect(m_form.objectComboBox, &QXmlComboBox::currentItemChanged, this, &QTestCoreHttp::refreshUri);
    connect(m_form.jsonCheckBox, &QCheckBox::toggled, this, &QTestCoreHttp::jsonModeChanged);

    // Every registered name, in byte order.
    IfApp* core = m_hux ? m_hux->core() : nullptr;
    QByteArrayList names = core && core->ioManager() ? core->ioManager()->names() : QByteArrayList();
    std::sort(names.begin(), names.end(),
        [](const QByteArray& a, const QByteArray& b) { return std::strcmp(a.constData(), b.constData()) < 0; });
    {
        const QSignalBlocker blocker(m_form.cmdComboBox);
        for (const QByteArray& name : qAsConst(names))
            m_form.cmdComboBox->addItem(QString::fromLatin1(name));
        m_form.cmdComboBox->setCurrentIndex(-1);
    }
}

QTestCoreHttp::~QTestCoreHttp() = default;

void QTestCoreHttp::buildForm()
{
    setObjectName(QStringLiteral("QTestCoreHttp"));
    resize(879, 588);
    setWindowTitle(tr("Http API Test"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };

    auto* connection = new QHBoxLayout;
    connection->addWidget(new QLabel(tr("Host :")));
    m_form.hostLineEdit = static_cast<QLineEdit*>(named(new QLineEdit(QHostInfo::localHostName()), "hostLineEdit"));
    connection->addWidget(m_form.hostLineEdit);
    connection->addWidget(new QLabel(tr("Port :")));
    m_form.portLineEdit = static_cast<QLineEdit*>(named(new QLineEdit(QStringLiteral("8080")), "portLineEdit"));
    connection->addWidget(m_form.portLineEdit);
    connection->addWidget(new QLabel(tr("Login :")));
    m_form.loginLineEdit = static_cast<QLineEdit*>(named(new QLineEdit, "loginLineEdit"));
    connection->addWidget(m_form.loginLineEdit);
    connection->addWidget(new QLabel(tr("Password :")));
    m_form.passwordLineEdit = static_cast<QLineEdit*>(named(new QLineEdit, "passwordLineEdit"));
    m_form.passwordLineEdit->setEchoMode(QLineEdit::Password);
    connection->addWidget(m_form.passwordLineEdit);
    m_form.httpsCheckBox = static_cast<QCheckBox*>(named(new QCheckBox(tr("HTTPS")), "httpsCheckBox"));
    connection->addWidget(m_form.httpsCheckBox);
    connection->addStretch(1);
    m_form.reloadDevicesPushButton
        = static_cast<QPushButton*>(named(new QPushButton(tr("Connect")), "reloadDevicesPushButton"));
    connection->addWidget(m_form.reloadDevicesPushButton);
    layout->addLayout(connection);

    auto* target = new QHBoxLayout;
    target->addWidget(new QLabel(tr("Device : ")));
    m_form.deviceComboBox = static_cast<QXmlComboBox*>(named(new QXmlComboBox, "deviceComboBox"));
    target->addWidget(m_form.deviceComboBox);
    target->addWidget(new QLabel(tr("Object :")));
    m_form.objectComboBox = static_cast<QXmlComboBox*>(named(new QXmlComboBox, "objectComboBox"));
    target->addWidget(m_form.objectComboBox, 1);
    layout->addLayout(target);

    m_form.tabWidget = static_cast<QTabWidget*>(named(new QTabWidget, "tabWidget"));
    layout->addWidget(m_form.tabWidget);

    auto* cmdTab = named(new QWidget, "cmdTab");
    auto* cmdLayout = new QVBoxLayout(cmdTab);
    auto* cmdRow = new QHBoxLayout;
    cmdRow->addWidget(new QLabel(tr("Command name :")));
    m_form.cmdComboBox = static_cast<QComboBox*>(named(new QComboBox, "cmdComboBox"));
    m_form.cmdComboBox->setMaxVisibleItems(50);
    m_form.cmdComboBox->setIconSize(QSize(20, 20));
    cmdRow->addWidget(m_form.cmdComboBox, 1);
    m_form.jsonCheckBox = static_cast<QCheckBox*>(named(new QCheckBox(tr("JSON")), "jsonCheckBox"));
    cmdRow->addWidget(m_form.jsonCheckBox);
    m_form.sendCmdPushButton = static_cast<QPushButton*>(named(new QPushButton(tr("Send command")), "sendCmdPushButton"));
    cmdRow->addWidget(m_form.sendCmdPushButton);
    m_form.clearCmdPushButton = static_cast<QPushButton*>(named(new QPushButton(tr("Clear")), "clearCmdPushButton"));
    cmdRow->addWidget(m_form.clearCmdPushButton);
    cmdLayout->addLayout(cmdRow);
    auto* uriRow = new QHBoxLayout;
    uriRow->addWidget(new QLabel(tr("URI")));
    m_form.cmdUriLineEdit = static_cast<QLineEdit*>(named(new QLineEdit, "cmdUriLineEdit"));
    uriRow->addWidget(m_form.cmdUriLineEdit);
    cmdLayout->addLayout(uriRow);
    cmdLayout->addWidget(new QLabel(tr("Request template ( edit before use )")));
    m_form.cmdRequestTextEdit = static_cast<QTextEdit*>(named(new QTextEdit, "cmdRequestTextEdit"));
    m_form.cmdRequestTextEdit->setLineWrapMode(QTextEdit::NoWrap);
    m_form.cmdRequestTextEdit->setAcceptRichText(false);
    // The templates are indented with spaces: Tab moves on, so the window can be worked by keyboard.
    m_form.cmdRequestTextEdit->setTabChangesFocus(true);
    cmdLayout->addWidget(m_form.cmdRequestTextEdit);
    auto* replyRow = new QHBoxLayout;
    m_form.cmdReplyLabel = static_cast<QLabel*>(named(new QLabel(tr("Response")), "cmdReplyLabel"));
    replyRow->addWidget(m_form.cmdReplyLabel);
    m_form.cmdReplyCodeLineEdit = static_cast<QLineEdit*>(named(new QLineEdit, "cmdReplyCodeLineEdit"));
    replyRow->addWidget(m_form.cmdReplyCodeLineEdit);
    cmdLayout->addLayout(replyRow);
    m_form.cmdReplyTextEdit = static_cast<QTextEdit*>(named(new QTextEdit, "cmdReplyTextEdit"));
    m_form.cmdReplyTextEdit->setLineWrapMode(QTextEdit::NoWrap);
    m_form.cmdReplyTextEdit->setReadOnly(true);
    // Read-only, but its text can be selected and copied from the keyboard too.
    m_form.cmdReplyTextEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_form.cmdReplyTextEdit->setAcceptRichText(false);
    cmdLayout->addWidget(m_form.cmdReplyTextEdit);
    m_form.tabWidget->addTab(cmdTab, tr("Command"));

    auto* notifyTab = named(new QWidget, "notifyTab");
    auto* notifyLayout = new QVBoxLayout(notifyTab);
    notifyLayout->addWidget(new QLabel(tr("URI")));
    auto* msgRow = new QHBoxLayout;
    m_form.msgUriLineEdit = static_cast<QLineEdit*>(named(new QLineEdit, "msgUriLineEdit"));
    msgRow->addWidget(m_form.msgUriLineEdit);
    m_form.monitorButton = static_cast<QPushButton*>(named(new QPushButton(tr("Monitor")), "monitorButton"));
    msgRow->addWidget(m_form.monitorButton);
    notifyLayout->addLayout(msgRow);
    m_form.monitorTextEdit = static_cast<QPlainTextEdit*>(named(new QPlainTextEdit, "monitorTextEdit"));
    m_form.monitorTextEdit->setReadOnly(true);
    notifyLayout->addWidget(m_form.monitorTextEdit);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel(tr("HTTP status code:")));
    m_form.msgStatusLineEdit = static_cast<QLineEdit*>(named(new QLineEdit, "msgStatusLineEdit"));
    m_form.msgStatusLineEdit->setReadOnly(true);
    statusRow->addWidget(m_form.msgStatusLineEdit);
    notifyLayout->addLayout(statusRow);
    m_form.tabWidget->addTab(notifyTab, tr("Notifies"));

    m_form.tabWidget->addTab(named(new QWidget, "videoTab"), tr("Video"));
    m_form.tabWidget->addTab(named(new QWidget, "audioTab"), tr("Audio"));

    m_form.onvifTab = named(new QWidget, "onvifTab");
    auto* onvifLayout = new QVBoxLayout(m_form.onvifTab);
    auto* onvifUriRow = new QHBoxLayout;
    onvifUriRow->addWidget(new QLabel(tr("URI")));
    m_form.onvifUriLineEdit = new QLineEdit(QStringLiteral("/onvif/device_service"));
    onvifUriRow->addWidget(m_form.onvifUriLineEdit);
    m_form.onvifSendPushButton = new QPushButton(tr("Send"));
    onvifUriRow->addWidget(m_form.onvifSendPushButton);
    onvifLayout->addLayout(onvifUriRow);
    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(new QLabel(QStringLiteral("<SOAP-ENV:Header>")));
    m_form.onvifAuthCheckBox = new QCheckBox(tr("ONVIF auth"));
    m_form.onvifAuthCheckBox->setChecked(true);
    headerRow->addWidget(m_form.onvifAuthCheckBox);
    onvifLayout->addLayout(headerRow);
    m_form.onvifHeaderTextEdit = new QTextEdit;
    m_form.onvifHeaderTextEdit->setAcceptRichText(false);
    m_form.onvifHeaderTextEdit->setMaximumHeight(160);
    onvifLayout->addWidget(m_form.onvifHeaderTextEdit);
    auto* bodyLabel = new QLabel;
    bodyLabel->setTextFormat(Qt::PlainText);
    bodyLabel->setText(QStringLiteral("</SOAP-ENV:Header>\n<SOAP-ENV:Body>"));
    onvifLayout->addWidget(bodyLabel);
    m_form.onvifBodyTextEdit = new QTextEdit;
    m_form.onvifBodyTextEdit->setAcceptRichText(false);
    m_form.onvifBodyTextEdit->setPlainText(QStringLiteral("<tdc:GetDoorList/>"));
    m_form.onvifBodyTextEdit->setMaximumHeight(160);
    onvifLayout->addWidget(m_form.onvifBodyTextEdit);
    auto* endLabel = new QLabel;
    endLabel->setTextFormat(Qt::PlainText);
    endLabel->setText(QStringLiteral("</SOAP-ENV:Body>"));
    onvifLayout->addWidget(endLabel);
    auto* responseRow = new QHBoxLayout;
    responseRow->addWidget(new QLabel(tr("Response")));
    m_form.onvifStatusLineEdit = new QLineEdit;
    responseRow->addWidget(m_form.onvifStatusLineEdit);
    onvifLayout->addLayout(responseRow);
    m_form.onvifReplyTextEdit = new QTextEdit;
    m_form.onvifReplyTextEdit->setReadOnly(true);
    m_form.onvifReplyTextEdit->setLineWrapMode(QTextEdit::NoWrap);
    onvifLayout->addWidget(m_form.onvifReplyTextEdit);
    m_form.tabWidget->addTab(m_form.onvifTab, tr("Onvif"));
    m_form.tabWidget->setCurrentIndex(0);

    setCentralWidget(central);
    setMenuBar(new QMenuBar(this));
    addToolBar(Qt::TopToolBarArea, new QToolBar(this));
    setStatusBar(new QStatusBar(this));

    m_form.monitorTextEdit->setMaximumBlockCount(MonitorParagraphs);
    // The window shows the "Command" and "Notifies" tabs only. The SOAP page leaves the tab widget
    // but stays with the window, so that its send still works when called.
    for (const char* name : { "videoTab", "audioTab" }) {
        QWidget* page = m_form.tabWidget->findChild<QWidget*>(QLatin1String(name));
        m_form.tabWidget->removeTab(m_form.tabWidget->indexOf(page));
        delete page;
    }
    m_form.tabWidget->removeTab(m_form.tabWidget->indexOf(m_form.onvifTab));
    m_form.onvifTab->setParent(this);
    m_form.onvifTab->hide();
}

void QTestCoreHttp::showMessage(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, this);
    box.exec();
}

QUrl QTestCoreHttp::urlFor(const QString& pathAndQuery) const
{
    QUrl url(pathAndQuery, QUrl::TolerantMode);
    url.setScheme(m_form.httpsCheckBox->isChecked() ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(m_form.hostLineEdit->text());
    url.setPort(m_form.portLineEdit->text().toInt(nullptr, 10));
    return url;
}

bool QTestCoreHttp::waitFor(QNetworkReply* reply)
{
    QPointer<QNetworkReply> guard(reply);
    if (reply->isFinished())
        return true;
    // Cancel aborts the reply: a server that never answers must not hold the tool for ever.
    QProgressDialog busy(tr("Please wait ..."), tr("Cancel"), 0, 0, this);
    busy.setWindowModality(Qt::WindowModal);
    busy.setMinimumDuration(0);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
    connect(&busy, &QProgressDialog::canceled, reply, &QNetworkReply::abort);
    busy.show();
    if (!reply->isFinished())
        loop.exec();
    return !guard.isNull();
}

QByteArray QTestCoreHttp::request(const QString& pathAndQuery, const QByteArray& body, int* status,
    const QByteArray& contentType, Answer answer)
{
    if (!m_network)
        return QByteArray();
    QNetworkRequest request(urlFor(pathAndQuery));
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    if (contentType.isEmpty())
        request.setRawHeader("Accept",
            m_jsonMode && answer == Answer::InMode ? "application/json" : "application/xml; charset=utf-8");
    else
        request.setRawHeader("Content-Type", contentType);
    QNetworkReply* reply = m_network->post(request, body);
    if (!waitFor(reply)) {
        if (status)
            *status = 0;
        return QByteArray();
    }
    // Qt ends a reply itself once the same credentials were refused again, before the third offer:
    // a refused login is reported here, as the offers would have ended.
    if (reply->error() == QNetworkReply::AuthenticationRequiredError && reply->property("retryCount").toInt() > 0)
        showMessage(QMessageBox::Critical, tr("Error"), QStringLiteral("authorization failed !"));
    else if (reply->error() != QNetworkReply::NoError)
        showMessage(QMessageBox::Critical, tr("Error"), reply->errorString());
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray result = reply->readAll();
    reply->deleteLater();
    return result;
}

void QTestCoreHttp::reloadDevices()
{
    // Ends every reply of the previous connection, the monitor stream included.
    delete m_network;
    m_monitorReply = nullptr;
    m_network = new QNetworkAccessManager(this);
    connect(m_network, &QNetworkAccessManager::authenticationRequired, this, &QTestCoreHttp::authenticationRequired,
        Qt::DirectConnection);

    // What was shown of the old connection goes with it.
    clearCmdFields();
    m_form.cmdUriLineEdit->clear();
    m_form.msgUriLineEdit->clear();
    m_form.monitorTextEdit->clear();
    m_form.msgStatusLineEdit->clear();

    int status = 0;
    const QByteArray reply
        = request(QStringLiteral("/api/deviceList"), QByteArray(), &status, QByteArray(), Answer::Xml);
    if (status != 200)
        return;
    QDomDocument document;
    if (!deviceItems(reply, &document)) {
        setObjectItems(QStringLiteral("<item/>"));
        QDomDocument empty;
        empty.setContent(QStringLiteral("<item/>"));
        m_form.deviceComboBox->setContent(empty.documentElement(), false, false);
        showMessage(QMessageBox::Critical, tr("Error"), tr("The server's device list is not valid XML."));
        return;
    }
    m_form.deviceComboBox->setContent(document.documentElement(), false, false);
    {
        // No device chosen until the user picks one.
        const QSignalBlocker blocker(m_form.deviceComboBox);
        m_form.deviceComboBox->tree()->setCurrentItem(nullptr);
        m_form.deviceComboBox->setCurrentIndex(-1);
    }
    currentDeviceChanged(m_form.deviceComboBox->selectedObject());
    showMessage(QMessageBox::Information, tr("Http"),
        tr("Server connected successfully. You can select target device and object."));
}

void QTestCoreHttp::setObjectItems(const QString& xml)
{
    QDomDocument document;
    document.setContent(xml);
    m_form.objectComboBox->setContent(document.documentElement(), false, false);
}

void QTestCoreHttp::currentDeviceChanged(const QString& device)
{
    if (device.isEmpty()) {
        setObjectItems(QStringLiteral("<item/>"));
        return;
    }
    int status = 0;
    const QByteArray schema = request(
        QStringLiteral("/api/schema?device=%1").arg(enc(device)), QByteArray(), &status, QByteArray(), Answer::Xml);
    if (status != 200)
        return;
    IfApp* core = m_hux ? m_hux->core() : nullptr;
    if (!core || !core->devices())
        return;
    QDomDocument document;
    if (!objectItems(core->devices(), schema, &document))
        showMessage(QMessageBox::Critical, tr("Error"), tr("The schema of %1 is not valid XML.").arg(device));
    const QDomElement items = document.documentElement();
    m_form.objectComboBox->setContent(items, false, false);
    if (m_form.objectComboBox->selectedObject().isEmpty() && m_form.objectComboBox->count() > 0)
        m_form.objectComboBox->setSelectedObjectNoSignals(m_form.objectComboBox->objectAt(0));
    refreshUri();
}

bool QTestCoreHttp::deviceItems(const QByteArray& reply, QDomDocument* items)
{
    return items && parseXml(reply, items);
}

bool QTestCoreHttp::objectItems(IfDeviceManager* devices, const QByteArray& schema, QDomDocument* document)
{
    if (!document)
        return false;
    *document = QDomDocument();
    QDomElement items = document->createElement(QStringLiteral("item"));
    document->appendChild(items);
    IfDeviceInfo* created = nullptr;
    if (!devices || !devices->createDetachedDevice(QStringLiteral("deviceName"), &created) || !created)
        return false;
    const QIfPtr<IfDeviceInfo> description = QIfPtr<IfDeviceInfo>::adopt(created);
    QDomDocument parsed;
    if (!parseXml(schema, &parsed) || !description->loadSchema(QString::fromUtf8(schema)))
        return false;
    QDeviceTreeOptions options;
    options.configuration = true;
    options.streamKinds = 1;
    options.categories = false;
    options.typeNodes = false;
    description->buildTree(QString(), items, options);
    // An object without a title shows its own name.
    const QString suffix = QStringLiteral("..deviceName");
    for (QDomElement e = items.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString object = e.attribute(QStringLiteral("object"));
        if (e.attribute(QStringLiteral("text")).isEmpty() && !object.isEmpty()) {
            QString text = object;
            if (text.endsWith(suffix))
                text.chop(suffix.size());
            e.setAttribute(QStringLiteral("text"), text);
        }
    }
    return true;
}

void QTestCoreHttp::refreshUri()
{
    const QString command = m_form.cmdComboBox->currentText();
    const QString device = m_form.deviceComboBox->selectedObject();
    const QString object = m_form.objectComboBox->selectedObject();
    if (device.isEmpty() || object.isEmpty()) {
        m_form.cmdUriLineEdit->clear();
        return;
    }
    QConfigItemInfo item;
    QChannelInfo channel;
    if (item.parse(object) && item.isValid()) {
        if (!command.isEmpty())
            m_form.cmdUriLineEdit->setText(
                QStringLiteral("/api/%1?device=%2&object=%3").arg(enc(command), enc(device), enc(item.object)));
        m_form.msgUriLineEdit->setText(
            QStringLiteral("/api/monitor?device=%1&object=%2").arg(enc(device), enc(item.object)));
    } else if (channel.parse(object) && channel.isValid()) {
        const QString number = QString::number(channel.number);
        if (!command.isEmpty())
            m_form.cmdUriLineEdit->setText(QStringLiteral("/api/%1?device=%2&object=%3&number=%4")
                                               .arg(enc(command), enc(device), enc(channel.type), number));
        m_form.msgUriLineEdit->setText(QStringLiteral("/api/monitor?device=%1&object=%2&number=%3")
                                           .arg(enc(device), enc(channel.type), number));
    } else {
        showMessage(QMessageBox::Critical, tr("Error"), tr("Invalid object %1").arg(object));
    }
}

void QTestCoreHttp::currentCmdChanged(const QString& name)
{
    clearCmdFields();
    IfApp* core = m_hux ? m_hux->core() : nullptr;
    IfMsgBase* created = nullptr;
    if (!core || !core->ioManager() || !core->ioManager()->create(name.toLatin1().constData(), &created)
        || !created) {
        showMessage(QMessageBox::Critical, tr("Error"), tr("Can't create this command !"));
        return;
    }
    const QIfPtr<IfMsgBase> message = QIfPtr<IfMsgBase>::adopt(created);
    const QIfPtr<IfCmd> command = message.query<IfCmd>();
    const QIfPtr<IfMsg> notification = command ? QIfPtr<IfMsg>() : message.query<IfMsg>();
    if (!command && !notification) {
        showMessage(QMessageBox::Critical, tr("Error"), tr("Unknown command !"));
        return;
    }
    m_form.cmdReplyLabel->setText(command ? tr("Reply") : tr("This is message, no reply expected"));
    QByteArray text;
    if (m_jsonMode) {
        const QJsonValue value = command ? command->requestToJson() : notification->dataToJson();
        Q_ASSERTL(value.isObject());
        text = QJsonDocument(value.isObject() ? value.toObject() : QJsonObject()).toJson(QJsonDocument::Indented);
    } else {
        QXmlStreamWriter stream(&text);
        stream.setAutoFormatting(true);
        QXmlIoWriter writer(&stream, false);
        if (command)
            command->writeRequestXml(writer);
        else
            notification->writeDataXml(writer);
    }
    m_form.cmdRequestTextEdit->setPlainText(QString::fromUtf8(text));
    refreshUri();
}

void QTestCoreHttp::jsonModeChanged(bool json)
{
    m_jsonMode = json;
    currentCmdChanged(m_form.cmdComboBox->currentText());
}

void QTestCoreHttp::clearCmdFields()
{
    m_form.cmdReplyCodeLineEdit->clear();
    m_form.cmdReplyTextEdit->clear();
    m_form.cmdRequestTextEdit->clear();
}

void QTestCoreHttp::sendCmd()
{
    const QString uri = m_form.cmdUriLineEdit->text();
    if (uri.isEmpty()) {
        showMessage(QMessageBox::Critical, tr("Error"),
            tr("URI can not be empty ! Select correct device, object and command."));
        return;
    }
    int status = 0;
    const QByteArray reply = request(uri, m_form.cmdRequestTextEdit->toPlainText().toUtf8(), &status);
    QString shown;
    if (m_jsonMode) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
        if (error.error == QJsonParseError::NoError)
            shown = QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    } else {
        QDomDocument document;
        if (parseXml(reply, &document))
            shown = document.toString(1);
    }
    m_form.cmdReplyTextEdit->setPlainText(shown);
    m_form.cmdReplyCodeLineEdit->setText(QString::number(status));
}

void QTestCoreHttp::monitor()
{
    if (!m_network)
        return;
    m_form.monitorTextEdit->clear();
    m_form.msgStatusLineEdit->clear();
    // The stream follows the HTTPS box as the commands do: the login never travels in the clear
    // when TLS was asked for.
    const QUrl url = urlFor(m_form.msgUriLineEdit->text());
    if (m_monitorReply) {
        QNetworkReply* previous = m_monitorReply;
        m_monitorReply = nullptr;
        previous->disconnect(this);
        previous->close();
        previous->deleteLater();
    }
    QNetworkReply* reply = m_network->get(QNetworkRequest(url));
    m_monitorReply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &QTestCoreHttp::monitorRead);
    connect(reply, &QNetworkReply::finished, this, &QTestCoreHttp::showMsgStatus);
}

void QTestCoreHttp::monitorRead()
{
    if (!m_monitorReply)
        return;
    m_form.monitorTextEdit->appendPlainText(QString::fromUtf8(m_monitorReply->readAll()));
}

void QTestCoreHttp::showMsgStatus()
{
    if (!m_monitorReply)
        return;
    m_form.msgStatusLineEdit->setText(
        QStringLiteral("%1 %2")
            .arg(m_monitorReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
            .arg(m_monitorReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
}

void QTestCoreHttp::authenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    if (!reply || !authenticator)
        return;
    const int retry = reply->property("retryCount").toInt();
    if (retry < AuthenticationOffers) {
        authenticator->setUser(m_form.loginLineEdit->text());
        authenticator->setPassword(m_form.passwordLineEdit->text());
        reply->setProperty("retryCount", retry + 1);
        return;
    }
    showMessage(QMessageBox::Critical, tr("Error"), QStringLiteral("authorization failed !"));
}

QList<QPair<QString, QString>> QTestCoreHttp::soapNamespaces()
{
    QList<QPair<QString, QString>> list;
    for (const auto& entry : kSoapNamespaces)
        list.append({ QString::fromLatin1(entry[0]), QString::fromLatin1(entry[1]) });
    return list;
}

QString QTestCoreHttp::usernameToken(
    const QString& user, const QString& password, const QByteArray& nonce, const QString& created)
{
    const QByteArray digest
        = QCryptographicHash::hash(nonce + created.toUtf8() + password.toUtf8(), QCryptographicHash::Sha1);
    const QString crlf = QStringLiteral("\r\n");
    return QStringLiteral("<wsse:Security SOAP-ENV:mustUnderstand=\"true\">") + crlf
        + QStringLiteral("<wsse:UsernameToken>") + crlf + QStringLiteral("<wsse:Username>")
        + user.toHtmlEscaped() + QStringLiteral("</wsse:Username>") + crlf
        + QStringLiteral("<wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
                         "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">")
        + QString::fromLatin1(digest.toBase64()) + QStringLiteral("</wsse:Password>") + crlf
        + QStringLiteral("<wsse:Nonce>") + QString::fromLatin1(nonce.toBase64()) + QStringLiteral("</wsse:Nonce>")
        + crlf + QStringLiteral("<wsu:Created>") + created.toHtmlEscaped() + QStringLiteral("</wsu:Created>")
        + crlf + QStringLiteral("</wsse:UsernameToken>") + crlf + QStringLiteral("</wsse:Security>");
}

QByteArray QTestCoreHttp::soapEnvelope(const QString& header, const QString& body)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + crlf
        + QStringLiteral("<SOAP-ENV:Envelope");
    for (const auto& entry : kSoapNamespaces)
        text += QStringLiteral(" xmlns:%1=\"%2\"").arg(QLatin1String(entry[0]), QLatin1String(entry[1]));
    text += QStringLiteral(">") + crlf + QStringLiteral("<SOAP-ENV:Header>") + crlf + header + crlf
        + QStringLiteral("</SOAP-ENV:Header>") + crlf + QStringLiteral("<SOAP-ENV:Body>") + crlf + body + crlf
        + QStringLiteral("</SOAP-ENV:Body>") + crlf + QStringLiteral("</SOAP-ENV:Envelope>") + crlf;
    return text.toUtf8();
}

void QTestCoreHttp::sendOnvifCmd()
{
    if (!m_network)
        reloadDevices();
    QString header;
    if (m_form.onvifAuthCheckBox->isChecked()) {
        const QByteArray nonce = QUuid::createUuid().toRfc4122();
        const QString created = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        header = usernameToken(m_form.loginLineEdit->text(), m_form.passwordLineEdit->text(), nonce, created);
    }
    const QString extra = m_form.onvifHeaderTextEdit->toPlainText();
    if (!extra.isEmpty())
        header += (header.isEmpty() ? QString() : QStringLiteral("\r\n")) + extra;
    const QByteArray envelope = soapEnvelope(header, m_form.onvifBodyTextEdit->toPlainText());
    qDebug().noquote() << QString::fromUtf8(envelope);
    int status = 0;
    // Over https when the HTTPS box is on, like every other request of the window.
    const QByteArray reply = request(m_form.onvifUriLineEdit->text(), envelope, &status,
        QByteArrayLiteral("application/soap+xml; charset=utf-8"));
    QDomDocument document;
    m_form.onvifReplyTextEdit->setPlainText(parseXml(reply, &document) ? document.toString(1) : QString());
    m_form.onvifStatusLineEdit->setText(QString::number(status));
}
