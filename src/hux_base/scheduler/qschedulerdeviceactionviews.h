#pragma once

#include "dialogs/qscheduleritemconfigview.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QXmlComboBox;
class ViewFactoryInterface;

// The output action: the state to switch to, kept for good or taken back a delay after the event
// ends. OK writes it by Set and closes only when the Set succeeded, as the other item dialogs do.
class QSchedulerOutputActionConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSchedulerOutputActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

    QXmlComboBox* chooser() const { return m_comboBox; }
    QComboBox* stateBox() const { return m_stateBox; }
    QCheckBox* permanentBox() const { return m_permanentBox; }
    QSpinBox* spinBox() const { return m_spinBox; }
    QLabel* durationLabel() const { return m_durationLabel; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }

public slots:
    void configureAction();

private:
    void permanentChanged(bool permanent);

    QXmlComboBox* m_comboBox;
    QToolButton* m_remoteButton;
    QComboBox* m_stateBox;
    QCheckBox* m_permanentBox;
    QSpinBox* m_spinBox;
    QLabel* m_durationLabel;
    QDialogButtonBox* m_buttonBox;
};

// The preset a camera recalls a while after the task fires.
class QSchedulerPtzPresetActionConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSchedulerPtzPresetActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

    QXmlComboBox* chooser() const { return m_comboBox; }
    QLineEdit* presetEdit() const { return m_presetEdit; }
    QSpinBox* spinBox() const { return m_spinBox; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }

public slots:
    void configureAction();

private:
    QXmlComboBox* m_comboBox;
    QToolButton* m_remoteButton;
    QLineEdit* m_presetEdit;
    QSpinBox* m_spinBox;
    QDialogButtonBox* m_buttonBox;
};

// The program the scheduler starts: one command line, split by the engine as a command line is.
class QSchedulerStartProgramActionConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSchedulerStartProgramActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

    QLineEdit* programEdit() const { return m_programEdit; }
    QToolButton* chooseButton() const { return m_chooseButton; }
    QToolButton* paramButton() const { return m_paramButton; }
    QPushButton* okButton() const { return m_okButton; }

    // Puts a chosen file in place of the line's program (empty: the line stays).
    void setChosenProgram(const QString& path);
    // Inserts an event parameter's token at the cursor.
    void insertParam(const QString& token);

public slots:
    void configureAction();
    void chooseProgram();
    void insertProgramParam();

private:
    QLineEdit* m_programEdit;
    QToolButton* m_chooseButton;
    QToolButton* m_paramButton;
    QPushButton* m_okButton = nullptr;
};

// A preset recalled when the task fires and a second one recalled a while after it ends.
class QSchedulerPtzPresetsActionConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSchedulerPtzPresetsActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

    QXmlComboBox* chooser() const { return m_comboBox; }
    QLineEdit* preset1Edit() const { return m_preset1Edit; }
    QLineEdit* preset2Edit() const { return m_preset2Edit; }
    QSpinBox* spinBox() const { return m_spinBox; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }

public slots:
    void configureAction();

private:
    QXmlComboBox* m_comboBox;
    QToolButton* m_remoteButton;
    QLineEdit* m_preset1Edit;
    QLineEdit* m_preset2Edit;
    QSpinBox* m_spinBox;
    QDialogButtonBox* m_buttonBox;
};

// A stored sound played on a camera's audio back channel; the sound list is the chosen channel's own.
class QSchedulerBackChannelActionConfig : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSchedulerBackChannelActionConfig(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

    QXmlComboBox* chooser() const { return m_comboBox; }
    QComboBox* soundBox() const { return m_soundBox; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }

public slots:
    void accept() override;
    void getBackChannelSounds(const QString& backChannel);

private:
    QXmlComboBox* m_comboBox;
    QToolButton* m_remoteButton;
    QComboBox* m_soundBox;
    QDialogButtonBox* m_buttonBox;
    bool m_following = false;
};
