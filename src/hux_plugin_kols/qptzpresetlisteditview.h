#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfChannelState;
class IfUnknownObject;
class IfVideoChannel;
class LocalSettingsInterface;

class QCoreCallback;
class QDeviceTreeWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class ViewFactoryInterface;

// The preset number and name of one preset ("Set preset", or "Edit preset" with the number fixed).
class QSetPresetNameDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QSetPresetNameDialog(QWidget* parent = nullptr);

    void setEditMode(int preset, const QString& name);
    // The preset field as a decimal number; -1 when it is none or negative.
    int preset() const;
    QString name() const;

    QLineEdit* presetEdit() const { return m_preset; }
    QLineEdit* nameEdit() const { return m_name; }
    QPushButton* okButton() const { return m_ok; }

private:
    QLineEdit* m_preset = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_ok = nullptr;
};

// The named presets and the additional PTZ commands of one video channel
// ("PtzPresetListEditView.<channel>"): preset names are edited by commands to the channel, icons and
// shortcuts chosen per item, and items dragged onto the PTZ panel or layouts by their action names.
class QPtzPresetListEditView : public QWidget
{
    Q_OBJECT

public:
    QPtzPresetListEditView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent = nullptr);
    ~QPtzPresetListEditView() override;

    static ViewFactoryInterface* factory(HuxInterface* app, int flags);
    // The icon manager's key of an item: "preset_recall." or "ptz_cmd." and the rest of the name.
    static QString iconKey(const QString& object);

    // The preset number of the preset list's current item; -1 without one.
    int currentPreset() const;
    QDeviceTreeWidget* presetWidget() const { return m_presets; }
    QDeviceTreeWidget* commandWidget() const { return m_commands; }
    QPushButton* addPresetButton() const { return m_addButton; }
    QPushButton* removePresetButton() const { return m_removeButton; }

public slots:
    void addPreset();
    void editPreset();
    void removePreset();
    void contextMenuForItem(const QString& object);
    void refreshPresets();
    void refreshCommands();
    void changeIcon(const QString& object);
    void assignShortcut(const QString& object);

private:
    void buildForm();
    void onState(IfUnknownObject* sender);
    void sendName(int preset, const QString& name);

    HuxInterface* m_app = nullptr;
    QString m_videoChannelId;
    IfVideoChannel* m_video = nullptr;
    IfChannelState* m_states = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QLabel* m_descLabel = nullptr;
    QTabWidget* m_tabs = nullptr;
    QDeviceTreeWidget* m_presets = nullptr;
    QDeviceTreeWidget* m_commands = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
};
