#include "qkolscameraconfigurationview1.h"
#include "qobjectviewpoll.h"

#include "dialogs/qcmddialog.h"
#include "dialogs/qviewhostdialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "kols/qkolsmessages.h"
#include "qassert.h"
#include "dialogs/qviewhooks.h"
#include "qgenericviewfactory.h"
#include "qitemcontext.h"
#include "widgets/qconfigheaderlabel.h"

#include <QtGui/QIcon>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace {

QLabel* label(QWidget* parent, const char* object, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(object));
    return l;
}

QComboBox* combo(QWidget* parent, const char* object, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(object));
    c->addItems(items);
    return c;
}

QSpinBox* qualityBox(QWidget* parent, const char* object)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(object));
    s->setRange(1, 100);
    s->setValue(100);
    s->setMinimumHeight(24);
    return s;
}

// A grid of label and field rows, indented by 40 pixels on both sides.
QGridLayout* indentedGrid()
{
    auto* grid = new QGridLayout;
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 4);
    return grid;
}

// The codec box's entries as the client numbers them.
constexpr qint32 kMpeg4 = 1;
constexpr qint32 kMjpeg = 2;

} // namespace

QKolsCameraConfigurationView1::QKolsCameraConfigurationView1(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    m_streamBox->setCurrentIndex(2);
    m_panEdit->setText(factorText(m_panSlider->value()));
    m_tiltEdit->setText(factorText(m_tiltSlider->value()));
    delete localSettings;
    delete globalSettings;

    m_videoChannelId = viewObjectName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!core || !core->objects() || !Q_VERIFY(m_app->core()->objects()->object(m_videoChannelId, &m_video)))
        m_video = nullptr;

    if (ViewManagerInterface* views = m_app ? m_app->views() : nullptr)
        m_videoWidget = views->createView(m_videoFrame, m_videoChannelId, nullptr, nullptr, QContextData());
    if (m_videoWidget) {
        m_videoWidget->setContextMenuPolicy(Qt::NoContextMenu);
        m_videoWidget->resize(m_videoFrame->size());
        m_videoWidget->setProperty("showInfo", true);
        Q_VERIFY(connect(m_streamBox, SIGNAL(activated(int)), m_videoWidget, SLOT(setStream(int))));
    }

    readCameraInfo();

    connect(m_tiltSlider, &QSlider::sliderMoved, this, &QKolsCameraConfigurationView1::onTiltSlider);
    connect(m_panSlider, &QSlider::sliderMoved, this, &QKolsCameraConfigurationView1::onPanSlider);
    // A value set by keyboard or a page step shows its factor too.
    connect(m_tiltSlider, &QSlider::valueChanged, this, &QKolsCameraConfigurationView1::onTiltSlider);
    connect(m_panSlider, &QSlider::valueChanged, this, &QKolsCameraConfigurationView1::onPanSlider);
    connect(m_presetButton, &QPushButton::clicked, this, &QKolsCameraConfigurationView1::editPresets);
    if (parent) {
        parent->setProperty("applyButton", true);
        connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
    }
}

QKolsCameraConfigurationView1::~QKolsCameraConfigurationView1()
{
    if (m_video)
        m_video->release();
}

ViewFactoryInterface* QKolsCameraConfigurationView1::factory(HuxInterface* app, int flags)
{
    return new QGenericViewFactory<QKolsCameraConfigurationView1>(app, flags);
}

QString QKolsCameraConfigurationView1::factorText(int percent)
{
    return QString::number(percent / 100.0, 'g', 6);
}

