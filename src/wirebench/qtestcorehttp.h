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

#include "qwirebenchform.h"
#include "qwirebenchreply.h"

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
class QWirebenchConnection;
class QWirebenchMonitor;
class QXmlComboBox;

class QTestCoreHttp : public QMainWindow
{
    Q_OBJECT

public:
    // The widgets, by their object names.
    using Form = QWirebenchForm;

    explicit QTestCoreHttp(HuxInterface* hux, QWidget* parent = nullptr);
    ~QTestCoreHttp() override;

    const Form& form() const { return m_form; }
    bool jsonMode() const { return m_jsonMode; }
    QNetworkAccessManager* network() const;
    QNetworkReply* monitorReply() const;

    // The device selector's items from a device list reply; false (and nothing, and the reason) when
    // it is not XML.
    static bool deviceItems(const QByteArray& reply, QDomDocument* items, QString* reason = nullptr);
    // The object selector's items from a schema reply, read into a detached description of devices;
    // false (and an empty "item", and the reason) when the schema is not XML or cannot be loaded.
    static bool objectItems(
        IfDeviceManager* devices, const QByteArray& schema, QDomDocument* items, QString* reason = nullptr);

public slots:
    void clearCmdFields();
    void currentCmdChanged(const QString& name);
    void currentDeviceChanged(const QString& device);
    void sendCmd();
    void sendOnvifCmd();
    void reloadDevices();
    void refreshUri();
    void jsonModeChanged(bool json);

protected:
    // Every box of the window goes through here (tests record them instead of showing them).
    virtual void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text);

private:
    // What a request asks the server to answer in: the window's mode, or XML, which the device
    // list and the schema are parsed as whatever the mode.
    enum class Answer
    {
        InMode,
        Xml
    };
    // POSTs the body; nothing without a connection.
    WirebenchReply::Received request(const QString& pathAndQuery, const QByteArray& body,
        const QByteArray& contentType = QByteArray(), Answer answer = Answer::InMode);
    void forgetTargets();
    void setObjectItems(const QString& xml);

    Form m_form;
    HuxInterface* m_hux;
    QWirebenchConnection* m_connection = nullptr;
    QWirebenchMonitor* m_monitor = nullptr;
    bool m_jsonMode = false;
};
