#pragma once

#include "onvif/qonvifrecords.h"
#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceInfo;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;
class QToolButton;
class QTreeWidget;

// Edge recording retrieval of one ONVIF device, per video channel: the switch (on the channel object,
// whose owner answers it), the scheduled downloads and the camera's recordings (on the edge-recording
// object), cancelling a download and, with the option "getEdgeRecordings", a download by hand.
// Opened as "EdgeRecordingView.object.onvif.edgeRecording..<device>"; every action takes effect at once.
class QOnvifEdgeRecordingView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RefreshIntervalMs = 5000;

    QOnvifEdgeRecordingView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QOnvifEdgeRecordingView() override;

    int currentChannel() const { return m_channel; }
    QComboBox* channelBox() const { return m_channels; }
    QCheckBox* retrievalSwitch() const { return m_switch; }
    QLabel* notAvailableLabel() const { return m_notAvailable; }
    QTreeWidget* scheduledList() const { return m_scheduled; }
    QTreeWidget* recordingList() const { return m_recordings; }
    QToolButton* downloadButton() const { return m_download; }
    QTimer* refreshTimer() const { return m_timer; }
    // The state text of a scheduled download as its row shows it.
    static QString stateText(const QOnvifScheduledPlayback& playback);
    // The row's range a cancel sends, and whether the menu offers a cancel there.
    bool cancelOffered(const QPoint& pos) const;
    // Cancels the download of the row at pos, as the menu's entry does.
    void cancelDownloadAt(const QPoint& pos);

public slots:
    void onChannelChanged();
    void refreshChannelInfo();
    void setEdgeRecordingSettings();
    void downloadEdgeRecordings();
    void showPlaybackContextMenu(const QPoint& pos);

private:
    void buildForm();
    void fillChannels();
    void readChannelState();
    void setNotAvailable();
    void setAvailable(bool available);
    void setEnabledState(bool enabled);
    void reloadScheduled();
    void reloadRecordings();
    QString channelObject() const;

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    IfDeviceInfo* m_device = nullptr;
    int m_channel = -1;
    bool m_manualDownload = false;
    QTimer* m_timer = nullptr;
    QComboBox* m_channels = nullptr;
    QCheckBox* m_switch = nullptr;
    QLabel* m_notAvailable = nullptr;
    QLabel* m_scheduledHeader = nullptr;
    QTreeWidget* m_scheduled = nullptr;
    QToolButton* m_download = nullptr;
    QLabel* m_recordingsHeader = nullptr;
    QTreeWidget* m_recordings = nullptr;
};