void QKolsCameraConfigurationView1::buildForm()
{
    setObjectName(QStringLiteral("QKolsCameraConfigurationView1"));
    resize(948, 967);
    setWindowTitle(tr("QKolsCameraConfigurationView"));
    auto* top = new QGridLayout(this);
    top->setSpacing(6);
    top->setContentsMargins(11, 11, 11, 11);

    auto* settings = new QWidget(this);
    settings->setObjectName(QStringLiteral("settings"));
    settings->setMinimumWidth(500);
    auto* column = new QVBoxLayout(settings);
    column->setSpacing(10);
    column->setContentsMargins(25, 11, 11, 11);
    const QStringList rates = { tr("UNLIMITED"), tr("MEDIUM"), tr("LOW"), tr("LOWEST") };
    const auto gap
        = [column] { column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Fixed)); };

    QLabel* stream1 = makeConfigHeaderLabel(tr("Stream 1"), QStringLiteral("configLabel_2"), settings);
    stream1->setToolTip(
        tr("High quality stream. Server passes data received from device directly to Hux. Requires high "
           "network bandwidth, consumes the least CPU on the server. "));
    column->addWidget(stream1);
    QGridLayout* grid1 = indentedGrid();
    m_frameRate[0] = combo(settings, "frameRate1Box", rates);
    grid1->addWidget(label(settings, "label_3", tr("Frame rate")), 0, 1);
    grid1->addWidget(m_frameRate[0], 0, 2);
    column->addLayout(grid1);
    gap();

    QLabel* stream2 = makeConfigHeaderLabel(tr("Stream 2"), QStringLiteral("configLabel_3"), settings);
    stream2->setToolTip(
        tr("Medium quality stream. Server prepares stream according to its configuration. Bandwidth and "
           "quality depends on server configuration."));
    column->addWidget(stream2);
    QGridLayout* grid2 = indentedGrid();
    m_frameRate[1] = combo(settings, "frameRate2Box", rates);
    grid2->addWidget(label(settings, "label_4", tr("Frame rate")), 0, 1);
    grid2->addWidget(m_frameRate[1], 0, 2);
    column->addLayout(grid2);
    gap();

    QLabel* stream3 = makeConfigHeaderLabel(tr("Stream 3"), QStringLiteral("configLabel_4"), settings);
    stream3->setToolTip(
        tr("Low bandwidth stream suitable for WAN connections. Server prepares stream for each connected "
           "client separately. Consumes the most CPU time of the server ( depending on number of "
           "connected clients )."));
    column->addWidget(stream3);
    QGridLayout* grid3 = indentedGrid();
    // The untranslated texts are what apply compares.
    m_codec = combo(settings, "codecBox", { QStringLiteral("MPEG4"), QStringLiteral("MJPEG") });
    m_frameRate[2] = combo(settings, "frameRate3Box", { tr("FAST"), tr("MEDIUM"), tr("SLOW") });
    m_keyQuality = qualityBox(settings, "keyQualityBox");
    m_deltaQuality = qualityBox(settings, "deltaQualityBox");
    grid3->addWidget(label(settings, "label", tr("Codec")), 0, 1);
    grid3->addWidget(m_codec, 0, 2);
    grid3->addWidget(label(settings, "label_2", tr("Frame rate")), 1, 1);
    grid3->addWidget(m_frameRate[2], 1, 2);
    grid3->addWidget(label(settings, "label_5", tr("Key quality")), 2, 1);
    grid3->addWidget(m_keyQuality, 2, 2);
    grid3->addWidget(label(settings, "label_6", tr("Delta quality")), 3, 1);
    grid3->addWidget(m_deltaQuality, 3, 2);
    column->addLayout(grid3);
    gap();

    QLabel* ptz = makeConfigHeaderLabel(tr("Pan Tilt Zoom"), QStringLiteral("configLabel_5"), settings);
    ptz->setMinimumHeight(50);
    column->addWidget(ptz);
    QLabel* speed = label(settings, "label_10", tr("Speed correction"));
    QFont bold = speed->font();
    bold.setWeight(75);
    speed->setFont(bold);
    column->addWidget(speed);
    QGridLayout* grid4 = indentedGrid();
    const auto correction
        = [settings](const char* editName, const char* sliderName, QLineEdit*& edit, QSlider*& slider) {
              edit = new QLineEdit(settings);
              edit->setObjectName(QLatin1String(editName));
              edit->setReadOnly(true);
              edit->setMaximumSize(40, 24);
              slider = new QSlider(Qt::Horizontal, settings);
              slider->setObjectName(QLatin1String(sliderName));
              slider->setRange(10, 200);
              slider->setValue(100);
              slider->setMaximumWidth(130);
          };
    correction("tiltEdit", "tiltSlider", m_tiltEdit, m_tiltSlider);
    correction("panEdit", "panSlider", m_panEdit, m_panSlider);
    grid4->addWidget(label(settings, "label_8", tr("Tilt correction")), 0, 1);
    grid4->addWidget(m_tiltEdit, 0, 2);
    grid4->addWidget(m_tiltSlider, 0, 3);
    grid4->addWidget(label(settings, "label_7", tr("Pan correction")), 1, 1);
    grid4->addWidget(m_panEdit, 1, 2);
    grid4->addWidget(m_panSlider, 1, 3);
    column->addLayout(grid4);
    m_presetButton
        = new QPushButton(QIcon(QStringLiteral(":/icons/preset_save.png")), tr("Edit presets ..."), settings);
    m_presetButton->setObjectName(QStringLiteral("presetButton"));
    column->addWidget(m_presetButton, 0, Qt::AlignLeft);
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    top->addWidget(settings, 0, 0);

    // The preview frame, with the stream selector below it rather than hidden under the picture.
    auto* preview = new QWidget(this);
    preview->setObjectName(QStringLiteral("preview"));
    auto* previewColumn = new QVBoxLayout(preview);
    m_videoFrame = new QWidget(preview);
    m_videoFrame->setObjectName(QStringLiteral("videoWidget"));
    m_videoFrame->setFixedSize(400, 300);
    previewColumn->addWidget(m_videoFrame);
    auto* selector = new QHBoxLayout;
    QLabel* previewLabel = label(preview, "label_14", tr("Preview :"));
    previewLabel->setMinimumSize(45, 16);
    m_streamBox = combo(preview, "streamBox", { tr("Stream 1"), tr("Stream 2"), tr("Stream 3") });
    m_streamBox->setMinimumSize(69, 20);
    selector->addWidget(previewLabel);
    selector->addWidget(m_streamBox);
    selector->addStretch(1);
    previewColumn->addLayout(selector);
    previewColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    top->addWidget(preview, 0, 1);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);

    auto* desc = label(this, "descLabel",
        tr("<b>Client transmission settings </b>allows to modify video transmission settings for this video "
           "channel  "
           "reducing fps or quality. This settings are local for this Hux client and won't change DVR "
           "configuration."));
    desc->setWordWrap(true);
    desc->setScaledContents(false);
    desc->setTextFormat(Qt::RichText);
    top->addWidget(desc, 1, 0, 1, 3);

    setTabOrder(m_frameRate[0], m_frameRate[1]);
    setTabOrder(m_frameRate[1], m_codec);
    setTabOrder(m_codec, m_frameRate[2]);
    setTabOrder(m_frameRate[2], m_keyQuality);
    setTabOrder(m_keyQuality, m_deltaQuality);
    setTabOrder(m_deltaQuality, m_tiltEdit);
    setTabOrder(m_tiltEdit, m_tiltSlider);
    setTabOrder(m_tiltSlider, m_panEdit);
    setTabOrder(m_panEdit, m_panSlider);
    setTabOrder(m_panSlider, m_streamBox);
}

