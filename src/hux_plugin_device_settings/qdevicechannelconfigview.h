#pragma once

#include "channels/qchannelinfo.h"
#include "qcontextdata.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class PersonControllerInterface;
class QDeviceChannelSettings;
class QLabel;
class QPersonsSimpleListWidget;
class QPlainTextEdit;
class QXmlComboBox;

// The additional information of one channel ("DeviceChannelConfigView.<channel>"): a description,
// the camera and the layout linked to it (not for a camera itself) and a layout per monitor 1 to 4
// for its alarms. Its persons are kept as loaded; their list stays hidden. Loads once; stores on the
// host's Apply through the channel's device settings, without waiting.
class QDeviceChannelConfigView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MonitorCount = 4;

    QDeviceChannelConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QDeviceChannelConfigView() override;

    QPlainTextEdit* descriptionEdit() const { return m_description; }
    QXmlComboBox* cameraCombo() const { return m_camera; }
    QXmlComboBox* layoutCombo() const { return m_layout; }
    QXmlComboBox* monitorCombo(int index) const { return index >= 0 && index < MonitorCount ? m_monitors[index] : nullptr; }
    QLabel* cameraLabel() const { return m_cameraLabel; }
    QLabel* layoutLabel() const { return m_layoutLabel; }
    QPersonsSimpleListWidget* personsList() const { return m_persons; }
    const QChannelInfo& channel() const { return m_channel; }

    // The object selected in a combo, empty for "None"; warns and gives nothing without a combo.
    static QString selectedObject(QXmlComboBox* comboBox);
    // Selects the object, "None" for an empty name; warns and does nothing without a combo.
    static void selectObject(QXmlComboBox* comboBox, const QString& object);

public slots:
    void applyChanges();

private:
    void buildForm();
    void fillCameraCombo();
    void fillLayoutCombos();
    void loadSettings();

    HuxInterface* m_app = nullptr;
    PersonControllerInterface* m_controller = nullptr;
    QChannelInfo m_channel;
    std::unique_ptr<QDeviceChannelSettings> m_settings;
    QList<qint64> m_loadedPersons;
    QPlainTextEdit* m_description = nullptr;
    QLabel* m_cameraLabel = nullptr;
    QXmlComboBox* m_camera = nullptr;
    QLabel* m_layoutLabel = nullptr;
    QXmlComboBox* m_layout = nullptr;
    QXmlComboBox* m_monitors[MonitorCount] = {};
    QPersonsSimpleListWidget* m_persons = nullptr;
};
