#include "config/qaudioplaybackconfigview.h"
#include "dialogs/qmodalloops.h"

#include "interfaces/audioplayerinterface.h"
#include "interfaces/currentiteminterface.h"
#include "general/qaudiomessages.h"
#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "qassert.h"
#include "channels/qchannelinfo.h"
#include "qgenericviewfactory.h"
#include "widgets/qxmlcombobox.h"
#include "widgets/qxmltreewidget.h"
#include "interfaces/settingsinterface.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtXml/QDomDocument>

namespace {

// Channel trees of the device manager: live and archive kinds, as the other channel pickers ask.
constexpr int AllChannelKinds = 3;

QAudioPlaybackConfigView::MenuRunner& menuRunner()
{
    static QAudioPlaybackConfigView::MenuRunner runner;
    return runner;
}

QString liveName(const QString& channel)
{
    QChannelInfo info;
    if (!info.parse(channel))
        return QString();
    info.archive = false;
    info.archiveIndex = 0;
    return info.name();
}

QString audioNameFor(const QString& camera, int number)
{
    QChannelInfo info(camera);
    info.type = QStringLiteral("audio");
    info.number = number;
    return info.name();
}

void forEachLeaf(QTreeWidgetItem* item, const std::function<void(QXmlTreeWidgetItem*)>& f)
{
    if (auto* xml = dynamic_cast<QXmlTreeWidgetItem*>(item))
        f(xml);
    for (int i = 0; i < item->childCount(); ++i)
        forEachLeaf(item->child(i), f);
}

void forEachItem(QTreeWidget* tree, const std::function<void(QXmlTreeWidgetItem*)>& f)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        forEachLeaf(tree->topLevelItem(i), f);
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

QAudioPlaybackConfigView::QAudioPlaybackConfigView(HuxInterface* app, const QString&,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    m_disconnectedLabel->hide();
    m_manualLabel1->hide();
    setAutoLabelsVisible(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    delete localSettings;
    delete globalSettings;

    IfApp* core = m_app ? m_app->core() : nullptr;
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    document.appendChild(root);
    if (core && core->devices())
        core->devices()->objectTree(QString(), QStringLiteral("video"), root, AllChannelKinds);
    m_videoBox->setContent(root, false);
    connect(m_videoBox, &QXmlComboBox::currentItemChanged, this, &QAudioPlaybackConfigView::setVideoChannel);

    // The page always starts with the current camera, whatever channel it was opened for.
    const QString current
        = m_app && m_app->current() ? liveName(m_app->current()->videoChannel()) : QString();
    m_videoBox->setSelectedObject(current);
    if (!m_videoChannel && m_camera.isEmpty())
        setVideoChannel(current); // nothing selected: shows that no camera is held

    if (parent) {
        parent->setProperty("applyButton", true);
        connect(parent, SIGNAL(apply()), this, SLOT(applySettings()));
    }
    connect(m_audioWidget, &QWidget::customContextMenuRequested, this,
        &QAudioPlaybackConfigView::showAudioContextMenu);
    connect(m_autoPlaybackCheckBox, &QCheckBox::toggled, this, &QAudioPlaybackConfigView::enableAutoPlayback);
    m_autoPlaybackCheckBox->setChecked(m_app && m_app->audio() ? m_app->audio()->autoPlayback() : true);
}

QAudioPlaybackConfigView::~QAudioPlaybackConfigView()
{
    releaseChannel();
}

ViewFactoryInterface* QAudioPlaybackConfigView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QAudioPlaybackConfigView>(root, flags);
}

void QAudioPlaybackConfigView::setMenuRunner(MenuRunner runner)
{
    menuRunner() = std::move(runner);
}

void QAudioPlaybackConfigView::buildForm()
{
    setWindowTitle(tr("Audio playback"));
    IconManagerInterface* icons = m_app ? m_app->icons() : nullptr;
    m_autoPlaybackCheckBox = new QCheckBox(tr("Automatically play audio track of the selected camera"), this);
    m_autoPlaybackCheckBox->setObjectName(QStringLiteral("autoPlaybackCheckBox"));
    QFont bold = m_autoPlaybackCheckBox->font();
    bold.setPointSize(11);
    bold.setBold(true);
    m_autoPlaybackCheckBox->setFont(bold);
    m_autoPlaybackCheckBox->setChecked(true);
    m_autoLabel1 = makeLabel(
        this, "autoLabel_1", tr("You can change default audio-video channel assignment using the form below:"));
    m_autoLabel1->setIndent(20);
    m_autoLabel2 = makeLabel(this, "autoLabel_2", tr("When the following camera is selected :"));
    m_videoBox = new QXmlComboBox(this, icons);
    m_videoBox->setObjectName(QStringLiteral("videoBox"));
    m_autoLabel3 = makeLabel(this, "autoLabel_3", tr("Enable playback of audio channels :"));
    m_disconnectedLabel = makeLabel(this, "disconnectedLabel", tr("No camera selected or camera does not exist."));
    QFont small = m_disconnectedLabel->font();
    small.setPointSize(9);
    m_disconnectedLabel->setFont(small);
    m_disconnectedLabel->setAlignment(Qt::AlignCenter);
    m_manualLabel1 = makeLabel(this, "manualLabel_1", tr("Choose audio channels to play :"));
    m_audioWidget = new QXmlTreeWidget(this, icons);
    m_audioWidget->setObjectName(QStringLiteral("audioWidget"));
    m_audioWidget->setHeaderHidden(true);
    m_audioWidget->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_autoPlaybackCheckBox, 0, 0);
    grid->setRowMinimumHeight(1, 8);
    grid->addWidget(m_autoLabel1, 2, 0);
    grid->setRowMinimumHeight(3, 8);
    grid->addWidget(m_autoLabel2, 4, 0);
    grid->addWidget(m_videoBox, 5, 0);
    grid->addWidget(m_autoLabel3, 6, 0);
    grid->addWidget(m_disconnectedLabel, 7, 0);
    grid->addWidget(m_manualLabel1, 8, 0);
    grid->addWidget(m_audioWidget, 9, 0);
}

