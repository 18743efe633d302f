#pragma once

#include "nautrel/qnautrelmessages.h"
#include "qcontextdata.h"

#include <QtWidgets/QWidget>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QCoreCallback;
class QDoubleSpinBox;
class QLabel;
class QToolButton;
class QXmlComboBox;

// The panel "Ship navigation data": the true wind, the relative wind and the depth that the chosen
// device's "object.nautrel.nmea" posts, live. The device is remembered in the panel's local settings
// under "deviceId"; only an administrator sees the device row and the port configuration button.
class QNavigationParamsView : public QWidget
{
    Q_OBJECT

public:
    QNavigationParamsView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QNavigationParamsView() override;

    QString deviceId() const { return m_deviceId; }
    // Whether a subscription to a device's object is held.
    bool isSubscribed() const { return m_proxy != nullptr; }

public slots:
    void onAdminLogin(bool loggedIn);
    void deviceChanged();
    void showConfigView();

private:
    void updateDeviceList();
    void connectDevice(const QString& deviceId);
    void clearValues();
    void showAdminRow(bool visible);
    void onNavigationData(IfNautrelNavigationNotify* notify);

    HuxInterface* m_app = nullptr;
    LocalSettingsInterface* m_localSettings = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    std::unique_ptr<QCoreCallback> m_callback;
    QString m_deviceId;
    const QString m_objectName;

    QLabel* m_deviceLabel = nullptr;
    QXmlComboBox* m_devices = nullptr;
    QToolButton* m_configButton = nullptr;
    QDoubleSpinBox* m_depth = nullptr;
    QDoubleSpinBox* m_trueWindAngle = nullptr;
    QDoubleSpinBox* m_trueWindSpeed = nullptr;
    QDoubleSpinBox* m_relWindAngle = nullptr;
    QDoubleSpinBox* m_relWindSpeed = nullptr;
};
