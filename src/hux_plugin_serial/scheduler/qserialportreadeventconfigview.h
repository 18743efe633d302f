#pragma once

#include "dialogs/qscheduleritemconfigview.h"

class QLineEdit;
class QToolButton;
class QXmlComboBox;

// The scheduler event that fires when data read from a serial port match a regular expression; the
// pattern is shown and typed percent-encoded. Read from and stored with the scheduler object's task.
class QSerialPortReadEventConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSerialPortReadEventConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);

    void load() override;

    QXmlComboBox* portCombo() const { return m_port; }
    QLineEdit* patternEdit() const { return m_pattern; }
    QLineEdit* maxLengthEdit() const { return m_maxLength; }
    QToolButton* remoteButton() const { return m_remote; }

public slots:
    void accept() override;

private:
    QXmlComboBox* m_port = nullptr;
    QToolButton* m_remote = nullptr;
    QLineEdit* m_pattern = nullptr;
    QLineEdit* m_maxLength = nullptr;
};
