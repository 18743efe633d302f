#pragma once

#include "general/qiomessages.h"
#include "onvif/qonvifmessages.h"
#include "onvif/qonvifrecords.h"
#include "qonvifservice.h"
#include "serial/qserialmessages.h"

#include <QtCore/QHash>
#include <QtCore/QList>

#include <memory>

class IfApp;
class IfHardwareManager;
class IfSettings;
class IfTaskScheduler;
class QHardwareChannelHelper;
class QHardwareInputChannelHelper;
class QHardwareOutputChannelHelper;
class QTimer;

// The device I/O service of one ONVIF camera: its digital inputs, relay outputs and serial ports
// become "input", "output" and "serial" channels; the channels' commands become device I/O
// requests, and input and relay changes from the event subscription reach the helpers. Runs on the
// camera's thread (the Qt network thread); nothing is locked.
class QOnvifDeviceIO : public QOnvifService
{
    Q_OBJECT

public:
    enum Kind {
        Dispatched = 0,
        DigitalInputs = 1,
        RelayOutputs = 2,
        SerialPorts = 3,
        SetRelayOutputSettings = 4,
        SetSerialPortConfiguration = 5,
    };
    // How long a "SetOutput" waits for the camera before it completes with 6.
    static constexpr int SetOutputTimeoutMsec = 10000;

    QOnvifDeviceIO(IfApp* app, IfHardwareManager* hardwareManager, IfSettings* settings, IfTaskScheduler* queue,
        QObject* parent = nullptr);
    ~QOnvifDeviceIO() override;

    void setDevice(const QOnvifCameraData& camera, const QStringList& services);
    void start();
    void stop();
    QStringList inputNames() const;
    QStringList outputNames() const;
    QStringList serialPortNames() const;

    // The reply dispatch over a body as it arrived; the fuzz target feeds it directly.
    void handleBody(int kind, const QVariant& extra, const QByteArray& body, bool failed);
    // Tests shorten the wait of "SetOutput".
    void setSetOutputTimeout(int msec) { m_setOutputTimeout = msec; }

    int inputCount() const { return m_inputs.size(); }
    int outputCount() const { return m_outputs.size(); }
    int serialPortCount() const { return m_serialPorts.size(); }
    QHardwareInputChannelHelper* inputHelper(int i) const;
    QHardwareOutputChannelHelper* outputHelper(int i) const;
    QHardwareChannelHelper* serialHelper(int i) const;
    QOnvifOutputSettings outputSettings(int i) const;
    QOnvifSerialPortConfig serialConfig(int i) const;
    QOnvifSerialPortOptions serialOptions(int i) const;

    void getInputConfig(int index, IfOnvifGetInputConfig* cmd);
    void setOutput(int index, IfSetOutput* cmd);
    void getOutputSettings(int index, IfOnvifGetOutputSettings* cmd);
    void setOutputSettings(int index, IfOnvifSetOutputSettings* cmd);
    void getSerialPortConfig(int index, IfOnvifGetSerialPortConfig* cmd);
    void setSerialPortConfig(int index, IfOnvifSetSerialPortConfig* cmd);
    void writeSerialData(int index, IfSerialWriteData* cmd);
    void onSerialDataMsg(int index, IfSerialDataMsg* msg);

    // "PT5S" 5, "PT1M30S" 30: the last group of digits; 0 without one.
    static int delaySeconds(const QString& duration);
    // Stop bits in tenths, halves away from zero.
    static int stopBitTenths(const QString& text);

signals:
    void inputListChanged();
    void outputListChanged();
    void serialPortsChanged();

public slots:
    void setInputState(const QString& token, bool state);
    void setOutputState(const QString& token, bool state);

protected:
    void handleReply(int kind, const QVariant& extra, QOnvifMessageParser& parser, QNetworkReply* reply,
        bool failed, QStringList& errors) override;

private:
    struct InputEntry
    {
        std::unique_ptr<QHardwareInputChannelHelper> input;
        QString token;
    };
    struct OutputEntry
    {
        std::unique_ptr<QHardwareOutputChannelHelper> output;
        QOnvifOutputSettings relay;
    };
    struct SerialEntry
    {
        std::unique_ptr<QHardwareChannelHelper> port;
        QOnvifSerialPortConfig configuration;
        QOnvifSerialPortOptions options;
        QString name;
    };
    // A "SetOutput" waiting for the camera's answer to its relay request.
    struct PendingOutput
    {
        QIfPtr<IfSetOutput> cmd;
        QTimer* timer = nullptr;
    };

    void dispatch(int kind, const QVariant& extra, QOnvifMessageParser& parser, bool failed, QNetworkReply* reply);
    void post(const QByteArray& body, int kind = 0, const QVariant& extra = {}, PendingOutput* pending = nullptr);
    void sendSimple(const QString& operation, int kind);
    void addInputs(QOnvifMessageParser& parser);
    void addOutputs(QOnvifMessageParser& parser);
    void addSerialPorts(QOnvifMessageParser& parser);
    void removeOutputs();
    void readSerialConfig(QOnvifMessageParser& parser);
    void readSerialOptions(QOnvifMessageParser& parser);
    void readSerialData(QOnvifMessageParser& parser, const QString& token);
    void completeOutput(QNetworkReply* reply, int status);
    void cancelPendingOutputs();

    IfApp* const m_app;
    IfHardwareManager* const m_hwManager;
    QIfPtr<IfSettings> m_settings;
    IfTaskScheduler* const m_queue;
    QOnvifCameraData m_cameraData;
    QStringList m_services;
    QList<InputEntry*> m_inputs;
    QHash<QString, int> m_inputTokenMap;
    QList<OutputEntry*> m_outputs;
    QHash<QString, int> m_outputTokenMap;
    QList<SerialEntry*> m_serialPorts;
    QHash<QString, int> m_serialTokenMap;
    QHash<QNetworkReply*, PendingOutput> m_pendingOutputs;
    int m_setOutputTimeout = SetOutputTimeoutMsec;
};
