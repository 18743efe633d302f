#include "actions/qaudioactions.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/audioplayerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "dialogs/qviewhostdialog.h"

#include <QtGui/QCursor>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidgetAction>

namespace {

enum { OverlayNone = 0, OverlayUnconnected = 1 };

QToolButton* makeButton(QWidget* parent, const QString& text, const QIcon& icon)
{
    auto* button = new QToolButton(parent);
    button->setIconSize(QSize(20, 20));
    button->setText(text);
    button->setToolTip(text);
    button->setAutoRaise(true);
    button->setIcon(icon);
    return button;
}

} // namespace

QAudioMainToolbarAction::QAudioMainToolbarAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_menu(new QMenu)
{
    setObjectName(name);
    setText(tr("Audio"));
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    auto* row = new QWidget(m_menu);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_mute = makeButton(row, tr("Mute sound"), icons ? icons->icon(QStringLiteral("audio"), 0, OverlayNone) : QIcon());
    m_mute->setCheckable(true);
    m_volume = new QSlider(Qt::Horizontal, row);
    m_volume->setRange(0, 100);
    m_config = makeButton(row, tr("Playback configuration"), icons ? icons->icon(QStringLiteral("config"), 0, 0) : QIcon());
    layout->addWidget(m_mute);
    layout->addWidget(m_volume);
    layout->addWidget(m_config);
    auto* holder = new QWidgetAction(m_menu);
    holder->setDefaultWidget(row);
    m_menu->addAction(holder);

    connect(m_mute, &QToolButton::clicked, this, &QAudioMainToolbarAction::muteSound);
    connect(m_volume, &QSlider::valueChanged, this, &QAudioMainToolbarAction::volumeChanged);
    connect(m_config, &QToolButton::clicked, this, &QAudioMainToolbarAction::configSound);
    connect(this, &QAction::triggered, this, &QAudioMainToolbarAction::triggerAction);
    if (auto* audio = dynamic_cast<QObject*>(m_app ? m_app->audio() : nullptr))
        connect(audio, SIGNAL(audioChannelsChanged()), this, SLOT(onAudioChannelChanged()));
    onAudioChannelChanged();
}

QAudioMainToolbarAction::~QAudioMainToolbarAction() { delete m_menu; }

void QAudioMainToolbarAction::triggerAction()
{
    AudioPlayerInterface* audio = m_app ? m_app->audio() : nullptr;
    if (audio) {
        // Showing the player's volume is no change of it.
        const QSignalBlocker quiet(m_volume);
        m_volume->setValue(audio->volume());
    }
    m_menu->popup(QCursor::pos());
}

void QAudioMainToolbarAction::volumeChanged(int volume)
{
    if (AudioPlayerInterface* audio = m_app ? m_app->audio() : nullptr)
        audio->setVolume(volume);
}

void QAudioMainToolbarAction::muteSound(bool on)
{
    if (AudioPlayerInterface* audio = m_app ? m_app->audio() : nullptr)
        audio->setMuted(on);
    // A player that did not take the switch leaves the button as it was.
    onAudioChannelChanged();
}

void QAudioMainToolbarAction::configSound()
{
    QViewHostDialog dialog(QStringLiteral("AudioPlaybackConfigView"), tr("Audio playback configuration"), m_app);
    QModalLoops::execDialog(&dialog);
}

void QAudioMainToolbarAction::onAudioChannelChanged()
{
    AudioPlayerInterface* audio = m_app ? m_app->audio() : nullptr;
    const bool muted = audio && audio->isMuted();
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    const QIcon icon = icons ? icons->icon(QStringLiteral("audio"), 0, muted ? OverlayUnconnected : OverlayNone) : QIcon();
    setIcon(icon);
    m_mute->setIcon(icon);
    m_mute->setToolTip(muted ? tr("Unmute sound") : tr("Mute sound"));
    m_mute->setChecked(muted);
}
