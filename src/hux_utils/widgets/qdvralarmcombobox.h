#pragma once

#include "dvralarms/qdvralarmrecords.h"

#include <QtWidgets/QComboBox>

#include <memory>

class HuxInterface;
class IfDvrAlarmListChanged;
class IfObjectProxy;
class QCoreCallback;
class QDialog;

// Chooses the alarm definition that one alarm cause raises on the alarm object: the local one
// ("object.alarms..hux") while it is connected, otherwise the central server's. It shows the bound
// alarm, binds the operator's choice, opens the alarm editor and refills itself whenever the alarm
// object announces that its list changed.
class QDvrAlarmComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit QDvrAlarmComboBox(QWidget* parent = nullptr);
    ~QDvrAlarmComboBox() override;

    // The cause of the channel's events of that type; a name that is no channel gives a cause of
    // event type 0, whose binding is neither read nor written.
    void initialize(HuxInterface* app, const QString& channelName, int eventType);
    void setup(HuxInterface* app, const QDvrAlarmCause& cause);
    // Off: a choice only changes currentAlarmId(); the caller stores it itself.
    void setSendOnChange(bool on) { m_sendOnChange = on; }
    // The item whose id equals alarmId exactly; none selects the first item and clears the id.
    void selectAlarm(const QString& alarmId);

    QString currentAlarmId() const { return m_currentAlarmId; }
    QDvrAlarmCause cause() const { return m_cause; }
    IfObjectProxy* proxy() const { return m_proxy; }

    // How the alarm editor is run; tests replace it to act in the dialog without a modal loop.
    using DialogRunner = void (*)(QDialog* dialog);
    static void setDialogRunner(DialogRunner runner);

public slots:
    void itemActivated(int index);
    void itemChanged(int index);

private:
    void refill();
    void onListChanged(IfDvrAlarmListChanged* message);
    QIcon icon(const QString& name) const;

    HuxInterface* m_app = nullptr;
    QDvrAlarmCause m_cause;
    IfObjectProxy* m_proxy = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
    // An alarm object was found connected at set-up; the widget's own enabled state may also
    // follow its parent's.
    bool m_available = false;
    bool m_sendOnChange = true;
    QString m_currentAlarmId;
};

// Icon names of alarm severities and of alarm history actions; "question" for any other value.
QString alarmSeverityIconName(int severity);
QString alarmActionIconName(int action);
