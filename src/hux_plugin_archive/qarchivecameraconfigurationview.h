#pragma once

#include "qcontextdata.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfMsg;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QComboBox;
class QCoreCallback;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTextEdit;

// "ArchiveCameraConfigView.<video channel>": a camera's "Local recording" page on the GUI's own
// archive: whether and how the channel is recorded locally, its pre-alarm buffer and statistics, and
// the archive's status text. Written by the hosting page's Apply button.
class QArchiveCameraConfigurationView : public QWidget
{
    Q_OBJECT

public:
    QArchiveCameraConfigurationView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QArchiveCameraConfigurationView() override;

    QString channelId() const { return m_channelId; }
    // The recMode the checked radio button sends.
    qint32 checkedRecMode() const;

    QWidget* configurationWidget() const { return m_configuration; }
    QLabel* notAvailableLabel() const { return m_notAvailable; }
    QCheckBox* enableCheckBox() const { return m_enable; }
    QComboBox* streamComboBox() const { return m_stream; }
    QRadioButton* modeButton(int recMode) const
    {
        return m_modes[recMode == 0 || recMode == 1 ? recMode : 2];
    }
    QCheckBox* disconnectCheckBox() const { return m_disconnect; }
    QSpinBox* bufferSizeSpinBox() const { return m_bufferSize; }
    QCheckBox* bufferIFramesCheckBox() const { return m_bufferIFrames; }
    QLabel* queueSizeLabel() const { return m_queueSize; }
    QLabel* queueFramesLabel() const { return m_queueFrames; }
    QTextEdit* statusTextEdit() const { return m_statusText; }

public slots:
    void apply();
    void radioButtonClicked();

private:
    void buildForm();
    void updateAvailability();
    void loadChannel();
    void refreshStatus();
    void onStorageMessage(IfMsg* message);

    HuxInterface* m_app = nullptr;
    QString m_channelId;
    IfObjectProxy* m_storage = nullptr;
    IfObjectProxy* m_status = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;

    QWidget* m_configuration = nullptr;
    QLabel* m_notAvailable = nullptr;
    QCheckBox* m_enable = nullptr;
    QComboBox* m_stream = nullptr;
    QRadioButton* m_modes[3] = {};
    QCheckBox* m_disconnect = nullptr;
    QSpinBox* m_bufferSize = nullptr;
    QCheckBox* m_bufferIFrames = nullptr;
    QLabel* m_queueSize = nullptr;
    QLabel* m_queueFrames = nullptr;
    QTextEdit* m_statusText = nullptr;
};
