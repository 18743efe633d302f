#include "qkolscameraconfigurationview2.h"
#include "qobjectviewpoll.h"

#include "dialogs/qcmddialog.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "kols/qkolsmessages.h"
#include "qassert.h"
#include "qgenericviewfactory.h"
#include "qitemcontext.h"
#include "widgets/qconfigheaderlabel.h"

#include <QtCore/QDebug>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace {

const char* const kPicture[5][3] = { { "brightness", "brightnessLabel", "brightnessText" },
    { "contrast", "contrastLabel", "contrastText" }, { "saturation", "saturationLabel", "saturationText" },
    { "hue", "hueLabel", "hueText" }, { "sharpness", "sharpnessLabel", "sharpnessText" } };

QGridLayout* indentedGrid()
{
    auto* grid = new QGridLayout;
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 4);
    return grid;
}

} // namespace

QKolsCameraConfigurationView2::QKolsCameraConfigurationView2(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    delete localSettings;
    delete globalSettings;
    const QString proxyName = viewObjectName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (!core || !core->objects() || !Q_VERIFY(m_app->core()->objects()->object(proxyName, &m_videoChannel)))
        m_videoChannel = nullptr;
    if (ViewManagerInterface* views = m_app ? m_app->views() : nullptr)
        m_cameraView = views->createView(m_videoFrame, proxyName, nullptr, nullptr, QContextData());
    if (m_cameraView) {
        m_cameraView->setContextMenuPolicy(Qt::NoContextMenu);
        m_cameraView->resize(m_videoFrame->size());
        m_cameraView->setProperty("showInfo", false);
    }
    for (int i = 0; i < 5; ++i)
        connect(m_sliders[i], &QSlider::valueChanged,
            static_cast<QLabel*>(control(QLatin1String(kPicture[i][2]))),
            QOverload<int>::of(&QLabel::setNum));
    connect(checkBox("primaryFpsSwitch"), &QCheckBox::toggled, control(QStringLiteral("primaryFps1")),
        &QWidget::setVisible);
    connect(checkBox("primaryFpsSwitch"), &QCheckBox::toggled, control(QStringLiteral("primaryFpsLabel1")),
        &QWidget::setVisible);
    connect(checkBox("secondaryFpsSwitch"), &QCheckBox::toggled, control(QStringLiteral("secondaryFps1")),
        &QWidget::setVisible);
    connect(checkBox("secondaryFpsSwitch"), &QCheckBox::toggled,
        control(QStringLiteral("secondaryFpsLabel1")), &QWidget::setVisible);
    if (parent) {
        parent->setProperty("applyButton", true);
        connect(parent, SIGNAL(apply()), this, SLOT(applyChanges()));
    }
    showChannelInfo(QKolsVideoChannelInfo());
}

QKolsCameraConfigurationView2::~QKolsCameraConfigurationView2()
{
    if (m_videoChannelInfo)
        m_videoChannelInfo->release();
    if (m_videoChannelSettings)
        m_videoChannelSettings->release();
    if (m_videoChannel)
        m_videoChannel->release();
}

ViewFactoryInterface* QKolsCameraConfigurationView2::factory(HuxInterface* app, int flags)
{
    return new QGenericViewFactory<QKolsCameraConfigurationView2>(app, flags);
}

QComboBox* QKolsCameraConfigurationView2::comboBox(const char* name) const
{
    return static_cast<QComboBox*>(m_controls.value(QLatin1String(name)));
}

QCheckBox* QKolsCameraConfigurationView2::checkBox(const char* name) const
{
    return static_cast<QCheckBox*>(m_controls.value(QLatin1String(name)));
}

