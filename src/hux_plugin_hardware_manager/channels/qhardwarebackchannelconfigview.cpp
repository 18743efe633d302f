#include "channels/qhardwarebackchannelconfigview.h"
#include "qhuxutils.h"

#include "general/qaudiomessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/audioplayerinterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifframe.h"
#include "qframeutils.h"
#include "dialogs/qmodalloops.h"
#include "dialogs/qmodalprompts.h"

#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

QString chooseFile(QWidget* parent, const QString& title, const QString& folder, const QString& filter)
{
    return QModalPrompts::openFileName(parent, title, folder, filter);
}

// The decoder's wait as a pause of the loops' seam: the end (a signal, the logout) ends it before it
// deletes the view, and so does the view's own going.
class SeamSoundWait final : public QFrameUtils::SoundWait
{
public:
    explicit SeamSoundWait(QObject* owner)
        : m_pause(owner)
    {
    }
    void finish() override { m_pause.finish(); }
    bool exec() override { return m_pause.exec(); }

private:
    QModalLoops::Pause m_pause;
};

QHardwareBackChannelConfigView::FileChooser& fileChooser()
{
    static QHardwareBackChannelConfigView::FileChooser chooser = &chooseFile;
    return chooser;
}

} // namespace

QHardwareBackChannelConfigView::QHardwareBackChannelConfigView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QHardwareChannelPage(app, name, localSettings, globalSettings, parent, 10)
{
    auto* form = new QFormLayout;
    m_name = addNameRow(form, tr("Channel name:"));
    m_sounds = new QListWidget(this);
    m_sounds->setObjectName(QStringLiteral("soundList"));
    form->addRow(tr("Sound clips:"), m_sounds);
    auto* buttons = new QHBoxLayout;
    m_add = new QPushButton(QIcon(QStringLiteral(":/icons/add.png")), tr("Add"), this);
    m_remove = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Remove"), this);
    m_play = new QPushButton(QIcon(QStringLiteral(":/icons/audio.png")), tr("Play"), this);
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addWidget(m_play);
    buttons->addStretch();
    form->addRow(QString(), buttons);
    m_action = addActionRow(form);
    m_action->setIcon(QIcon(QStringLiteral(":/icons/audio_mic.png")));
    m_layout->addLayout(form);
    m_layout->addStretch();

    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    if (options) {
        m_maxSizeKb = options->value(QStringLiteral("audioback.maxSoundFileSizeKb"), DefaultMaxSoundFileSizeKb)
                          .toInt();
    }
    lookUpProxy();
    loadName(m_name);
    showBanner(tr("Audio backchannel"), QStringLiteral("Audio backchannel"));

    IfIoManager* io = messages();
    IfAudioBackGetSounds* list = nullptr;
    if (io && io->create(&list) && list) {
        if (run(list)) {
            m_sounds->clear();
            IconManagerInterface* icons = m_app->icons();
            for (const QString& sound : list->res().sounds) {
                auto* row = new QListWidgetItem(sound, m_sounds);
                if (icons)
                    row->setIcon(icons->icon(QStringLiteral("play_music")));
            }
        }
        list->release();
    }
    renewAction(m_action);
    connect(m_add, &QPushButton::clicked, this, &QHardwareBackChannelConfigView::addSound);
    connect(m_remove, &QPushButton::clicked, this, &QHardwareBackChannelConfigView::delSound);
    connect(m_play, &QPushButton::clicked, this, &QHardwareBackChannelConfigView::playSound);
}

void QHardwareBackChannelConfigView::setFileChooser(FileChooser chooser)
{
    fileChooser() = chooser ? std::move(chooser) : FileChooser(&chooseFile);
}

QString QHardwareBackChannelConfigView::clipName(const QString& fileName)
{
    return QFileInfo(fileName).fileName().section(QLatin1Char('.'), 0, 0);
}

void QHardwareBackChannelConfigView::applyChanges() { applyName(m_name); }

void QHardwareBackChannelConfigView::addSound()
{
    // The chooser and the decode run loops of the seam: the end may delete the view under them.
    QPointer<QHardwareBackChannelConfigView> self(this);
    const QString file = fileChooser()(this, tr("Add Sound"),
        QStandardPaths::writableLocation(QStandardPaths::MusicLocation),
        tr("Sound files (*.wav);;Any sound file (*.*)"));
    if (!self || file.isEmpty() || QModalLoops::ending())
        return;
    IfApp* core = m_app ? m_app->core() : nullptr;
    IfFrame* frame = nullptr;
    QString error;
    bool loaded = false;
    {
        SeamSoundWait wait(this);
        loaded = QFrameUtils::loadSound(core ? core->frameAllocator() : nullptr, file, &frame, &error, &wait);
    }
    if (!self || QModalLoops::ending()) {
        if (frame)
            frame->release();
        return;
    }
    if (!loaded || !frame) {
        QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Warning!"),
            error.isEmpty() ? tr("Unknown error!") : error, QMessageBox::Ok);
        if (frame)
            frame->release();
        return;
    }
    QIfPtr<IfFrame> hold = QIfPtr<IfFrame>::adopt(frame);
    // The clip's own bytes: mono 16-bit samples, whatever the allocator's buffer holds beyond them.
    IfFrameMeta* meta = frame->meta();
    const int bytes = meta && meta->samples() > 0 ? std::min(frame->size(), meta->samples() * 2) : frame->size();
    if (qint64(bytes) > qint64(m_maxSizeKb) * 1024) {
        QHuxUtils::showMessage(QMessageBox::Warning, this, tr("Warning!"),
            tr("Decoded sound clip should be less than %1KB!").arg(m_maxSizeKb), QMessageBox::Ok);
        return;
    }
    IfIoManager* io = messages();
    IfAudioBackAddSound* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return;
    const QString name = clipName(file);
    cmd->req().name = name;
    cmd->req().frequency = meta ? meta->sampleRate() : 0;
    cmd->req().data = QByteArray(reinterpret_cast<const char*>(frame->data()), bytes);
    if (run(cmd)) {
        auto* row = new QListWidgetItem(name, m_sounds);
        if (m_app->icons())
            row->setIcon(m_app->icons()->icon(QStringLiteral("play_music")));
        renewAction(m_action);
    }
    cmd->release();
}

void QHardwareBackChannelConfigView::delSound()
{
    QListWidgetItem* row = m_sounds->currentItem();
    if (!row)
        return;
    IfIoManager* io = messages();
    IfAudioBackRemoveSound* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return;
    cmd->req().name = row->text();
    if (run(cmd)) {
        delete row;
        renewAction(m_action);
    }
    cmd->release();
}

void QHardwareBackChannelConfigView::playSound()
{
    QListWidgetItem* row = m_sounds->currentItem();
    if (!row) {
        QHuxUtils::showMessage(QMessageBox::Critical, this, tr("Error"), tr("No sound selected !"));
        return;
    }
    AudioPlayerInterface* player = m_app ? m_app->audio() : nullptr;
    if (!player || !player->isLocalPlayerAvailable()) {
        QHuxUtils::showMessage(QMessageBox::Critical, this, tr("Error"), tr("Audio device not available!"));
        return;
    }
    IfIoManager* io = messages();
    IfAudioBackGetSound* cmd = nullptr;
    if (!io || !io->create(&cmd) || !cmd)
        return;
    cmd->req().name = row->text();
    if (run(cmd))
        player->sendAudio(cmd->res().frequency, cmd->res().data);
    cmd->release();
}
