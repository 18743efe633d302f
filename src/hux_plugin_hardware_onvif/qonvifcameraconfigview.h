#pragma once

#include "qonvifcamerastate.h"

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class QAbstractItemModel;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QValidator;

// One video channel of an ONVIF camera: its streams (profile, transport, the encoder's multicast
// settings), picture settings, debug trace and the PTZ presets of stream 1's profile, beside the
// channel's live picture. Opened as "OnvifCameraConfigView.<channel object>", read once, applied by
// its host.
class QOnvifCameraConfigView : public QWidget
{
    Q_OBJECT

public:
    // The widgets of one stream tab.
    struct StreamTab
    {
        QWidget* page = nullptr;
        QComboBox* profile = nullptr;
        QComboBox* transport = nullptr;
        QLineEdit* codec = nullptr;
        QLineEdit* resolution = nullptr;
        QLineEdit* framerate = nullptr;
        QLineEdit* bitrate = nullptr;
        QLineEdit* multicastAddress = nullptr;
        QSpinBox* multicastPort = nullptr;
        QSpinBox* multicastTtl = nullptr;
    };
    enum Picture { Brightness, Contrast, Saturation, Sharpness, PictureCount };

    QOnvifCameraConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QOnvifCameraConfigView() override;

    const QOnvifCameraState& state() const { return m_state; }
    // A tab's rows are made when first shown or asked for here: most views never show streams 2
    // and 3. Until then the tab holds only its page and the choices loading made for it.
    const StreamTab& stream(int index) const;
    QTabWidget* streamTabs() const { return m_tabs; }
    QComboBox* modeBox() const { return m_mode; }
    QCheckBox* traceBox() const { return m_trace; }
    QSlider* slider(Picture which) const { return m_sliders[which]; }
    QLabel* sliderLabel(Picture which) const { return m_sliderLabels[which]; }
    QLabel* pictureHeader() const { return m_pictureHeader; }
    // Both null until stream 1 showed a profile with a PTZ node; hidden while it shows one without.
    QTreeWidget* presetList() const { return m_presets; }
    QTreeWidget* tourList() const { return m_tours; }
    QLabel* header() const { return m_header; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* addressEdit() const { return m_address; }
    QLineEdit* firmwareEdit() const { return m_firmware; }
    QLineEdit* versionEdit() const { return m_version; }
    QWidget* videoView() const { return m_videoView; }
    // The entries of the preset menu for the list's current state, as showPresetContextMenu offers them.
    QStringList presetMenuEntries() const;

public slots:
    void applyChanges();
    void streamModeChanged(int index);
    void currentProfileChanged(int index);
    void currentProfileChanged2(int index);
    void currentProfileChanged3(int index);
    void rtspTransportChanged();
    void rtspTransportChanged2();
    void rtspTransportChanged3();
    void showPresetContextMenu(const QPoint& pos);
    void showPresetTourContextMenu(const QPoint& pos);
    void addPreset();
    void removePreset();
    void reconnectCamera();
    void getSystemLog(bool run);
    void getAccessLog(bool run);
    void traceStateChanged(bool checked);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void ensureRows(int stream);
    void showChoices(int stream);
    void makePresetLists();
    void loadConfig();
    void fillTransportBoxes(const QOnvifVideoSource& source);
    void fillProfileBoxes(const QOnvifVideoSource& source);
    void showProfile(int stream, int index);
    void transportChanged(int stream);
    void fillPresetLists(const QOnvifProfile& profile);
    void ensureTabs(int count);
    void sendLogRequest(const QString& type);
    template <class I> bool runOnChannel(I* cmd, const QString& errorText);

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    IfObjectProxy* m_managerProxy = nullptr;
    QWidget* m_videoView = nullptr;
    QOnvifCameraState m_state;
    int m_loadedPicture[PictureCount] = {};
    StreamTab m_streams[QOnvifCameraState::StreamCount];
    // The boxes' shared items, and each stream's chosen rows, kept for the rows not made yet.
    QAbstractItemModel* m_profileItems = nullptr;
    QAbstractItemModel* m_transportItems = nullptr;
    int m_profileIndex[QOnvifCameraState::StreamCount] = {};
    int m_transportIndex[QOnvifCameraState::StreamCount] = {};
    QLabel* m_header = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_firmware = nullptr;
    QLineEdit* m_version = nullptr;
    QComboBox* m_mode = nullptr;
    QTabWidget* m_tabs = nullptr;
    QCheckBox* m_trace = nullptr;
    QLabel* m_pictureHeader = nullptr;
    QSlider* m_sliders[PictureCount] = {};
    QLabel* m_sliderLabels[PictureCount] = {};
    QHBoxLayout* m_lists = nullptr;
    QTreeWidget* m_presets = nullptr;
    QTreeWidget* m_tours = nullptr;
    QFrame* m_videoFrame = nullptr;
    QValidator* m_ipv4 = nullptr;
};
