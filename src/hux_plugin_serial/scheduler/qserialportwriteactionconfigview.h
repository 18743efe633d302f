#pragma once

#include "dialogs/qscheduleritemconfigview.h"

class QPlainTextEdit;
class QToolButton;
class QXmlComboBox;

// The scheduler action that writes fixed bytes to a serial port; the bytes are shown and typed
// percent-encoded. Read from and stored with the scheduler object's task.
class QSerialPortWriteActionConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSerialPortWriteActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);

    void load() override;

    QXmlComboBox* portCombo() const { return m_port; }
    QPlainTextEdit* dataEdit() const { return m_data; }
    QToolButton* remoteButton() const { return m_remote; }

public slots:
    void accept() override;

private:
    QXmlComboBox* m_port = nullptr;
    QToolButton* m_remote = nullptr;
    QPlainTextEdit* m_data = nullptr;
};
