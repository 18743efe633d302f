#pragma once

#include "qcontextdata.h"
#include "rtspcamera/qrtspaddress.h"
#include "rtspcamera/qrtspcameramessages.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QRtspTemplateModel;
class QRtspUrlComboBox;

// A generic RTSP camera: in add mode (parameter "add") the settings of a new camera, sent as one
// RtspAddCamera to the hardware manager; otherwise the camera of the channel object it is opened
// on, read once and sent back with its channel name. The URL lists offer rtsp.xml's templates,
// read at the first popup into one model the three lists share.
class QRtspCameraConfigView : public QWidget
{
    Q_OBJECT

public:
    struct StreamRows
    {
        QLabel* header = nullptr;
        QLabel* labels[3] = {};
        QRtspUrlComboBox* url = nullptr;
        QSpinBox* port = nullptr;
        QComboBox* transport = nullptr;
    };

    QRtspCameraConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    // The transport index of the form for the engine's transport number, and back: the form offers
    // UDP, TCP (interleaved on the RTSP connection) and HTTP (tunnelled), which the engine numbers
    // 0, 1 and 3; any other number has no item (-1).
    static int transportIndex(int transport);
    static int transportValue(int index);
    // Where the templates are read; the program folder's rtsp.xml unless a test sets another.
    static void setTemplatePath(const QString& path);
    static QString templatePath();

    bool addMode() const { return m_add; }
    QString objectName() const { return m_object; }
    QLineEdit* cameraNameEdit() const { return m_cameraName; }
    QLineEdit* addressEdit() const { return m_address; }
    QLineEdit* loginEdit() const { return m_login; }
    QLineEdit* passwordEdit() const { return m_password; }
    QComboBox* modeBox() const { return m_mode; }
    QCheckBox* enabledBox() const { return m_enabled; }
    const StreamRows& stream(int index) const { return m_streams[index]; }
    QRtspTemplateModel* templates() const { return m_templates; }
    QCheckBox* advancedBox() const { return m_advanced; }
    QComboBox* keepAliveBox() const { return m_keepAlive; }
    QComboBox* keepAliveCmdBox() const { return m_keepAliveCmd; }
    QCheckBox* visibilityBox() const { return m_checkVisibility; }
    QCheckBox* traceBox() const { return m_trace; }
    QLineEdit* dumpFileEdit() const { return m_dumpFile; }
    QWidget* videoView() const { return m_videoView; }
    // The record the form holds now, as apply would send it (without the empty-URL checks).
    QRtspCameraConfig formConfig() const;
    // Why Apply refuses the address, as the message box says it; empty for an accepted one.
    static QString addressProblemText(QRtspAddressProblem problem);

public slots:
    // A refusal (the address, an empty URL, a camera the engine did not add) says why and keeps the
    // host dialog open with the form as typed.
    void applyChanges();
    void modeChanged(int index);
    void prepareURLComboBox();
    void advancedOptionsChanged();
    void getDumpFileName();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    void load();
    void showConfig(const QRtspCameraConfig& config);

    HuxInterface* m_app = nullptr;
    QString m_object;
    bool m_add = false;
    // The dialog whose apply() runs applyChanges, told of a refusal.
    QPointer<QObject> m_applyHost;
    QWidget* m_videoView = nullptr;
    QFrame* m_videoFrame = nullptr;
    QLabel* m_generalHeader = nullptr;
    QLabel* m_cameraNameLabel = nullptr;
    QLineEdit* m_cameraName = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QComboBox* m_mode = nullptr;
    QCheckBox* m_enabled = nullptr;
    QRtspTemplateModel* m_templates = nullptr;
    StreamRows m_streams[3];
    QCheckBox* m_advanced = nullptr;
    QList<QWidget*> m_advancedWidgets;
    QComboBox* m_keepAlive = nullptr;
    QComboBox* m_keepAliveCmd = nullptr;
    QCheckBox* m_checkVisibility = nullptr;
    QCheckBox* m_trace = nullptr;
    QLineEdit* m_dumpFile = nullptr;
    QToolButton* m_open = nullptr;
};
