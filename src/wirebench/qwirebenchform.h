#pragma once

// The widgets of Wirebench's window, by their object names, and the window's layout.

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QWidget;
class QXmlComboBox;

struct QWirebenchForm
{
    // The notification monitor keeps the newest paragraphs, a line of the stream each, and of a
    // line at most MonitorLineBytes (the rest counted and dropped), so that it is bounded in bytes.
    static constexpr int MonitorParagraphs = 500;
    static constexpr int MonitorLineBytes = 16 * 1024;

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
    QPlainTextEdit* cmdReplyTextEdit = nullptr;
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
    QPlainTextEdit* onvifReplyTextEdit = nullptr;
};

// Lays the window out and fills form with its widgets.
void buildWirebenchForm(QMainWindow* window, QWirebenchForm& form);
