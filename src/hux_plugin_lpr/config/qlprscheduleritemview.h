#pragma once

#include "dialogs/qscheduleritemconfigview.h"
#include "qlprschedulerdevices.h"

#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"

class IfCmd;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

// What the plate scheduler's action and event dialogs share: the form over the OK/Cancel box, the
// device row with its "Add remote element..." button, the camera box that follows the device, and
// sending one command to the scheduler object.
class QLprSchedulerItemView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QComboBox* deviceBox() const { return m_device; }
    QComboBox* cameraBox() const { return m_camera; }
    QToolButton* remoteElementButton() const { return m_remote; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

public slots:
    void deviceIndexChanged(int index);

protected:
    // allCamerasText: the camera box's first entry for any camera; empty for none.
    QLprSchedulerItemView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent,
        const QString& allCamerasText);

    QFormLayout* form() const { return m_form; }
    QLabel* label(const char* objectName, const QString& text);
    QComboBox* combo(const char* objectName);
    // The "Device:" row and the "Camera:" row.
    void addDeviceRows();
    // The OK/Cancel box under the form; OK runs accept().
    void addButtons();
    // Fills the device box without running the device change, which would drop the stored camera.
    void showDevices(const QList<QLprDeviceInfo>& devices, const QString& deviceId, int camera);
    // Sends cmd to the scheduler object and waits; false without the object (nothing is sent).
    bool run(IfCmd* cmd, const QString& failureText);
    // A new command of the family, null (an assertion logged) when the registry cannot make it.
    template <class I> I* create()
    {
        IfApp* core = m_app ? m_app->core() : nullptr;
        I* cmd = nullptr;
        if (!Q_VERIFY(core && core->ioManager() && core->ioManager()->create(&cmd) && cmd))
            return nullptr;
        return cmd;
    }

private:
    QString m_allCameras;
    QLprSchedulerDevices m_devices;
    QVBoxLayout* m_layout = nullptr;
    QFormLayout* m_form = nullptr;
    QComboBox* m_device = nullptr;
    QComboBox* m_camera = nullptr;
    QToolButton* m_remote = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
