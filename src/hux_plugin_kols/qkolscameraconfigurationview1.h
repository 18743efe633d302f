#pragma once

#include "kols/qkolsrecords.h"

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfVideoChannel;
class LocalSettingsInterface;
class QComboBox;

class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class ViewFactoryInterface;

// The transmission settings this workstation uses for one Kols camera ("KolsCameraConfig1.<channel>"):
// frame-rate limits of streams 1 and 2, the encoding of stream 3 and the PTZ speed corrections, kept
// by the recording-server client; with a live preview and the channel's preset editor.
class QKolsCameraConfigurationView1 : public QWidget
{
    Q_OBJECT

public:
    QKolsCameraConfigurationView1(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QKolsCameraConfigurationView1() override;

    static ViewFactoryInterface* factory(HuxInterface* app, int flags);
    // A correction in percent as the factor beside its slider: 150 gives "1.5".
    static QString factorText(int percent);

    // The form as it would be sent; fields the user did not touch go back as they were read.
    QKolsCameraInfo formInfo() const;
    // Fills the form from a record as read.
    void showInfo(const QKolsCameraInfo& info);

    QComboBox* codecBox() const { return m_codec; }
    QComboBox* frameRateBox(int stream) const { return m_frameRate[stream - 1]; }
    QSpinBox* keyQualityBox() const { return m_keyQuality; }
    QSpinBox* deltaQualityBox() const { return m_deltaQuality; }
    QSlider* panSlider() const { return m_panSlider; }
    QSlider* tiltSlider() const { return m_tiltSlider; }
    QLineEdit* panEdit() const { return m_panEdit; }
    QLineEdit* tiltEdit() const { return m_tiltEdit; }
    QComboBox* streamBox() const { return m_streamBox; }
    QPushButton* presetButton() const { return m_presetButton; }
    QWidget* videoWidget() const { return m_videoWidget; }

public slots:
    void applyChanges();
    void onPanSlider(int value);
    void onTiltSlider(int value);
    void editPresets();

private:
    void buildForm();
    void readCameraInfo();
    // The controls as a record, without regard to what was read.
    QKolsCameraInfo controlValues() const;

    HuxInterface* m_app = nullptr;
    QString m_videoChannelId;
    IfVideoChannel* m_video = nullptr;
    QWidget* m_videoWidget = nullptr;
    QWidget* m_videoFrame = nullptr;
    // The record read from the client and the controls' values right after showing it: a field
    // whose control still shows that value goes back as read.
    bool m_hasRead = false;
    QKolsCameraInfo m_readInfo;
    QKolsCameraInfo m_shownInfo;
    QComboBox* m_codec = nullptr;
    QComboBox* m_frameRate[3] = {};
    QSpinBox* m_keyQuality = nullptr;
    QSpinBox* m_deltaQuality = nullptr;
    QSlider* m_panSlider = nullptr;
    QSlider* m_tiltSlider = nullptr;
    QLineEdit* m_panEdit = nullptr;
    QLineEdit* m_tiltEdit = nullptr;
    QComboBox* m_streamBox = nullptr;
    QPushButton* m_presetButton = nullptr;
};
