#pragma once

#include "qscheduleritemconfigview.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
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
