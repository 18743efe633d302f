#include "actions/qaudiochannelactions.h"

#include "interfaces/audioplayerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "ifapp.h"
#include "interfaces/ifaudiochannelservice.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "qcallback.h"
#include "channels/qchannelinfo.h"
#include "callbacks/qcorecallback.h"
#include "callbacks/qcorecallbackqueued.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QCoreApplication>
#include <QtXml/QDomDocument>

namespace {

enum { StatePlain = 0, StateOn = 1, StateOff = 2 };
enum { OverlayNone = 0, OverlayUnconnected = 1 };

// Change notifications queued at most this deep before they are dropped (and logged).
constexpr int MaxQueuedDeviceChanges = 1000;

} // namespace

QAudioAction::QAudioAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QAction(parent)
    , m_app(app)
    , m_channelName(liveChannelName(name))
    , m_callbacks(new QCoreCallback(app ? app->guiThread() : nullptr))
{
    setObjectName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfObjectManager* objects = core ? core->objects() : nullptr;
    IfAudioChannel* channel = nullptr;
    if (objects && !m_channelName.isEmpty()
        && objects->object(m_channelName, IfAudioChannel::IID, reinterpret_cast<void**>(&channel)) && channel) {
        m_channel = QIfPtr<IfAudioChannel>::adopt(channel);
        if (IfNotify* connection = channel->connectionNotify())
            m_callbacks->connectEmpty(connection, this, &QAudioAction::onConnectionChanged);
        setEnabled(channel->isConnected());
        if (IfDeviceManager* devices = core->devices())
            setText(devices->channelName(m_channelName));
        connect(this, &QAction::triggered, this, &QAudioAction::onTriggered);
        if (auto* audio = dynamic_cast<QObject*>(m_app->audio()))
            connect(audio, SIGNAL(audioChannelsChanged()), this, SLOT(onAudioChannelsChanged()));
    } else {
        setEnabled(false);
    }
    onAudioChannelsChanged();
    if (auto* icons = dynamic_cast<QObject*>(m_app ? m_app->icons() : nullptr))
        connect(icons, SIGNAL(iconChanged(QString)), this, SLOT(onIconChanged(QString)));
}

QAudioAction::~QAudioAction()
{
    // No queued notification may reach the action once it is gone.
    m_callbacks.reset();
}

QString QAudioAction::liveChannelName(const QString& id)
{
    QChannelInfo info;
    if (!info.parse(id))
        return id;
    info.archive = false;
    info.archiveIndex = 0;
    return info.name();
}

void QAudioAction::onConnectionChanged()
{
    setEnabled(m_channel && m_channel->isConnected());
    onAudioChannelsChanged();
}

void QAudioAction::onAudioChannelsChanged()
{
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    if (!icons)
        return;
    AudioPlayerInterface* audio = m_app->audio();
    if (!m_channel || !m_channel->isConnected())
        setIcon(icons->icon(m_channelName, StatePlain, OverlayUnconnected));
    else if (audio && audio->isPlaying(m_channelName))
        setIcon(icons->icon(m_channelName, StateOn, audio->isMuted() ? OverlayUnconnected : OverlayNone));
    else
        setIcon(icons->icon(m_channelName, StateOff, OverlayNone));
}

void QAudioAction::onTriggered()
{
    AudioPlayerInterface* audio = m_app ? m_app->audio() : nullptr;
    if (!audio || !m_channel)
        return;
    // The icon follows with the player's next audioChannelsChanged().
    audio->enableChannel(m_channelName, !audio->isPlaying(m_channelName));
}

void QAudioAction::onIconChanged(const QString& name)
{
    if (name == m_channelName)
        onAudioChannelsChanged();
}

QAudioGroupAction::QAudioGroupAction(HuxInterface* app, const QString& name, const QContextData&, QObject* parent)
    : QWidgetAction(parent)
    , m_app(app)
{
    setObjectName(name);
    IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr;
    if (IfNotify* changes = devices ? devices->notifier() : nullptr)
        m_callback = new QCallback(this, SLOT(onDevicesChanged()), changes, m_app->log(), MaxQueuedDeviceChanges);
    connect(this, &QAction::triggered, this, &QAudioGroupAction::onTriggered);
}

QAudioGroupAction::~QAudioGroupAction()
{
    // The callback unsubscribes before the action's widgets go.
    delete m_callback;
    m_callback = nullptr;
}

QList<QXmlComboBox*> QAudioGroupAction::comboBoxes() const
{
    QList<QXmlComboBox*> combos;
    for (QWidget* widget : createdWidgets())
        if (auto* combo = qobject_cast<QXmlComboBox*>(widget))
            combos << combo;
    return combos;
}

QWidget* QAudioGroupAction::createWidget(QWidget* parent)
{
    auto* combo = new QXmlComboBox(parent, m_app ? m_app->icons() : nullptr);
    if (IconManagerInterface* icons = m_app ? m_app->icons() : nullptr)
        setIcon(icons->icon(QStringLiteral("folder"), 0, 0));
    fill(combo);
    return combo;
}

void QAudioGroupAction::fill(QXmlComboBox* combo)
{
    disconnect(combo, &QXmlComboBox::currentItemChanged, nullptr, nullptr);
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    root.setAttribute(QStringLiteral("text"), QCoreApplication::translate("QAudioGroupAction", "Audio channels"));
    root.setAttribute(QStringLiteral("object"), QStringLiteral("audioGroup"));
    root.setAttribute(QStringLiteral("icon"), QStringLiteral("folder"));
    document.appendChild(root);
    if (IfDeviceManager* devices = m_app && m_app->core() ? m_app->core()->devices() : nullptr)
        devices->objectTree(QString(), QStringLiteral("audio"), root, 3);
    combo->setContent(root, true);
    combo->setSelectedObject(QStringLiteral("audioGroup"));
}

void QAudioGroupAction::onDevicesChanged()
{
    for (QXmlComboBox* combo : comboBoxes())
        fill(combo);
}
