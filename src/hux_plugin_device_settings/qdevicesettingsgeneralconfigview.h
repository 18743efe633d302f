#pragma once

#include "qcontextdata.h"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfDeviceSettings;
class IfDeviceSettingsGeneral;
class LocalSettingsInterface;
class PersonControllerInterface;
class QPersonsSimpleListWidget;
class QPlainTextEdit;
class QVBoxLayout;

// The additional information of one device ("DeviceSettingsGeneralConfigView.settings..<device>"):
// its description, and its events status when a view of that name exists. Its persons are kept as
// loaded; their list stays hidden. Stored through the device's settings object without waiting.
class QDeviceSettingsGeneralConfigView : public QWidget
{
    Q_OBJECT

public:
    QDeviceSettingsGeneralConfigView(HuxInterface* app, const QString& viewName,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
        QWidget* parent);
    ~QDeviceSettingsGeneralConfigView() override;

    QPlainTextEdit* descriptionEdit() const { return m_description; }
    QPersonsSimpleListWidget* personsList() const { return m_persons; }
    QVBoxLayout* infoLayout() const { return m_info; }
    // The events status view placed in the information box, or null.
    QWidget* statusView() const { return m_status; }

public slots:
    void applyChanges();

private:
    void buildForm();
    void loadSettings(const QString& itemName);

    HuxInterface* m_app = nullptr;
    PersonControllerInterface* m_controller = nullptr;
    IfDeviceSettings* m_deviceSettings = nullptr;
    IfDeviceSettingsGeneral* m_generalSettings = nullptr;
    QList<qint64> m_loadedPersons;
    QPlainTextEdit* m_description = nullptr;
    QPersonsSimpleListWidget* m_persons = nullptr;
    QVBoxLayout* m_info = nullptr;
    QWidget* m_status = nullptr;
};
