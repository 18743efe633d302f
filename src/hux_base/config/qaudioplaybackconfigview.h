#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QWidget>

#include <functional>

class GlobalSettingsInterface;
class HuxInterface;
class IfAudioPlaybackSettings;
class IfVideoChannel;
class LocalSettingsInterface;
class QCheckBox;
class QLabel;
class QXmlComboBox;
class QXmlTreeWidget;
class ViewFactoryInterface;

// Which audio channels the workstation plays: with automatic playback the audio follows the selected
// camera, and the page edits each camera's assignment (stored with its video channel); by hand the
// operator checks the channels that play whatever camera is selected. The mode and the played
// channels change only on Apply; a camera's assignment is stored when the page moves to another
// camera, too.
class QAudioPlaybackConfigView : public QWidget
{
    Q_OBJECT

public:
    // What the selection menu answers: Select all, Clear selection, or nothing chosen.
    enum class MenuChoice { SelectAll, ClearSelection, None };
    using MenuRunner = std::function<MenuChoice(QWidget* parent, const QPoint& globalPosition)>;

    QAudioPlaybackConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QAudioPlaybackConfigView() override;

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    // Tests answer the selection menu without a popup; empty restores the real menu.
    static void setMenuRunner(MenuRunner runner);

    QCheckBox* autoPlaybackCheckBox() const { return m_autoPlaybackCheckBox; }
    QXmlComboBox* videoBox() const { return m_videoBox; }
    QXmlTreeWidget* audioWidget() const { return m_audioWidget; }
    QLabel* disconnectedLabel() const { return m_disconnectedLabel; }
    QLabel* manualLabel() const { return m_manualLabel1; }

public slots:
    void setVideoChannel(const QString& channel);
    void applySettings();
    void showAudioContextMenu(const QPoint& position);
    void enableAutoPlayback(bool on);

private:
    void buildForm();
    void setAutoLabelsVisible(bool visible);
    // Hands the checked numbers to the camera held; nothing without a camera and its settings.
    void storeAssignment();
    void releaseChannel();
    QStringList checkedAudioChannels() const;
    void fillAudioTree(const QString& deviceId);

    HuxInterface* m_app;
    IfVideoChannel* m_videoChannel = nullptr;
    IfAudioPlaybackSettings* m_settings = nullptr;
    QString m_camera; // live name of the camera held

    QCheckBox* m_autoPlaybackCheckBox = nullptr;
    QLabel* m_autoLabel1 = nullptr;
    QLabel* m_autoLabel2 = nullptr;
    QLabel* m_autoLabel3 = nullptr;
    QXmlComboBox* m_videoBox = nullptr;
    QLabel* m_disconnectedLabel = nullptr;
    QLabel* m_manualLabel1 = nullptr;
    QXmlTreeWidget* m_audioWidget = nullptr;
};
