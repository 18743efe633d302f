#pragma once

// The views of one relay output, audio channel or serial port of an ONVIF camera. Each reads its
// channel's settings once from the channel's engine object and sends them when its host applies.

#include "onvif/qonvifrecords.h"
#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfCmd;
class IfObjectProxy;
class LocalSettingsInterface;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// What the three share: the header band, the proxy of the channel object, the host's apply.
class QOnvifChannelViewBase : public QWidget
{
    Q_OBJECT

public:
    QLabel* header() const { return m_header; }

protected:
    QOnvifChannelViewBase(HuxInterface* app, const QString& objectName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, QWidget* parent);
    ~QOnvifChannelViewBase() override;
    // Hands the command to the channel object and waits; false when there is no object.
    bool run(IfCmd* cmd, const QString& errorText = QStringLiteral("DEFAULT_MESSAGE"));

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QLabel* m_header = nullptr;
};

class QOnvifOutputConfigView : public QOnvifChannelViewBase
{
    Q_OBJECT

public:
    QOnvifOutputConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* modeBox() const { return m_mode; }
    QSpinBox* delayBox() const { return m_delay; }
    QComboBox* idleStateBox() const { return m_idleState; }

public slots:
    void applyChanges();

private:
    QString m_token;
    QLineEdit* m_name = nullptr;
    QComboBox* m_mode = nullptr;
    QSpinBox* m_delay = nullptr;
    QComboBox* m_idleState = nullptr;
};

class QOnvifAudioConfigView : public QOnvifChannelViewBase
{
    Q_OBJECT

public:
    QOnvifAudioConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* soundEdit() const { return m_sound; }
    QLineEdit* codecEdit() const { return m_codec; }
    QLineEdit* sampleRateEdit() const { return m_sampleRate; }
    QLineEdit* bitrateEdit() const { return m_bitrate; }
    QLineEdit* multicastAddressEdit() const { return m_address; }
    QSpinBox* multicastPortBox() const { return m_port; }
    QSpinBox* multicastTtlBox() const { return m_ttl; }

public slots:
    void applyChanges();

private:
    QOnvifAudioEncoder m_encoder;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_sound = nullptr;
    QLineEdit* m_codec = nullptr;
    QLineEdit* m_sampleRate = nullptr;
    QLineEdit* m_bitrate = nullptr;
    QLineEdit* m_address = nullptr;
    QSpinBox* m_port = nullptr;
    QSpinBox* m_ttl = nullptr;
};

class QOnvifSerialConfigView : public QOnvifChannelViewBase
{
    Q_OBJECT

public:
    QOnvifSerialConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    QLineEdit* typeEdit() const { return m_type; }
    QComboBox* baudRateBox() const { return m_baudRate; }
    QComboBox* parityBox() const { return m_parity; }
    QComboBox* charLengthBox() const { return m_charLength; }
    QComboBox* stopBitBox() const { return m_stopBit; }
    // The stop bits as the list shows them: tenths of a bit in Qt's shortest form.
    static QString stopBitText(int tenths);

public slots:
    virtual void applyChanges();
    void showTerminal();

private:
    QString m_object;
    QOnvifSerialPortConfig m_config;
    QLineEdit* m_type = nullptr;
    QLabel* m_baudRateLabel = nullptr;
    QComboBox* m_baudRate = nullptr;
    QLabel* m_parityLabel = nullptr;
    QComboBox* m_parity = nullptr;
    QLabel* m_charLengthLabel = nullptr;
    QComboBox* m_charLength = nullptr;
    QLabel* m_stopBitLabel = nullptr;
    QComboBox* m_stopBit = nullptr;
};
