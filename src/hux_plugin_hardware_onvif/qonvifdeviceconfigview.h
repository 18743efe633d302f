#pragma once

#include "onvif/qonvifrecords.h"
#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QLabel;
class QLineEdit;

// One ONVIF camera's identity and access: address, login and password, read once and sent when the
// host applies. A peer answers no password: the field then stays empty with "(unchanged)" shown, and
// an untouched field sends empty, which keeps the stored one.
class QOnvifDeviceConfigView : public QWidget
{
    Q_OBJECT

public:
    QOnvifDeviceConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QOnvifDeviceConfigView() override;

    QLabel* header() const { return m_header; }
    QLineEdit* addressEdit() const { return m_address; }
    QLineEdit* loginEdit() const { return m_login; }
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* firmwareEdit() const { return m_firmware; }
    QLineEdit* versionEdit() const { return m_version; }

public slots:
    void applyChanges();

private:
    void loadCameraData(const QString& hardwareId);

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QOnvifCameraData m_cameraData;
    QLabel* m_header = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_firmware = nullptr;
    QLineEdit* m_version = nullptr;
};
