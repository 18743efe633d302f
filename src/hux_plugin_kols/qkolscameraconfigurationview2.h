#pragma once

#include "kols/qkolsrecords.h"

#include "qcontextdata.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfKolsGetVideoChannelInfo;
class IfKolsGetVideoChannelSettings;
class IfVideoChannel;
class LocalSettingsInterface;
class QCheckBox;
class QComboBox;

class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class ViewFactoryInterface;

// The recorder's own configuration of one Kols camera ("KolsCameraConfig2.<channel>"): what the
// camera supports decides which controls show, the lists come from the recorder, and the whole form
// goes back on apply. Read when first shown, again on a later show until a read succeeded.
class QKolsCameraConfigurationView2 : public QWidget
{
    Q_OBJECT

public:
    // The recorder's lists and frame rates are bounded: a hostile answer would otherwise fill the
    // form for minutes.
    static constexpr int MaxFps = 1000;
    static constexpr int MaxListEntries = 4096;

    QKolsCameraConfigurationView2(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);
    ~QKolsCameraConfigurationView2() override;

    static ViewFactoryInterface* factory(HuxInterface* app, int flags);

    // Shows or hides the controls and fills the lists from a capability record (bounded as above).
    void showChannelInfo(const QKolsVideoChannelInfo& info);
    // Fills the form from a settings record as read.
    void showChannelSettings(const QKolsVideoChannelSettings& settings);
    // The record apply sends: what the user changed, every other field as it was read.
    QKolsVideoChannelSettings fillChannelSettings() const;
    bool isLoaded() const { return m_loaded; }

    // The controls by their form names ("brightness", "primaryFps0", ...); null for another name.
    QWidget* control(const QString& name) const { return m_controls.value(name); }
    QWidget* settingsColumn() const { return m_settings; }
    QWidget* videoFrame() const { return m_videoFrame; }

public slots:
    void applyChanges();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void readChannel();
    // The controls as a record, without regard to what was read.
    QKolsVideoChannelSettings controlValues() const;
    bool bitrateListInUse() const;
    void warn(const QString& text) const;

    template <class T> T* add(T* widget, const char* name)
    {
        widget->setObjectName(QLatin1String(name));
        m_controls.insert(QLatin1String(name), widget);
        return widget;
    }
    QComboBox* comboBox(const char* name) const;
    QCheckBox* checkBox(const char* name) const;

    HuxInterface* m_app = nullptr;
    IfVideoChannel* m_videoChannel = nullptr;
    IfKolsGetVideoChannelInfo* m_videoChannelInfo = nullptr;
    IfKolsGetVideoChannelSettings* m_videoChannelSettings = nullptr;
    bool m_loaded = false;
    bool m_hasRead = false;
    QKolsVideoChannelSettings m_readSettings;
    QKolsVideoChannelSettings m_shownSettings;
    QWidget* m_cameraView = nullptr;
    QWidget* m_settings = nullptr;
    QWidget* m_videoFrame = nullptr;
    QHash<QString, QWidget*> m_controls;
    QLineEdit* m_name = nullptr;
    QSlider* m_sliders[5] = {};
    QSpinBox* m_keyQuality = nullptr;
    QSpinBox* m_deltaQuality = nullptr;
    QSpinBox* m_bitrate = nullptr;
};
