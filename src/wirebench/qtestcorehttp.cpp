#include "qtestcorehttp.h"

#include "qwirebenchconnection.h"
#include "qwirebenchmonitor.h"
#include "qwirebenchreply.h"
#include "qwirebenchsoap.h"

#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "dialogs/qviewhooks.h"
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

} // namespace

QTestCoreHttp::QTestCoreHttp(HuxInterface* hux, QWidget* parent)
    : QMainWindow(parent)
    , m_hux(hux)
{
    buildWirebenchForm(this, m_form);
    m_connection = new QWirebenchConnection(
        m_form, this, [this](const QString& text) { showMessage(QMessageBox::Critical, tr("Error"), text); });
    m_monitor = new QWirebenchMonitor(m_form, m_connection, this);
    IconManagerInterface* icons = m_hux ? m_hux->icons() : nullptr;
    m_form.deviceComboBox->setIconManager(icons);
    m_form.objectComboBox->setIconManager(icons);

    connect(m_form.clearCmdPushButton, &QPushButton::clicked, this, &QTestCoreHttp::clearCmdFields);
    connect(m_form.deviceComboBox, &QXmlComboBox::currentItemChanged, this, &QTestCoreHttp::currentDeviceChanged);
    connect(m_form.cmdComboBox, &QComboBox::currentTextChanged, this, &QTestCoreHttp::currentCmdChanged);
    connect(m_form.sendCmdPushButton, &QPushButton::clicked, this, &QTestCoreHttp::sendCmd);
    connect(m_form.onvifSendPushButton, &QPushButton::clicked, this, &QTestCoreHttp::sendOnvifCmd);
    connect(m_form.monitorButton, &QPushButton::clicked, m_monitor, &QWirebenchMonitor::start);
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

void QTestCoreHttp::showMessage(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QViewHooks::message(icon, this, title, text, QMessageBox::Ok);
}

WirebenchReply::Received QTestCoreHttp::request(
    const QString& pathAndQuery, const QByteArray& body, const QByteArray& contentType, Answer answer)
{
    return m_connection->post(pathAndQuery, body, contentType, m_jsonMode && answer == Answer::InMode);
}

void QTestCoreHttp::reloadDevices()
{
    // Ends every reply of the previous connection, the monitor stream included.
    m_monitor->forget();
    m_connection->reset();

    // What was shown of the old connection goes with it.
    clearCmdFields();
    m_form.cmdUriLineEdit->clear();
    m_form.msgUriLineEdit->clear();
    m_form.monitorTextEdit->clear();
    m_form.msgStatusLineEdit->clear();

    const WirebenchReply::Received reply
        = request(QStringLiteral("/api/deviceList"), QByteArray(), QByteArray(), Answer::Xml);
    if (reply.status != 200) {
        forgetTargets();
        return;
    }
    if (reply.expected > reply.size) {
        forgetTargets();
        showMessage(QMessageBox::Critical, tr("Error"),
            tr("The server's device list was cut short: %1 of its %2 bytes arrived.")
                .arg(reply.size)
                .arg(reply.expected));
        return;
    }
    if (reply.stopped) {
        forgetTargets();
        showMessage(QMessageBox::Critical, tr("Error"),
            tr("The server's device list is too large: %1 bytes (at most %2 are read).")
                .arg(reply.expected < 0 ? tr("more than %1").arg(WirebenchReply::MaxBytes) : QString::number(reply.size))
                .arg(WirebenchReply::MaxBytes));
        return;
    }
    QDomDocument document;
    QString why;
    if (!deviceItems(reply.body, &document, &why)) {
        forgetTargets();
        showMessage(QMessageBox::Critical, tr("Error"), tr("The server's device list is not valid XML (%1).").arg(why));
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

// A Connect that failed leaves no device, object or command of an earlier connection on show:
// Send would otherwise refuse a target the window seems to hold.
void QTestCoreHttp::forgetTargets()
{
    setObjectItems(QStringLiteral("<item/>"));
    QDomDocument empty;
    empty.setContent(QStringLiteral("<item/>"));
    {
        const QSignalBlocker devices(m_form.deviceComboBox);
        m_form.deviceComboBox->setContent(empty.documentElement(), false, false);
    }
    const QSignalBlocker commands(m_form.cmdComboBox);
    m_form.cmdComboBox->setCurrentIndex(-1);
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
    const WirebenchReply::Received schema
        = request(QStringLiteral("/api/schema?device=%1").arg(enc(device)), QByteArray(), QByteArray(), Answer::Xml);
    if (schema.status != 200)
        return;
    IfApp* core = m_hux ? m_hux->core() : nullptr;
    if (!core || !core->devices())
        return;
    QDomDocument document;
    const bool whole = !schema.stopped;
    QString why;
    if (!objectItems(core->devices(), whole ? schema.body : QByteArray(), &document, &why))
        showMessage(QMessageBox::Critical, tr("Error"),
            whole ? tr("The schema of %1 is not valid XML (%2).").arg(device, why)
                  : tr("The schema of %1 is too large: %2 bytes (at most %3 are read).")
                        .arg(device)
                        .arg(schema.expected < 0 ? tr("more than %1").arg(WirebenchReply::MaxBytes)
                                                 : QString::number(schema.size))
                        .arg(WirebenchReply::MaxBytes));
    const QDomElement items = document.documentElement();
    m_form.objectComboBox->setContent(items, false, false);
    if (m_form.objectComboBox->selectedObject().isEmpty() && m_form.objectComboBox->count() > 0)
        m_form.objectComboBox->setSelectedObjectNoSignals(m_form.objectComboBox->objectAt(0));
    refreshUri();
}

bool QTestCoreHttp::deviceItems(const QByteArray& reply, QDomDocument* items, QString* reason)
{
    return items && WirebenchReply::parseXml(reply, items, reason);
}

bool QTestCoreHttp::objectItems(
    IfDeviceManager* devices, const QByteArray& schema, QDomDocument* document, QString* reason)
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
    if (!WirebenchReply::parseXml(schema, &parsed, reason))
        return false;
    if (!description->loadSchema(QString::fromUtf8(schema))) {
        if (reason)
            *reason = tr("the device model cannot load it");
        return false;
    }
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
    // Before any command there is no template to write again: only the mode changes.
    if (m_form.cmdComboBox->currentIndex() < 0)
        return;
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
    const WirebenchReply::Received reply = request(uri, m_form.cmdRequestTextEdit->toPlainText().toUtf8());
    m_form.cmdReplyTextEdit->setPlainText(WirebenchReply::shown(reply, m_jsonMode));
    m_form.cmdReplyCodeLineEdit->setText(QString::number(reply.status));
}

void QTestCoreHttp::sendOnvifCmd()
{
    if (!network())
        reloadDevices();
    QString header;
    if (m_form.onvifAuthCheckBox->isChecked()) {
        const QByteArray nonce = QUuid::createUuid().toRfc4122();
        const QString created = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        header = WirebenchSoap::usernameToken(m_form.loginLineEdit->text(), m_form.passwordLineEdit->text(), nonce, created);
    }
    const QString extra = m_form.onvifHeaderTextEdit->toPlainText();
    if (!extra.isEmpty())
        header += (header.isEmpty() ? QString() : QStringLiteral("\r\n")) + extra;
    const QByteArray envelope = WirebenchSoap::envelope(header, m_form.onvifBodyTextEdit->toPlainText());
    qDebug().noquote() << QString::fromUtf8(envelope);
    // Over https when the HTTPS box is on, like every other request of the window.
    const WirebenchReply::Received reply = request(
        m_form.onvifUriLineEdit->text(), envelope, QByteArrayLiteral("application/soap+xml; charset=utf-8"));
    m_form.onvifReplyTextEdit->setPlainText(WirebenchReply::shown(reply, false));
    m_form.onvifStatusLineEdit->setText(QString::number(reply.status));
}

QNetworkAccessManager* QTestCoreHttp::network() const { return m_connection->network(); }

QNetworkReply* QTestCoreHttp::monitorReply() const { return m_monitor->reply(); }
