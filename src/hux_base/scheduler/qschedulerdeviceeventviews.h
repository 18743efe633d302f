#pragma once

#include "dialogs/qscheduleritemconfigview.h"

#include <QtCore/QList>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QSpinBox;
class QToolButton;
class QXmlComboBox;
class ViewFactoryInterface;

// The frame of the event dialogs bound to one device object: the scheduler's object tree with its
// "Add remote element..." button, the activation time and OK / Cancel. OK writes the item by Set and
// closes only when the Set succeeded, as the action dialogs do.
class QSchedulerDeviceEventConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QXmlComboBox* chooser() const { return m_comboBox; }
    QToolButton* remoteElementButton() const { return m_remoteButton; }
    QSpinBox* spinBox() const { return m_spinBox; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }

public slots:
    virtual void configureEvent() = 0;

protected:
    QSchedulerDeviceEventConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent, const QString& title, const QString& chooserLabel,
        const QString& timeLabel);
    // Fills the chooser with the reply's tree and selects the stored object.
    void showObjects(const QString& xml, const QString& selected);

    QFormLayout* m_form;
    QXmlComboBox* m_comboBox;
    QToolButton* m_remoteButton;
    QSpinBox* m_spinBox;
    QDialogButtonBox* m_buttonBox;
};

// Output and input events: which state, kept for how long.
class QSchedulerOutputEventConfigView : public QSchedulerDeviceEventConfigView
{
    Q_OBJECT

public:
    QSchedulerOutputEventConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;
    QComboBox* stateBox() const { return m_stateBox; }

public slots:
    void configureEvent() override;

private:
    QComboBox* m_stateBox;
};

class QSchedulerInputEventConfigView : public QSchedulerDeviceEventConfigView
{
    Q_OBJECT

public:
    QSchedulerInputEventConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;
    QComboBox* stateBox() const { return m_stateBox; }

public slots:
    void configureEvent() override;

private:
    QComboBox* m_stateBox;
};

// Motion events: the camera's motion windows, one check box each (at most 32, bit n - 1 of the mask).
class QSchedulerVideoMotionConfigView : public QSchedulerDeviceEventConfigView
{
    Q_OBJECT

public:
    static constexpr int MaxWindows = 32;

    QSchedulerVideoMotionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

    const QList<QCheckBox*>& windowBoxes() const { return m_windows; }
    int windowCount() const { return m_windowCount; }
    // The mask of the shown, checked windows.
    qint32 windowMask() const;

public slots:
    void configureEvent() override;
    void videoChannelChanged(const QString& object);

private:
    QList<QCheckBox*> m_windows;
    int m_windowCount = 0;
};

class QSchedulerVideoNoSignalConfigView : public QSchedulerDeviceEventConfigView
{
    Q_OBJECT

public:
    QSchedulerVideoNoSignalConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

public slots:
    void configureEvent() override;
};

class QSchedulerNoDeviceConfigView : public QSchedulerDeviceEventConfigView
{
    Q_OBJECT

public:
    QSchedulerNoDeviceConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

public slots:
    void configureEvent() override;
};