void QKolsCameraConfigurationView2::buildForm()
{
    setObjectName(QStringLiteral("QKolsCameraConfigurationView2"));
    resize(1098, 1204);
    setWindowTitle(tr("Form"));
    auto* top = new QHBoxLayout(this);
    m_settings = new QWidget(this);
    m_settings->setObjectName(QStringLiteral("settings"));
    m_settings->setMinimumWidth(500);
    auto* column = new QVBoxLayout(m_settings);
    column->setSpacing(10);
    column->setContentsMargins(25, 9, 0, 0);
    QWidget* s = m_settings;
    const auto label
        = [this, s](const char* name, const QString& text) { return add(new QLabel(text, s), name); };
    const auto header = [this, s, column](const char* name, const QString& text, const QString& tip) {
        QLabel* l = makeConfigHeaderLabel(text, QLatin1String(name), s);
        m_controls.insert(QLatin1String(name), l);
        if (!tip.isEmpty())
            l->setToolTip(tip);
        column->addWidget(l);
    };
    const auto check
        = [this, s](const char* name, const QString& text) { return add(new QCheckBox(text, s), name); };
    const auto comboRow = [this, s, label](QGridLayout* grid, int row, const char* labelName,
                              const QString& text, const char* name) {
        grid->addWidget(label(labelName, text), row, 1);
        grid->addWidget(add(new QComboBox(s), name), row, 2);
    };
    const auto spin = [this, s](const char* name) {
        auto* box = add(new QSpinBox(s), name);
        box->setRange(1, 100);
        box->setValue(100);
        box->setMinimumHeight(24);
        return box;
    };

    header("configLabel_15", tr("General configuration"), QString());
    QCheckBox* enabled = check("enabled", tr("Connect camera"));
    QFont underlined = enabled->font();
    underlined.setPointSize(10);
    underlined.setUnderline(true);
    enabled->setFont(underlined);
    column->addWidget(enabled);
    auto* nameRow = new QGridLayout;
    nameRow->addWidget(label("cameraLabel", tr("Camera name :")), 0, 0);
    m_name = add(new QLineEdit(s), "name");
    nameRow->addWidget(m_name, 0, 1);
    column->addLayout(nameRow);
    QGridLayout* picture = indentedGrid();
    const QString names[5]
        = { tr("Brightness"), tr("Contrast"), tr("Saturation"), tr("Hue"), tr("Sharpness") };
    for (int i = 0; i < 5; ++i) {
        picture->addWidget(label(kPicture[i][1], names[i]), i, 1);
        m_sliders[i] = add(new QSlider(Qt::Horizontal, s), kPicture[i][0]);
        m_sliders[i]->setRange(0, 10000);
        m_sliders[i]->setMaximumWidth(150);
        picture->addWidget(m_sliders[i], i, 2);
        QLabel* value = label(kPicture[i][2], QStringLiteral("100"));
        value->setMinimumWidth(50);
        value->setFrameShape(QFrame::Panel);
        value->setFrameShadow(QFrame::Sunken);
        value->setAlignment(Qt::AlignCenter);
        value->setMargin(5);
        picture->addWidget(value, i, 3);
    }
    picture->addWidget(check("analogMonitor", tr("Show on analog monior")), 5, 1, 1, 2);
    picture->addWidget(check("osd", tr("Show OSD on analog monitor")), 6, 1, 1, 2);
    picture->addWidget(check("watermark", tr("Watermark")), 7, 1, 1, 2);
    column->addLayout(picture);

    const auto stream = [&](const char* prefix, const char* headerName, const QString& title,
                            const QString& tip) {
        header(headerName, title, tip);
        const QByteArray p(prefix);
        QGridLayout* grid = indentedGrid();
        comboRow(grid, 0, (p + "FpsLabel0").constData(), tr("Frame rate"), (p + "Fps0").constData());
        comboRow(grid, 1, (p + "FpsLabel1").constData(), tr("Maximum frame rate"), (p + "Fps1").constData());
        comboRow(
            grid, 2, (p + "ResolutionLabel").constData(), tr("Resolution"), (p + "Resolution").constData());
        grid->addWidget(check((p + "FpsSwitch").constData(), tr("Dynamic frame rate")), 3, 1, 1, 2);
        grid->addWidget(check((p + "Deinterlace").constData(), tr("Software deinterlace")), 4, 1, 1, 2);
        column->addLayout(grid);
    };
    stream(
        "primary", "configLabel_1", tr("Primary stream"), tr("Primary stream is used for video recording."));

    header("configLabel_2", tr("Encoding"), tr("Encoding settings of primary stream."));
    QGridLayout* codecGrid = indentedGrid();
    comboRow(codecGrid, 0, "codecLabel", tr("Codec"), "codec");
    column->addLayout(codecGrid);
    column->addWidget(check("vbr", tr("Variable bit rate")));
    QGridLayout* quality = indentedGrid();
    quality->addWidget(label("keyQualityLabel", tr("Key quality")), 0, 1);
    m_keyQuality = spin("keyQuality");
    quality->addWidget(m_keyQuality, 0, 2);
    quality->addWidget(label("deltaQualityLabel", tr("Delta quality")), 1, 1);
    m_deltaQuality = spin("deltaQuality");
    quality->addWidget(m_deltaQuality, 1, 2);
    column->addLayout(quality);
    column->addWidget(check("cbr", tr("Constant bit rate")));
    QGridLayout* bitrate = indentedGrid();
    bitrate->addWidget(label("bitrateLabel", tr("Bitrate (*)")), 0, 1);
    m_bitrate = spin("bitrate");
    bitrate->addWidget(m_bitrate, 0, 2);
    comboRow(bitrate, 1, "bitratesLabel", tr("Bitrate"), "bitrates");
    column->addLayout(bitrate);
    column->addWidget(
        label("label", tr("(*) may also limit maximum bitrate for `Variable bit rate` option.")));

    stream("secondary", "configLabel_3", tr("Secondary stream"),
        tr("Secondary stream is used for video preview."));
    column->addStretch(1);
    top->addWidget(m_settings);

    auto* videoColumn = new QWidget(this);
    videoColumn->setObjectName(QStringLiteral("widget"));
    auto* videoLayout = new QVBoxLayout(videoColumn);
    auto* frame = new QFrame(videoColumn);
    frame->setObjectName(QStringLiteral("video"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    // The camera's own picture size of the preview; the form's minimum exceeded its maximum.
    frame->setFixedSize(400, 300);
    m_videoFrame = frame;
    videoLayout->addWidget(frame);
    videoLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    top->addWidget(videoColumn);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    const char* const order[] = { "enabled", "name", "brightness", "contrast", "saturation", "hue",
        "sharpness", "osd", "analogMonitor", "watermark", "primaryFps0", "primaryFps1", "primaryResolution",
        "primaryFpsSwitch", "primaryDeinterlace", "codec", "vbr", "keyQuality", "deltaQuality", "cbr",
        "bitrate", "bitrates", "secondaryFps0", "secondaryFps1", "secondaryResolution", "secondaryFpsSwitch",
        "secondaryDeinterlace" };
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
        setTabOrder(control(QLatin1String(order[i - 1])), control(QLatin1String(order[i])));
}

void QKolsCameraConfigurationView2::warn(const QString& text) const
{
    if (AppLogInterface* log = m_app ? m_app->log() : nullptr)
        log->write(text);
    else
        qWarning().noquote() << text;
}

void QKolsCameraConfigurationView2::showChannelInfo(const QKolsVideoChannelInfo& info)
{
    const auto show = [this](std::initializer_list<const char*> names, bool on) {
        for (const char* n : names)
            if (QWidget* w = control(QLatin1String(n)))
                w->setVisible(on);
    };
    show({ "brightness", "brightnessLabel", "brightnessText" }, info.isBrightness);
    show({ "contrast", "contrastLabel", "contrastText" }, info.isContrast);
    show({ "saturation", "saturationLabel", "saturationText" }, info.isSaturation);
    show({ "hue", "hueLabel", "hueText" }, info.isHue);
    show({ "sharpness", "sharpnessLabel", "sharpnessText" }, info.isSharpness);
    show({ "analogMonitor", "osd" }, info.isAnalogMonitor);
    show({ "watermark" }, info.isWatermark);
    show({ "configLabel_1" }, info.isPrimaryFrameRate || info.isPrimaryResolution);
    show({ "primaryFps0", "primaryFpsLabel0" }, info.isPrimaryFrameRate);
    show({ "primaryFpsSwitch", "primaryFps1", "primaryFpsLabel1" },
        info.isPrimaryFrameRate && info.isPrimaryDynamicFps);
    show({ "primaryResolution", "primaryResolutionLabel" }, info.isPrimaryResolution);
    show({ "primaryDeinterlace" }, info.isPrimarySwDeinterlace);
    show({ "configLabel_3" }, info.isSecondaryFrameRate || info.isSecondaryResolution);
    show({ "secondaryFps0", "secondaryFpsLabel0" }, info.isSecondaryFrameRate);
    show({ "secondaryFpsSwitch", "secondaryFps1", "secondaryFpsLabel1" },
        info.isSecondaryFrameRate && info.isSecondaryDynamicFps);
    show({ "secondaryResolution", "secondaryResolutionLabel" }, info.isSecondaryResolution);
    show({ "secondaryDeinterlace" }, info.isSecondaryFrameRate && info.isSecondarySwDeinterlace);
    show({ "configLabel_2", "codec", "codecLabel" }, info.isCodec);
    show({ "keyQuality", "keyQualityLabel" }, info.isCodec && info.isKeyQuality);
    show({ "deltaQuality", "deltaQualityLabel" }, info.isCodec && info.isDeltaQuality);
    show({ "vbr" }, info.isCodec && info.isVbr);
    show({ "cbr" }, info.isCodec && info.isCbr);
    show({ "bitrates", "bitratesLabel" }, info.isCodec && !info.bitrates.isEmpty());
    show({ "bitrate", "bitrateLabel" }, info.isCodec && info.bitrates.isEmpty());

    const auto bounded = [this](const QStringList& list, const char* what) {
        if (list.size() <= MaxListEntries)
            return list;
        warn(QStringLiteral("The recorder's %1 list of %2 entries is cut to %3")
                 .arg(QLatin1String(what))
                 .arg(list.size())
                 .arg(MaxListEntries));
        return QStringList(list.mid(0, MaxListEntries));
    };
    const auto fps = [this](int maximum, const char* what) {
        if (maximum <= MaxFps)
            return maximum;
        warn(QStringLiteral("The recorder's %1 maximum frame rate %2 is taken as %3")
                 .arg(QLatin1String(what))
                 .arg(maximum)
                 .arg(MaxFps));
        return MaxFps;
    };
    const auto fillRates = [this](const char* a, const char* b, int maximum) {
        QStringList rates;
        for (int f = 1; f <= maximum; ++f)
            rates << QString::number(f);
        comboBox(a)->addItems(rates);
        comboBox(b)->addItems(rates);
    };
    fillRates("primaryFps0", "primaryFps1", fps(info.primaryMaxFps, "primary"));
    fillRates("secondaryFps0", "secondaryFps1", fps(info.secondaryMaxFps, "secondary"));
    const auto fillResolutions = [this](const char* name, const QStringList& list) {
        QComboBox* box = comboBox(name);
        box->clear();
        for (int i = 0; i < list.size(); ++i)
            if (!list.at(i).isEmpty())
                box->addItem(list.at(i), i);
    };
    fillResolutions("primaryResolution", bounded(info.primaryResolutions, "primary resolution"));
    fillResolutions("secondaryResolution", bounded(info.secondaryResolutions, "secondary resolution"));
    comboBox("codec")->clear();
    comboBox("codec")->addItems(bounded(info.codecs, "codec"));
    comboBox("bitrates")->clear();
    comboBox("bitrates")->addItems(bounded(info.bitrates, "bitrate"));
    m_bitrate->setRange(info.minBitrate, info.maxBitrate);
}

bool QKolsCameraConfigurationView2::bitrateListInUse() const { return comboBox("bitrates")->count() > 0; }

void QKolsCameraConfigurationView2::showChannelSettings(const QKolsVideoChannelSettings& v)
{
    checkBox("enabled")->setChecked(v.enabled);
    m_name->setText(v.name);
    const qint32 picture[5] = { v.brightness, v.contrast, v.saturation, v.hue, v.sharpness };
    for (int i = 0; i < 5; ++i) {
        m_sliders[i]->setValue(picture[i]);
        // The value label follows changes only: a value equal to the slider's start shows too.
        static_cast<QLabel*>(control(QLatin1String(kPicture[i][2])))->setNum(m_sliders[i]->value());
    }
    checkBox("analogMonitor")->setChecked(v.showOnAnalogMonitor);
    checkBox("osd")->setChecked(v.showOsdOnAnalogMonitor);
    checkBox("watermark")->setChecked(v.watermark);
    const auto rate = [](QComboBox* box, qint32 value) {
        box->setCurrentIndex(value >= 1 && value <= box->count() ? value - 1 : -1);
    };
    const auto resolution = [](QComboBox* box, qint32 value) {
        const int index = box->findData(value);
        if (index >= 0)
            box->setCurrentIndex(index);
    };
    rate(comboBox("primaryFps0"), v.primaryFrameRate0);
    rate(comboBox("primaryFps1"), v.primaryFrameRate1);
    checkBox("primaryDeinterlace")->setChecked(v.primarySwDeinterlace);
    checkBox("primaryFpsSwitch")->setChecked(v.primaryFrameRateSwitch);
    control(QStringLiteral("primaryFps1"))->setVisible(v.primaryFrameRateSwitch);
    control(QStringLiteral("primaryFpsLabel1"))->setVisible(v.primaryFrameRateSwitch);
    resolution(comboBox("primaryResolution"), v.primaryResolution);
    rate(comboBox("secondaryFps0"), v.secondaryFrameRate0);
    rate(comboBox("secondaryFps1"), v.secondaryFrameRate1);
    checkBox("secondaryDeinterlace")->setChecked(v.secondarySwDeinterlace);
    checkBox("secondaryFpsSwitch")->setChecked(v.secondaryFrameRateSwitch);
    control(QStringLiteral("secondaryFps1"))->setVisible(v.secondaryFrameRateSwitch);
    control(QStringLiteral("secondaryFpsLabel1"))->setVisible(v.secondaryFrameRateSwitch);
    resolution(comboBox("secondaryResolution"), v.secondaryResolution);
    QComboBox* codec = comboBox("codec");
    codec->setCurrentIndex(v.codec >= 0 && v.codec < codec->count() ? v.codec : -1);
    m_keyQuality->setValue(v.keyQuality);
    m_deltaQuality->setValue(v.deltaQuality);
    checkBox("cbr")->setChecked(v.cbr);
    checkBox("vbr")->setChecked(!v.cbr);
    if (bitrateListInUse()) {
        QComboBox* list = comboBox("bitrates");
        list->setCurrentIndex(v.bitRate >= 0 && v.bitRate < list->count() ? v.bitRate : -1);
    } else {
        m_bitrate->setValue(v.bitRate);
    }
    m_readSettings = v;
    m_shownSettings = controlValues();
    m_hasRead = true;
}

QKolsVideoChannelSettings QKolsCameraConfigurationView2::controlValues() const
{
    QKolsVideoChannelSettings v;
    v.enabled = checkBox("enabled")->isChecked();
    v.name = m_name->text();
    v.brightness = m_sliders[0]->value();
    v.contrast = m_sliders[1]->value();
    v.saturation = m_sliders[2]->value();
    v.hue = m_sliders[3]->value();
    v.sharpness = m_sliders[4]->value();
    v.showOnAnalogMonitor = checkBox("analogMonitor")->isChecked();
    v.showOsdOnAnalogMonitor = checkBox("osd")->isChecked();
    v.watermark = checkBox("watermark")->isChecked();
    v.primaryFrameRate0 = comboBox("primaryFps0")->currentIndex() + 1;
    v.primaryFrameRate1 = comboBox("primaryFps1")->currentIndex() + 1;
    v.primarySwDeinterlace = checkBox("primaryDeinterlace")->isChecked();
    v.primaryFrameRateSwitch = checkBox("primaryFpsSwitch")->isChecked();
    v.primaryResolution = comboBox("primaryResolution")->currentData().toInt();
    v.secondaryFrameRate0 = comboBox("secondaryFps0")->currentIndex() + 1;
    v.secondaryFrameRate1 = comboBox("secondaryFps1")->currentIndex() + 1;
    v.secondarySwDeinterlace = checkBox("secondaryDeinterlace")->isChecked();
    v.secondaryFrameRateSwitch = checkBox("secondaryFpsSwitch")->isChecked();
    v.secondaryResolution = comboBox("secondaryResolution")->currentData().toInt();
    v.codec = comboBox("codec")->currentIndex();
    v.keyQuality = m_keyQuality->value();
    v.deltaQuality = m_deltaQuality->value();
    v.cbr = checkBox("cbr")->isChecked();
    v.bitRate = bitrateListInUse() ? comboBox("bitrates")->currentIndex() : m_bitrate->value();
    v.sendMotionEvents = false;
    return v;
}

QKolsVideoChannelSettings QKolsCameraConfigurationView2::fillChannelSettings() const
{
    QKolsVideoChannelSettings v = controlValues();
    if (!m_hasRead)
        return v;
    const QKolsVideoChannelSettings& shown = m_shownSettings;
    const QKolsVideoChannelSettings& read = m_readSettings;
    // A control that could not show the read value (an entry the lists lack, a value past a
    // control's range) sends that value until the user changes the control.
#define HUX_KEEP_READ(field)                                                                                 \
    if (v.field == shown.field)                                                                              \
        v.field = read.field;
    HUX_KEEP_READ(enabled)
    HUX_KEEP_READ(name)
    HUX_KEEP_READ(brightness)
    HUX_KEEP_READ(contrast)
    HUX_KEEP_READ(saturation)
    HUX_KEEP_READ(hue)
    HUX_KEEP_READ(sharpness)
    HUX_KEEP_READ(showOnAnalogMonitor)
    HUX_KEEP_READ(showOsdOnAnalogMonitor)
    HUX_KEEP_READ(watermark)
    HUX_KEEP_READ(primaryFrameRate0)
    HUX_KEEP_READ(primaryFrameRate1)
    HUX_KEEP_READ(primarySwDeinterlace)
    HUX_KEEP_READ(primaryFrameRateSwitch)
    HUX_KEEP_READ(primaryResolution)
    HUX_KEEP_READ(secondaryFrameRate0)
    HUX_KEEP_READ(secondaryFrameRate1)
    HUX_KEEP_READ(secondarySwDeinterlace)
    HUX_KEEP_READ(secondaryFrameRateSwitch)
    HUX_KEEP_READ(secondaryResolution)
    HUX_KEEP_READ(codec)
    HUX_KEEP_READ(keyQuality)
    HUX_KEEP_READ(deltaQuality)
    HUX_KEEP_READ(cbr)
    HUX_KEEP_READ(bitRate)
#undef HUX_KEEP_READ
    // Not in the form: the recorder's own values go back unchanged.
    v.sendMotionEvents = read.sendMotionEvents;
    v.muxEnabled = read.muxEnabled;
    v.extendedProperties = read.extendedProperties;
    return v;
}

void QKolsCameraConfigurationView2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_loaded)
        readChannel();
}

