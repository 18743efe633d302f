#pragma once

#include "dialogs/qscheduleritemconfigview.h"

class QDialogButtonBox;
class QLineEdit;
class QSpinBox;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QXmlTreeWidget;
class QXmlComboBox;
class ViewFactoryInterface;

// The item dialogs of the message and sound actions. Load reads the item by Get; OK writes it by Set
// and closes only when the Set succeeded, so that a refused Set keeps what the operator typed.
class QSchedulerMessageActionConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSchedulerMessageActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

    void load() override;

    QPlainTextEdit* messageEdit() const { return m_messageEdit; }
    QXmlComboBox* actionBox() const { return m_comboBox; }

public slots:
    void configureAction();
    void insertMessageParam();

private:
    QPlainTextEdit* m_messageEdit;
    QXmlComboBox* m_comboBox;
};

class QSchedulerPlaySoundActionConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSchedulerPlaySoundActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

    void load() override;

    QLineEdit* mediaSourceEdit() const { return m_mediaSourceEdit; }
    QToolButton* fileButton() const { return m_toolButton; }

public slots:
    void configureAction();
    void getFilePath();

private:
    QLineEdit* m_mediaSourceEdit;
    QToolButton* m_toolButton;
};

// The layout and camera dialogs: a window, a view for it and how long it stays ("Permanently" at 0).
class QSchedulerShowViewConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QXmlComboBox* monitorBox() const { return m_monitorBox; }
    QXmlComboBox* viewBox() const { return m_viewBox; }
    QSpinBox* durationBox() const { return m_durationBox; }
    QDialogButtonBox* buttonBox() const { return m_buttonBox; }

    // The monitors chooser's tree: the workstation's "window.n" windows under a root "Monitors".
    static QString monitorsXml(HuxInterface* app);

protected:
    // The object names of the monitor and view choosers.
    struct Names
    {
        const char* monitor;
        const char* view;
    };

    QSchedulerShowViewConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent, const QString& title, const Names& names,
        const QString& viewLabel, const QString& viewsXml);
    // The Get's and Set's monitor, view and duration; view is the field the action names its view by.
    template <class Get, class Res> void loadShown(QString Res::*view);
    // True when the engine took them.
    template <class Set, class Req> bool saveShown(QString Req::*view);

    QXmlComboBox* m_monitorBox;
    QXmlComboBox* m_viewBox;
    QSpinBox* m_durationBox;
    QDialogButtonBox* m_buttonBox;
};

class QSchedulerLayoutActionConfigView : public QSchedulerShowViewConfigView
{
    Q_OBJECT

public:
    QSchedulerLayoutActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

public slots:
    void configureAction();
};

class QSchedulerCameraActionConfigView : public QSchedulerShowViewConfigView
{
    Q_OBJECT

public:
    QSchedulerCameraActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

public slots:
    void accept() override;
};

// The audio channels the workstation plays when the action fires: the scheduler's channel tree with
// a check box per leaf.
class QSchedulerAudioActionConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QSchedulerAudioActionConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent);
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    void load() override;

    QXmlTreeWidget* audioWidget() const { return m_audioWidget; }
    // The checked leaves' objects in tree order.
    QStringList checkedChannels() const;
    // What the context menu's "Select all" (true) and "Clear selection" (false) do: only leaves of
    // audio channel objects change.
    void setAllChannels(bool checked);

public slots:
    void configureAction();
    void showAudioContextMenu(const QPoint& position);

private:
    QXmlTreeWidget* m_audioWidget;
};
