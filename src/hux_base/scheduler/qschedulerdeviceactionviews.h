#pragma once

#include "dialogs/qscheduleritemconfigview.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QXmlComboBox;
class ViewFactoryInterface;

// The frame of the action dialogs bound to one device object: the object chooser with its "Add remote
// element..." button, the dialog's form and OK / Cancel under it. OK writes the item by Set and
// closes only when the Set succeeded, as the other item dialogs do.
class QSchedulerDeviceActionConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QXmlComboBox* chooser() const { return m_comboBox; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }

protected:
    // chooserName: the chooser's object name.
    QSchedulerDeviceActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent, const QString& title, const char* chooserName);
    // Called first in a dialog's constructor body, once its own fields are made, so that OK and
    // Cancel follow them among the dialog's children and in the tab order.
    void addButtonBox();
    // A form whose first row is the chooser beside its remote button, under label.
    QFormLayout* chooserForm(QLabel* label);
    // Puts the form above OK / Cancel: OK calls accepted, Cancel rejects, the remote button adds
    // other devices' objects.
    template <class View> void layOut(QFormLayout* form, void (View::*accepted)());

    QXmlComboBox* m_comboBox;
    QToolButton* m_remoteButton;
    QDialogButtonBox* m_buttonBox = nullptr;
};

// The output action: the state to switch to, kept for good or taken back a delay after the event
// ends.
class QSchedulerOutputActionConfigView : public QSchedulerDeviceActionConfigView
{
    Q_OBJECT

public:
    QSchedulerOutputActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

    QComboBox* stateBox() const { return m_stateBox; }
    QCheckBox* permanentBox() const { return m_permanentBox; }
    QSpinBox* spinBox() const { return m_spinBox; }
    QLabel* durationLabel() const { return m_durationLabel; }

public slots:
    void configureAction();

private:
    void permanentChanged(bool permanent);

    QComboBox* m_stateBox;
    QCheckBox* m_permanentBox;
    QSpinBox* m_spinBox;
    QLabel* m_durationLabel;
};

// The preset a camera recalls a while after the task fires.
class QSchedulerPtzPresetActionConfigView : public QSchedulerDeviceActionConfigView
{
    Q_OBJECT

public:
    QSchedulerPtzPresetActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

    QLineEdit* presetEdit() const { return m_presetEdit; }
    QSpinBox* spinBox() const { return m_spinBox; }

public slots:
    void configureAction();

private:
    QLineEdit* m_presetEdit;
    QSpinBox* m_spinBox;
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
class QSchedulerPtzPresetsActionConfigView : public QSchedulerDeviceActionConfigView
{
    Q_OBJECT

public:
    QSchedulerPtzPresetsActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

    QLineEdit* preset1Edit() const { return m_preset1Edit; }
    QLineEdit* preset2Edit() const { return m_preset2Edit; }
    QSpinBox* spinBox() const { return m_spinBox; }

public slots:
    void configureAction();

private:
    QLineEdit* m_preset1Edit;
    QLineEdit* m_preset2Edit;
    QSpinBox* m_spinBox;
};

// A stored sound played on a camera's audio back channel; the sound list is the chosen channel's own.
class QSchedulerBackChannelActionConfig : public QSchedulerDeviceActionConfigView
{
    Q_OBJECT

public:
    QSchedulerBackChannelActionConfig(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

    QComboBox* soundBox() const { return m_soundBox; }

public slots:
    void accept() override;
    void getBackChannelSounds(const QString& backChannel);

private:
    QComboBox* m_soundBox;
    bool m_following = false;
};
