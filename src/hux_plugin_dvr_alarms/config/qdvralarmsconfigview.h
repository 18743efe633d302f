#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QDvrAlarmComboBox;
class QLineEdit;

// The configuration page of the central server's alarm module: the alarms raised after critical
// system errors, activated inputs, zone and sensor alarms; the embedded list of defined alarms with
// the snapshot folder; the embedded editor of the status names. The view name after its first "."
// names the alarm object whose snapshot folder it edits.
class QDvrAlarmsConfigView : public QWidget
{
    Q_OBJECT

public:
    QDvrAlarmsConfigView(HuxInterface* app, const QString& fullType, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QDvrAlarmsConfigView() override;

    IfObjectProxy* proxy() const { return m_proxy; }
    // The object named by a view name: everything after its first ".".
    static QString objectNameOf(const QString& fullType);

public slots:
    void saveSnapshotPath();

private:
    void buildForm(const QContextData& context);

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QLineEdit* m_snapshotPath = nullptr;
};