void QAudioPlaybackConfigView::setAutoLabelsVisible(bool visible)
{
    m_autoLabel1->setVisible(visible);
    m_autoLabel2->setVisible(visible);
    m_autoLabel3->setVisible(visible);
}

QStringList QAudioPlaybackConfigView::checkedAudioChannels() const
{
    QStringList out;
    forEachItem(m_audioWidget, [&out](QXmlTreeWidgetItem* item) {
        // The root names no channel.
        if (!item->object().isEmpty() && item->checkState(0) == Qt::Checked)
            out << item->object();
    });
    return out;
}

void QAudioPlaybackConfigView::storeAssignment()
{
    if (!m_videoChannel || !m_settings)
        return;
    QList<qint32> numbers;
    for (const QString& name : checkedAudioChannels()) {
        QChannelInfo info;
        if (info.parse(name))
            numbers << info.number;
    }
    m_settings->data().audioChannels = numbers;
    m_settings->data().enabled = !numbers.isEmpty();
    m_videoChannel->setData(m_settings);
}

void QAudioPlaybackConfigView::releaseChannel()
{
    if (m_settings)
        m_settings->release();
    m_settings = nullptr;
    if (m_videoChannel)
        m_videoChannel->release();
    m_videoChannel = nullptr;
    m_camera.clear();
}

void QAudioPlaybackConfigView::fillAudioTree(const QString& deviceId)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("item"));
    root.setAttribute(QStringLiteral("text"), tr("Audio channels"));
    document.appendChild(root);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->devices()) {
        if (deviceId.isEmpty()) {
            core->devices()->objectTree(QString(), QStringLiteral("audio"), root, AllChannelKinds);
        } else {
            IfDeviceInfo* device = nullptr;
            if (Q_VERIFY(core->devices()->device(deviceId, &device)) && device) {
                device->release();
                core->devices()->objectTree(deviceId, QStringLiteral("audio"), root, AllChannelKinds);
            }
        }
    }
    m_audioWidget->setContent(root, true);
    m_audioWidget->expandAll();
}

