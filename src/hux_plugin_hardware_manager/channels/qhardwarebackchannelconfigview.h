#pragma once

#include "channels/qhardwarechannelpage.h"

#include <functional>

class QListWidget;
class QPushButton;

// An audio back channel: its name and its sound clips, which reach the engine as soon as they are
// added or removed and can be heard on the workstation's own audio output.
class QHardwareBackChannelConfigView : public QHardwareChannelPage
{
    Q_OBJECT

public:
    static constexpr int DefaultMaxSoundFileSizeKb = 2048;

    QHardwareBackChannelConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    int maxSoundFileSizeKb() const { return m_maxSizeKb; }
    QLineEdit* nameEdit() const { return m_name; }
    QListWidget* soundList() const { return m_sounds; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* playButton() const { return m_play; }
    QToolButton* actionButton() const { return m_action; }

    // How the sound file is chosen; tests name the file without a dialog.
    using FileChooser = std::function<QString(QWidget* parent, const QString& title, const QString& folder,
        const QString& filter)>;
    static void setFileChooser(FileChooser chooser);
    // The clip name of a sound file: its base name up to the first dot.
    static QString clipName(const QString& fileName);

public slots:
    void applyChanges() override;
    void addSound();
    void delSound();
    void playSound();

private:
    QLineEdit* m_name = nullptr;
    QListWidget* m_sounds = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_play = nullptr;
    QToolButton* m_action = nullptr;
    int m_maxSizeKb = DefaultMaxSoundFileSizeKb;
};