void QKolsCameraConfigurationView1::showInfo(const QKolsCameraInfo& info)
{
    if (info.codec == kMpeg4)
        m_codec->setCurrentIndex(0);
    else if (info.codec == kMjpeg)
        m_codec->setCurrentIndex(1);
    const qint32 rates[3] = { info.frameRate1, info.frameRate2, info.frameRate3 };
    for (int i = 0; i < 3; ++i)
        m_frameRate[i]->setCurrentIndex(rates[i] >= 0 && rates[i] < m_frameRate[i]->count() ? rates[i] : -1);
    m_keyQuality->setValue(info.keyQuality);
    m_deltaQuality->setValue(info.deltaQuality);
    m_panSlider->setValue(info.panCorrection);
    m_tiltSlider->setValue(info.tiltCorrection);
    m_panEdit->setText(factorText(m_panSlider->value()));
    m_tiltEdit->setText(factorText(m_tiltSlider->value()));
    m_readInfo = info;
    m_shownInfo = controlValues();
    m_hasRead = true;
}

QKolsCameraInfo QKolsCameraConfigurationView1::controlValues() const
{
    QKolsCameraInfo info;
    info.codec = m_codec->currentText() == QLatin1String("MJPEG") ? kMjpeg : kMpeg4;
    info.frameRate1 = m_frameRate[0]->currentIndex();
    info.frameRate2 = m_frameRate[1]->currentIndex();
    info.frameRate3 = m_frameRate[2]->currentIndex();
    info.keyQuality = m_keyQuality->value();
    info.deltaQuality = m_deltaQuality->value();
    info.panCorrection = m_panSlider->value();
    info.tiltCorrection = m_tiltSlider->value();
    return info;
}

QKolsCameraInfo QKolsCameraConfigurationView1::formInfo() const
{
    QKolsCameraInfo info = controlValues();
    if (!m_hasRead)
        return info;
    // A control that cannot show the read value (a codec it does not list, a rate out of range, a
    // quality or correction past its limits) still sends that value until the user changes it.
    const auto keep = [](qint32& field, qint32 shown, qint32 read) {
        if (field == shown)
            field = read;
    };
    keep(info.codec, m_shownInfo.codec, m_readInfo.codec);
    keep(info.frameRate1, m_shownInfo.frameRate1, m_readInfo.frameRate1);
    keep(info.frameRate2, m_shownInfo.frameRate2, m_readInfo.frameRate2);
    keep(info.frameRate3, m_shownInfo.frameRate3, m_readInfo.frameRate3);
    keep(info.keyQuality, m_shownInfo.keyQuality, m_readInfo.keyQuality);
    keep(info.deltaQuality, m_shownInfo.deltaQuality, m_readInfo.deltaQuality);
    keep(info.panCorrection, m_shownInfo.panCorrection, m_readInfo.panCorrection);
    keep(info.tiltCorrection, m_shownInfo.tiltCorrection, m_readInfo.tiltCorrection);
    return info;
}

void QKolsCameraConfigurationView1::readCameraInfo()
{
    if (!m_video || !m_video->isConnected())
        return;
    IfKolsGetCameraInfo* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    m_video->send(cmd);
    if (executeCmd(cmd, this, m_app->log()))
        showInfo(cmd->res().info);
    cmd->release();
}

void QKolsCameraConfigurationView1::applyChanges()
{
    if (!m_video || !m_video->isConnected())
        return;
    IfKolsSetCameraInfo* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    cmd->req().info = formInfo();
    m_video->send(cmd);
    executeCmd(cmd, this, m_app->log());
    cmd->release();
}

void QKolsCameraConfigurationView1::onPanSlider(int value) { m_panEdit->setText(factorText(value)); }

void QKolsCameraConfigurationView1::onTiltSlider(int value) { m_tiltEdit->setText(factorText(value)); }

void QKolsCameraConfigurationView1::editPresets()
{
    QViewHostDialog dialog(QStringLiteral("PtzPresetListEditView.") + m_videoChannelId, tr("Edit presets"),
        m_app, this, QContextData(), true);
    QViewHooks::runDialog(&dialog);
}