void QKolsCameraConfigurationView2::readChannel()
{
    if (m_videoChannelInfo) {
        m_videoChannelInfo->release();
        m_videoChannelInfo = nullptr;
    }
    if (m_videoChannelSettings) {
        m_videoChannelSettings->release();
        m_videoChannelSettings = nullptr;
    }
    const QString failed = tr(
        "Can't read channel settings! Make sure you have rights to change settings and server is connected.");
    if (m_videoChannel && m_videoChannel->isConnected()) {
        if (Q_VERIFY(m_app->core()->ioManager()->create(&m_videoChannelInfo)) && m_videoChannelInfo) {
            m_videoChannel->send(m_videoChannelInfo);
            if (executeCmd(m_videoChannelInfo, this, m_app->log(), failed)) {
                if (Q_VERIFY(m_app->core()->ioManager()->create(&m_videoChannelSettings))
                    && m_videoChannelSettings) {
                    m_videoChannel->send(m_videoChannelSettings);
                    if (executeCmd(m_videoChannelSettings, this, m_app->log(), failed))
                        m_loaded = true;
                }
            }
        }
    }
    if (m_loaded) {
        showChannelInfo(m_videoChannelInfo->res().info);
        showChannelSettings(m_videoChannelSettings->res().settings);
    }
    m_settings->setVisible(m_loaded);
    m_videoFrame->setVisible(m_loaded);
}

void QKolsCameraConfigurationView2::applyChanges()
{
    if (!m_loaded)
        return;
    CmdLineInterface* options = m_app ? m_app->cmdLine() : nullptr;
    if (options && !options->value(QStringLiteral("hux.setChannelSettings"), true).toBool())
        return;
    IfKolsSetVideoChannelSettings* cmd = nullptr;
    if (!Q_VERIFY(m_app->core()->ioManager()->create(&cmd)) || !cmd)
        return;
    cmd->req().settings = fillChannelSettings();
    m_videoChannel->send(cmd);
    executeCmd(cmd, this, m_app->log(), tr("Can't apply settings. Command returned error!"));
    cmd->release();
}
