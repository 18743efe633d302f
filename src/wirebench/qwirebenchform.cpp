#include "qwirebenchform.h"

#include "widgets/qxmlcombobox.h"

#include <QtCore/QCoreApplication>
#include <QtNetwork/QHostInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

void buildWirebenchForm(QMainWindow* window, QWirebenchForm& form)
{
    // The texts keep the window's translation context.
    const auto tr = [](const char* text) { return QCoreApplication::translate("QTestCoreHttp", text); };
    window->setObjectName(QStringLiteral("QTestCoreHttp"));
    window->resize(879, 588);
    window->setWindowTitle(tr("Http API Test"));
    auto* central = new QWidget(window);
    auto* layout = new QVBoxLayout(central);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };

    auto* connection = new QHBoxLayout;
    connection->addWidget(new QLabel(tr("Host :")));
    form.hostLineEdit = static_cast<QLineEdit*>(named(new QLineEdit(QHostInfo::localHostName()), "hostLineEdit"));
    connection->addWidget(form.hostLineEdit);
    connection->addWidget(new QLabel(tr("Port :")));
    form.portLineEdit = static_cast<QLineEdit*>(named(new QLineEdit(QStringLiteral("8080")), "portLineEdit"));
    connection->addWidget(form.portLineEdit);
    connection->addWidget(new QLabel(tr("Login :")));
    form.loginLineEdit = static_cast<QLineEdit*>(named(new QLineEdit, "loginLineEdit"));
    connection->addWidget(form.loginLineEdit);
    connection->addWidget(new QLabel(tr("Password :")));
    form.passwordLineEdit = static_cast<QLineEdit*>(named(new QLineEdit, "passwordLineEdit"));
    form.passwordLineEdit->setEchoMode(QLineEdit::Password);
    connection->addWidget(form.passwordLineEdit);
    form.httpsCheckBox = static_cast<QCheckBox*>(named(new QCheckBox(tr("HTTPS")), "httpsCheckBox"));
    connection->addWidget(form.httpsCheckBox);
    connection->addStretch(1);
    form.reloadDevicesPushButton
        = static_cast<QPushButton*>(named(new QPushButton(tr("Connect")), "reloadDevicesPushButton"));
    connection->addWidget(form.reloadDevicesPushButton);
    layout->addLayout(connection);

    auto* target = new QHBoxLayout;
    target->addWidget(new QLabel(tr("Device : ")));
    form.deviceComboBox = static_cast<QXmlComboBox*>(named(new QXmlComboBox, "deviceComboBox"));
    target->addWidget(form.deviceComboBox);
    target->addWidget(new QLabel(tr("Object :")));
    form.objectComboBox = static_cast<QXmlComboBox*>(named(new QXmlComboBox, "objectComboBox"));
    target->addWidget(form.objectComboBox, 1);
    layout->addLayout(target);

    form.tabWidget = static_cast<QTabWidget*>(named(new QTabWidget, "tabWidget"));
    layout->addWidget(form.tabWidget);

    auto* cmdTab = named(new QWidget, "cmdTab");
    auto* cmdLayout = new QVBoxLayout(cmdTab);
    auto* cmdRow = new QHBoxLayout;
    cmdRow->addWidget(new QLabel(tr("Command name :")));
    form.cmdComboBox = static_cast<QComboBox*>(named(new QComboBox, "cmdComboBox"));
    form.cmdComboBox->setMaxVisibleItems(50);
    form.cmdComboBox->setIconSize(QSize(20, 20));
    cmdRow->addWidget(form.cmdComboBox, 1);
    form.jsonCheckBox = static_cast<QCheckBox*>(named(new QCheckBox(tr("JSON")), "jsonCheckBox"));
    cmdRow->addWidget(form.jsonCheckBox);
    form.sendCmdPushButton = static_cast<QPushButton*>(named(new QPushButton(tr("Send command")), "sendCmdPushButton"));
    cmdRow->addWidget(form.sendCmdPushButton);
    form.clearCmdPushButton = static_cast<QPushButton*>(named(new QPushButton(tr("Clear")), "clearCmdPushButton"));
    cmdRow->addWidget(form.clearCmdPushButton);
    cmdLayout->addLayout(cmdRow);
    auto* uriRow = new QHBoxLayout;
    uriRow->addWidget(new QLabel(tr("URI")));
    form.cmdUriLineEdit = static_cast<QLineEdit*>(named(new QLineEdit, "cmdUriLineEdit"));
    uriRow->addWidget(form.cmdUriLineEdit);
    cmdLayout->addLayout(uriRow);
    cmdLayout->addWidget(new QLabel(tr("Request template ( edit before use )")));
    form.cmdRequestTextEdit = static_cast<QTextEdit*>(named(new QTextEdit, "cmdRequestTextEdit"));
    form.cmdRequestTextEdit->setLineWrapMode(QTextEdit::NoWrap);
    form.cmdRequestTextEdit->setAcceptRichText(false);
    // The templates are indented with spaces: Tab moves on, so the window can be worked by keyboard.
    form.cmdRequestTextEdit->setTabChangesFocus(true);
    cmdLayout->addWidget(form.cmdRequestTextEdit);
    auto* replyRow = new QHBoxLayout;
    form.cmdReplyLabel = static_cast<QLabel*>(named(new QLabel(tr("Response")), "cmdReplyLabel"));
    replyRow->addWidget(form.cmdReplyLabel);
    form.cmdReplyCodeLineEdit = static_cast<QLineEdit*>(named(new QLineEdit, "cmdReplyCodeLineEdit"));
    replyRow->addWidget(form.cmdReplyCodeLineEdit);
    cmdLayout->addLayout(replyRow);
    // Plain text: a reply can be large, and a rich-text view lays out every line of it at once.
    form.cmdReplyTextEdit = static_cast<QPlainTextEdit*>(named(new QPlainTextEdit, "cmdReplyTextEdit"));
    form.cmdReplyTextEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    form.cmdReplyTextEdit->setReadOnly(true);
    // Read-only, but its text can be selected and copied from the keyboard too.
    form.cmdReplyTextEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    cmdLayout->addWidget(form.cmdReplyTextEdit);
    form.tabWidget->addTab(cmdTab, tr("Command"));

    auto* notifyTab = named(new QWidget, "notifyTab");
    auto* notifyLayout = new QVBoxLayout(notifyTab);
    notifyLayout->addWidget(new QLabel(tr("URI")));
    auto* msgRow = new QHBoxLayout;
    form.msgUriLineEdit = static_cast<QLineEdit*>(named(new QLineEdit, "msgUriLineEdit"));
    msgRow->addWidget(form.msgUriLineEdit);
    form.monitorButton = static_cast<QPushButton*>(named(new QPushButton(tr("Monitor")), "monitorButton"));
    msgRow->addWidget(form.monitorButton);
    notifyLayout->addLayout(msgRow);
    form.monitorTextEdit = static_cast<QPlainTextEdit*>(named(new QPlainTextEdit, "monitorTextEdit"));
    form.monitorTextEdit->setReadOnly(true);
    notifyLayout->addWidget(form.monitorTextEdit);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel(tr("HTTP status code:")));
    form.msgStatusLineEdit = static_cast<QLineEdit*>(named(new QLineEdit, "msgStatusLineEdit"));
    form.msgStatusLineEdit->setReadOnly(true);
    statusRow->addWidget(form.msgStatusLineEdit);
    notifyLayout->addLayout(statusRow);
    form.tabWidget->addTab(notifyTab, tr("Notifies"));

    form.tabWidget->addTab(named(new QWidget, "videoTab"), tr("Video"));
    form.tabWidget->addTab(named(new QWidget, "audioTab"), tr("Audio"));

    form.onvifTab = named(new QWidget, "onvifTab");
    auto* onvifLayout = new QVBoxLayout(form.onvifTab);
    auto* onvifUriRow = new QHBoxLayout;
    onvifUriRow->addWidget(new QLabel(tr("URI")));
    form.onvifUriLineEdit = new QLineEdit(QStringLiteral("/onvif/device_service"));
    onvifUriRow->addWidget(form.onvifUriLineEdit);
    form.onvifSendPushButton = new QPushButton(tr("Send"));
    onvifUriRow->addWidget(form.onvifSendPushButton);
    onvifLayout->addLayout(onvifUriRow);
    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(new QLabel(QStringLiteral("<SOAP-ENV:Header>")));
    form.onvifAuthCheckBox = new QCheckBox(tr("ONVIF auth"));
    form.onvifAuthCheckBox->setChecked(true);
    headerRow->addWidget(form.onvifAuthCheckBox);
    onvifLayout->addLayout(headerRow);
    form.onvifHeaderTextEdit = new QTextEdit;
    form.onvifHeaderTextEdit->setAcceptRichText(false);
    form.onvifHeaderTextEdit->setMaximumHeight(160);
    onvifLayout->addWidget(form.onvifHeaderTextEdit);
    auto* bodyLabel = new QLabel;
    bodyLabel->setTextFormat(Qt::PlainText);
    bodyLabel->setText(QStringLiteral("</SOAP-ENV:Header>\n<SOAP-ENV:Body>"));
    onvifLayout->addWidget(bodyLabel);
    form.onvifBodyTextEdit = new QTextEdit;
    form.onvifBodyTextEdit->setAcceptRichText(false);
    form.onvifBodyTextEdit->setPlainText(QStringLiteral("<tdc:GetDoorList/>"));
    form.onvifBodyTextEdit->setMaximumHeight(160);
    onvifLayout->addWidget(form.onvifBodyTextEdit);
    auto* endLabel = new QLabel;
    endLabel->setTextFormat(Qt::PlainText);
    endLabel->setText(QStringLiteral("</SOAP-ENV:Body>"));
    onvifLayout->addWidget(endLabel);
    auto* responseRow = new QHBoxLayout;
    responseRow->addWidget(new QLabel(tr("Response")));
    form.onvifStatusLineEdit = new QLineEdit;
    responseRow->addWidget(form.onvifStatusLineEdit);
    onvifLayout->addLayout(responseRow);
    form.onvifReplyTextEdit = new QPlainTextEdit;
    form.onvifReplyTextEdit->setReadOnly(true);
    form.onvifReplyTextEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    onvifLayout->addWidget(form.onvifReplyTextEdit);
    form.tabWidget->addTab(form.onvifTab, tr("Onvif"));
    form.tabWidget->setCurrentIndex(0);

    window->setCentralWidget(central);
    window->setMenuBar(new QMenuBar(window));
    window->addToolBar(Qt::TopToolBarArea, new QToolBar(window));
    window->setStatusBar(new QStatusBar(window));

    form.monitorTextEdit->setMaximumBlockCount(QWirebenchForm::MonitorParagraphs);
    // The window shows the "Command" and "Notifies" tabs only. The SOAP page leaves the tab widget
    // but stays with the window, so that its send still works when called.
    for (const char* name : { "videoTab", "audioTab" }) {
        QWidget* page = form.tabWidget->findChild<QWidget*>(QLatin1String(name));
        form.tabWidget->removeTab(form.tabWidget->indexOf(page));
        delete page;
    }
    form.tabWidget->removeTab(form.tabWidget->indexOf(form.onvifTab));
    form.onvifTab->setParent(window);
    form.onvifTab->hide();
}

