#pragma once

#include "dialogs/qscheduleritemconfigview.h"

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The scheduler action that sends an event to the central server: its severity, source name and
// message text (which may hold the task's event parameters), read from and written to the
// recording server's scheduler by task and action id.
class QSchedulerCentralServerSendEventConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSchedulerCentralServerSendEventConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);

    void load() override;

    // How the event-parameter dialog is run; tests choose a parameter without a modal loop.
    using ParamRunner = std::function<int(QDialog* dialog)>;
    static void setParamRunner(ParamRunner runner);

    QComboBox* severityComboBox() const { return m_severity; }
    QLineEdit* sourceNameLineEdit() const { return m_sourceName; }
    QPlainTextEdit* messageTextEdit() const { return m_message; }
    QToolButton* messageParamButton() const { return m_paramButton; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

public slots:
    void configureEvent();
    void insertMessageParam();

private:
    QComboBox* m_severity = nullptr;
    QLineEdit* m_sourceName = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QToolButton* m_paramButton = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
