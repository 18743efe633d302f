#pragma once

#include "dialogs/qscheduleritemconfigview.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The mail of a task's e-mail action ("SmtpSchedulerConfig"): recipient or the default recipient,
// subject and text with event parameters between "%". Read and stored through the task-scheduler
// object the editor names; nothing is sent without it.
class QSmtpSchedulerConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSmtpSchedulerConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    void load() override;

    QCheckBox* defaultRecipientBox() const { return m_default; }
    QLineEdit* recipientNameEdit() const { return m_name; }
    QLineEdit* recipientAddressEdit() const { return m_address; }
    QLineEdit* subjectEdit() const { return m_subject; }
    QPlainTextEdit* messageEdit() const { return m_message; }
    QToolButton* subjectParamButton() const { return m_subjectParam; }
    QToolButton* messageParamButton() const { return m_messageParam; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

    // How the parameter dialog is run; tests answer it without a modal loop. Returns the chosen
    // text, empty when cancelled.
    using ParamChooser = QString (*)(QSmtpSchedulerConfigView* view);
    static void setParamChooser(ParamChooser chooser);

public slots:
    void configureEvent();
    void defaultRecipientStateChanged();
    void insertSubjectParam();
    void insertMessageParam();

private:
    QString chooseParam();

    QCheckBox* m_default = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QToolButton* m_subjectParam = nullptr;
    QToolButton* m_messageParam = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
