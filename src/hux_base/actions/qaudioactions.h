#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QAction>

class HuxInterface;
class QMenu;
class QSlider;
class QToolButton;

// "AudioMain": the mute switch and the volume of the audio player in a pop-up at the cursor.
class QAudioMainToolbarAction : public QAction
{
    Q_OBJECT
public:
    QAudioMainToolbarAction(HuxInterface* app, const QString& name, const QContextData& parameters, QObject* parent);
    ~QAudioMainToolbarAction() override;

    QMenu* menu() const { return m_menu; }
    QSlider* volumeSlider() const { return m_volume; }
    QToolButton* muteButton() const { return m_mute; }
    QToolButton* configButton() const { return m_config; }

public slots:
    void triggerAction();
    void volumeChanged(int volume);
    void muteSound(bool on);
    void configSound();
    void onAudioChannelChanged();

private:
    HuxInterface* m_app = nullptr;
    QMenu* m_menu = nullptr;
    QSlider* m_volume = nullptr;
    QToolButton* m_mute = nullptr;
    QToolButton* m_config = nullptr;
};
