#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QDvrAlarmComboBox;
class QFormLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

// What the zone and sensor configuration views share: the header, the name the host's OK or Apply
// writes back with HardwareSetChannelName, the server alarm bound at once by the alarm box, and the
// object's own action button. The object is the view name's part after its first point. Without
// the object the form is disabled, the name empty, no action button is shown and Apply sends nothing.
class QAlarmSystemItemConfigView : public QWidget
{
    Q_OBJECT

public:
    ~QAlarmSystemItemConfigView() override;

    QLabel* headerLabel() const { return m_header; }
    QLineEdit* nameEdit() const { return m_name; }
    QDvrAlarmComboBox* alarmComboBox() const { return m_alarm; }
    QToolButton* actionButton() const { return m_action; }
    QString itemObject() const { return m_object; }
    // The alarm event type the box binds: 204 or 237 on a device whose id holds "polon"
    // (case-sensitive), else 203 or 232.
    static int alarmEventType(const QString& object, int normal, int fire);

public slots:
    void applyChanges();

protected:
    QAlarmSystemItemConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, QWidget* parent, const QString& header, const QString& nameLabel);
    // Puts the object's title in the name field, its action on the button and binds the alarm box;
    // with no proxy, disables the form.
    void setUp(IfObjectProxy* proxy, const QString& title, int eventType);
    QToolButton* actionToolButton(const char* name);
    void setAction(QToolButton* button, const QString& object);

    HuxInterface* m_app = nullptr;
    QString m_object;
    // The zone or sensor (one reference), null when it could not be found.
    IfObjectProxy* m_proxy = nullptr;
    QGridLayout* m_grid = nullptr;
    QFormLayout* m_form = nullptr;
    QLabel* m_header = nullptr;
    QLineEdit* m_name = nullptr;
    QDvrAlarmComboBox* m_alarm = nullptr;
    QToolButton* m_action = nullptr;
};

// "AlarmSystemZoneConfigView.<zone>": a zone's name, system alarm and command button.
class QAlarmSystemZoneConfigView : public QAlarmSystemItemConfigView
{
    Q_OBJECT

public:
    QAlarmSystemZoneConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
};

// "AlarmSystemSensorConfigView.<sensor>": the same for a sensor, with the button of its zone in the
// row "Associated zone:" when the panel has reported one.
class QAlarmSystemSensorConfigView : public QAlarmSystemItemConfigView
{
    Q_OBJECT

public:
    QAlarmSystemSensorConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    QLabel* zoneLabel() const { return m_zoneLabel; }
    QToolButton* zoneButton() const { return m_zoneButton; }

private:
    QLabel* m_zoneLabel = nullptr;
    QToolButton* m_zoneButton = nullptr;
};