void QAudioPlaybackConfigView::setVideoChannel(const QString& channel)
{
    storeAssignment();
    releaseChannel();

    const QString live = liveName(channel);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!live.isEmpty() && core && core->objects()) {
        IfVideoChannel* video = nullptr;
        if (core->objects()->object(live, &video) && video) {
            IfAudioPlaybackSettings* settings = nullptr;
            if (video->data(&settings) && settings) {
                m_videoChannel = video;
                m_settings = settings;
                m_camera = live;
            } else {
                video->release();
            }
        }
    }
    if (!m_videoChannel) {
        m_disconnectedLabel->show();
        m_audioWidget->hide();
        return;
    }

    const QChannelInfo info(live);
    fillAudioTree(info.device);
    QList<qint32> numbers = m_settings->data().audioChannels;
    if (numbers.isEmpty() && m_settings->data().enabled)
        numbers << info.number; // the default: the camera's own number
    QSet<QString> checked;
    for (qint32 n : numbers)
        checked << audioNameFor(live, n);
    forEachItem(m_audioWidget, [&checked](QXmlTreeWidgetItem* item) {
        if (!item->object().isEmpty())
            item->setCheckState(0, checked.contains(item->object()) ? Qt::Checked : Qt::Unchecked);
    });
    m_disconnectedLabel->hide();
    m_audioWidget->show();
}

void QAudioPlaybackConfigView::enableAutoPlayback(bool on)
{
    if (on) {
        m_videoBox->show();
        m_manualLabel1->hide();
        setAutoLabelsVisible(true);
        setVideoChannel(m_videoBox->selectedObject());
        return;
    }
    // Leaving the camera shown drops its edits: the mode changes only on Apply.
    releaseChannel();
    m_videoBox->hide();
    m_disconnectedLabel->hide();
    m_audioWidget->show();
    m_manualLabel1->show();
    setAutoLabelsVisible(false);
    fillAudioTree(QString());
    const QStringList played = m_app && m_app->audio() ? m_app->audio()->channels() : QStringList();
    const QSet<QString> playing(played.begin(), played.end());
    forEachItem(m_audioWidget, [&playing](QXmlTreeWidgetItem* item) {
        if (!item->object().isEmpty())
            item->setCheckState(0, playing.contains(item->object()) ? Qt::Checked : Qt::Unchecked);
    });
}

void QAudioPlaybackConfigView::applySettings()
{
    AudioPlayerInterface* audio = m_app ? m_app->audio() : nullptr;
    if (m_autoPlaybackCheckBox->isChecked()) {
        if (audio)
            audio->setAutoPlayback(true);
        storeAssignment();
        const QString current
            = m_app && m_app->current() ? liveName(m_app->current()->videoChannel()) : QString();
        if (audio && m_settings && !current.isEmpty() && m_videoBox->selectedObject() == current) {
            // The new assignment is heard at once.
            QStringList names;
            for (qint32 n : m_settings->data().audioChannels)
                names << audioNameFor(current, n);
            audio->setChannels(names);
        }
        return;
    }
    if (audio) {
        audio->setAutoPlayback(false);
        audio->setChannels(checkedAudioChannels());
    }
}

void QAudioPlaybackConfigView::showAudioContextMenu(const QPoint& position)
{
    const QPoint global = m_audioWidget->viewport()->mapToGlobal(position);
    MenuChoice choice = MenuChoice::None;
    if (menuRunner()) {
        choice = menuRunner()(this, global);
    } else {
        QMenu menu(this);
        QAction* all = menu.addAction(tr("Select all"));
        QAction* none = menu.addAction(tr("Clear selection"));
        QAction* chosen = QModalLoops::execMenu(&menu, global);
        choice = chosen == all ? MenuChoice::SelectAll
            : chosen == none   ? MenuChoice::ClearSelection
                               : MenuChoice::None;
    }
    if (choice == MenuChoice::None)
        return;
    const Qt::CheckState state = choice == MenuChoice::SelectAll ? Qt::Checked : Qt::Unchecked;
    forEachItem(m_audioWidget, [state](QXmlTreeWidgetItem* item) {
        if (item->object().startsWith(QLatin1String("audio.")))
            item->setCheckState(0, state);
    });
}
