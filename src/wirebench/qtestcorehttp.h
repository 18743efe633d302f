#pragma once

// Wirebench's main window, a hand tool for the HTTP API of Hux: connect to a server, pick a device
// and one of its objects, pick any registered command or notification, edit the request template
// (XML or JSON), send it and read the pretty-printed reply with its HTTP status; the "Notifies" tab
// follows the notification stream of the chosen object. All traffic is HTTP(S); the engine is used
// only to create empty messages by name and to read a schema into a detached device description.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMessageBox>

class HuxInterface;
class IfDeviceManager;
class QDomDocument;
class QAuthenticator;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
#include <QtNetwork/QNetworkReply>
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QXmlComboBox;

class QTestCoreHttp : public QMainWindow
{
    Q_OBJECT

public:
    // The widgets, by their object names.
    struct Form
    {
        QLineEdit* hostLineEdit = nullptr;
        QLineEdit* portLineEdit = nullptr;
        QLineEdit* loginLineEdit = nullptr;
        QLineEdit* passwordLineEdit = nullptr;
        QCheckBox* httpsCheckBox = nullptr;
        QPushButton* reloadDevicesPushButton = nullptr;
        QXmlComboBox* deviceComboBox = nullptr;
        QXmlComboBox* objectComboBox = nullptr;
        QTabWidget* tabWidget = nullptr;
        QComboBox* cmdComboBox = nullptr;
        QCheckBox* jsonCheckBox = nullptr;
        QPushButton* sendCmdPushButton = nullptr;
        QPushButton* clearCmdPushButton = nullptr;
        QLineEdit* cmdUriLineEdit = nullptr;
        QTextEdit* cmdRequestTextEdit = nullptr;
        QLabel* cmdReplyLabel = nullptr;
        QLineEdit* cmdReplyCodeLineEdit = nullptr;
        QTextEdit* cmdReplyTextEdit = nullptr;
        QLineEdit* msgUriLineEdit = nullptr;
        QPushButton* monitorButton = nullptr;
        QPlainTextEdit* monitorTextEdit = nullptr;
        QLineEdit* msgStatusLineEdit = nullptr;
        // The SOAP test's page: taken out of the tab widget by the constructor, kept by the window.
        QWidget* onvifTab = nullptr;
        QLineEdit* onvifUriLineEdit = nullptr;
        QPushButton* onvifSendPushButton = nullptr;
        QCheckBox* onvifAuthCheckBox = nullptr;
        QTextEdit* onvifHeaderTextEdit = nullptr;
        QTextEdit* onvifBodyTextEdit = nullptr;
        QLineEdit* onvifStatusLineEdit = nullptr;
        QTextEdit* onvifReplyTextEdit = nullptr;
    };

    static constexpr int MonitorParagraphs = 500;
    static constexpr int AuthenticationOffers = 3;

    explicit QTestCoreHttp(HuxInterface* hux, QWidget* parent = nullptr);
    ~QTestCoreHttp() override;

    const Form& form() const { return m_form; }
    bool jsonMode() const { return m_jsonMode; }
    QNetworkAccessManager* network() const { return m_network; }
    QNetworkReply* monitorReply() const { return m_monitorReply; }

    // The WS-Security UsernameToken header (password digest = Base64 of SHA-1 over the nonce bytes,
    // the created text and the password), one element a line; the user name is escaped for XML.
    static QString usernameToken(
        const QString& user, const QString& password, const QByteArray& nonce, const QString& created);
    // The SOAP 1.2 envelope around the header and body texts, each part on its own line.
    static QByteArray soapEnvelope(const QString& header, const QString& body);
    // The namespaces the envelope declares, as prefix and URI.
    static QList<QPair<QString, QString>> soapNamespaces();
    // The device selector's items from a device list reply; false (and nothing) when it is not XML.
    static bool deviceItems(const QByteArray& reply, QDomDocument* items);
    // The object selector's items from a schema reply, read into a detached description of devices;
    // false (and an empty "item") when the schema is not XML or cannot be loaded.
    static bool objectItems(IfDeviceManager* devices, const QByteArray& schema, QDomDocument* items);

public slots:
    void clearCmdFields();
    void currentCmdChanged(const QString& name);
    void currentDeviceChanged(const QString& device);
    void sendCmd();
    void sendOnvifCmd();
    void reloadDevices();
    void refreshUri();
    void monitor();
    void monitorRead();
    void showMsgStatus();
    void authenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void jsonModeChanged(bool json);

protected:
    // Every box of the window goes through here (tests record them instead of showing them).
    virtual void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text);

private:
    void buildForm();
    // The URL of a path with query on the connection row's host and port.
    QUrl urlFor(const QString& pathAndQuery) const;
    // Waits for the reply under the busy dialog, whose Cancel aborts it; false when the reply went
    // away meanwhile (a new Connect).
    bool waitFor(QNetworkReply* reply);
    // What a request asks the server to answer in: the window's mode, or XML, which the device
    // list and the schema are parsed as whatever the mode.
    enum class Answer
    {
        InMode,
        Xml
    };
    // POSTs the body; empty without a connection. status: the HTTP status, 0 without one.
    QByteArray request(const QString& pathAndQuery, const QByteArray& body, int* status,
        const QByteArray& contentType = QByteArray(), Answer answer = Answer::InMode);
    void setObjectItems(const QString& xml);

    Form m_form;
    HuxInterface* m_hux;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_monitorReply;
    bool m_jsonMode = false;
};
