#include "config/qfisheyeconfigurationview.h"
#include "qobjectviewpoll.h"

#include "interfaces/huxinterface.h"
#include "ifapp.h"
#include "interfaces/ifframe.h"
#include "ifiomanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "kols/qkolsmessages.h"
#include "qassert.h"
#include "qframeutils.h"
#include "qgenericviewfactory.h"
#include "interfaces/settingsinterface.h"

#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

constexpr int SliderMax = 999;

QSlider* makeSlider(QWidget* parent, const char* name, int value)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QLatin1String(name));
    slider->setRange(0, SliderMax);
    slider->setPageStep(2);
    slider->setValue(value);
    return slider;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

QFisheyeConfigurationView::QFisheyeConfigurationView(HuxInterface* app, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData&,
    QWidget* parent)
    : QWidget(parent)
    , m_app(app)
{
    buildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    delete localSettings;
    delete globalSettings;

    const QString channelName = viewObjectName(name);
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (core && core->objects() && !channelName.isEmpty())
        core->objects()->object(channelName, &m_videoChannel);
    Q_ASSERTL(m_videoChannel && m_videoChannel->isConnected());

    m_streamComboBox->clear();
    if (m_videoChannel) {
        const int streams = m_videoChannel->streamCount();
        for (int i = 0; i < streams; ++i) {
            // Keeps every stream running at its full size while the page is open.
            if (IfVideoStream* stream = m_videoChannel->stream(i))
                stream->rawActivate(this, 65535, 65535);
            m_streamComboBox->addItem(tr("Stream %1").arg(i + 1));
        }
        m_registeredStreams = streams;
        IfKolsFisheyeSettings* kept = nullptr;
        if (Q_VERIFY(m_videoChannel->data(&kept)) && kept) {
            // The page edits a copy: the kept message is what the video display reads meanwhile,
            // and edits must not reach it before Apply.
            IfIoManager* io = core ? core->ioManager() : nullptr;
            if (io && io->create(&m_settings) && m_settings)
                m_settings->data() = kept->data();
            kept->release();
        }
    }
    m_streamComboBox->setCurrentIndex(0);
    loadSliders(0);
    refreshImageOf(0);

    connect(m_streamComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QFisheyeConfigurationView::streamChanged);
    connect(m_refreshButton, &QPushButton::clicked, this, &QFisheyeConfigurationView::refreshImage);
    if (parent) {
        parent->setProperty("applyButton", true);
        connect(parent, SIGNAL(apply()), this, SLOT(apply()));
    }
}

QFisheyeConfigurationView::~QFisheyeConfigurationView()
{
    if (m_videoChannel) {
        for (int i = 0; i < m_registeredStreams; ++i)
            if (IfVideoStream* stream = m_videoChannel->stream(i))
                stream->rawRelease(this);
    }
    if (m_settings)
        m_settings->release();
    if (m_videoChannel)
        m_videoChannel->release();
}

ViewFactoryInterface* QFisheyeConfigurationView::factory(HuxInterface* root, int flags)
{
    return new QGenericViewFactory<QFisheyeConfigurationView>(root, flags);
}

void QFisheyeConfigurationView::buildForm()
{
    setWindowTitle(tr("Fisheye configuration"));
    auto* top = new QVBoxLayout(this);
    m_titleLabel = makeLabel(this, "configLabel_5", tr("Fisheye lens configuration"));
    m_titleLabel->setMinimumHeight(40);
    top->addWidget(m_titleLabel);
    m_imageLabel = makeLabel(this, "imageLabel", QString());
    m_imageLabel->setMinimumSize(500, 350);
    m_imageLabel->setScaledContents(true);
    m_imageLabel->setAlignment(Qt::AlignCenter);
    top->addWidget(m_imageLabel, 1);

    auto* grid = new QGridLayout();
    top->addLayout(grid);
    m_streamComboBox = new QComboBox(this);
    m_streamComboBox->setObjectName(QStringLiteral("streamComboBox"));
    grid->addWidget(m_streamComboBox, 0, 0, 1, 4);
    m_refreshButton = new QPushButton(tr("Refresh image"), this);
    m_refreshButton->setObjectName(QStringLiteral("refereshPushButton"));
    grid->addWidget(m_refreshButton, 0, 4);
    m_xCenterSlider = makeSlider(this, "xCenterSlider", 500);
    m_xMarginSlider = makeSlider(this, "xMarginSlider", 0);
    m_yCenterSlider = makeSlider(this, "yCenterSlider", 500);
    m_yMarginSlider = makeSlider(this, "yMarginSlider", 0);
    grid->addWidget(makeLabel(this, "xCenterLabel", tr("Center x:")), 2, 0);
    grid->addWidget(m_xCenterSlider, 2, 1);
    grid->addWidget(makeLabel(this, "marginXLabel", tr("Margin x:")), 2, 2);
    grid->addWidget(m_xMarginSlider, 2, 3);
    grid->addWidget(makeLabel(this, "yCenterLabel", tr("Center y:")), 3, 0);
    grid->addWidget(m_yCenterSlider, 3, 1);
    grid->addWidget(makeLabel(this, "marginYLabel", tr("Margin y:")), 3, 2);
    grid->addWidget(m_yMarginSlider, 3, 3);
    m_resetSlidersButton = new QPushButton(tr("Default values"), this);
    m_resetSlidersButton->setObjectName(QStringLiteral("resetSlidersButton"));
    grid->addWidget(m_resetSlidersButton, 4, 4);

    for (QSlider* slider : { m_xCenterSlider, m_yCenterSlider, m_xMarginSlider, m_yMarginSlider })
        connect(slider, &QSlider::valueChanged, this, &QFisheyeConfigurationView::setPixmap);
    connect(m_resetSlidersButton, &QPushButton::clicked, this, &QFisheyeConfigurationView::resetSliders);
}

void QFisheyeConfigurationView::setSliders(int centerX, int centerY, int marginX, int marginY)
{
    const QSignalBlocker a(m_xCenterSlider), b(m_yCenterSlider), c(m_xMarginSlider), d(m_yMarginSlider);
    // Values from the provider are held to the sliders' range, so a store writes back what is shown.
    m_xCenterSlider->setValue(qBound(0, centerX, SliderMax));
    m_yCenterSlider->setValue(qBound(0, centerY, SliderMax));
    m_xMarginSlider->setValue(qBound(0, marginX, SliderMax));
    m_yMarginSlider->setValue(qBound(0, marginY, SliderMax));
}

void QFisheyeConfigurationView::loadSliders(int stream)
{
    // A stream beyond the message's records has no values of its own.
    if (!m_settings || stream < 0 || stream >= StreamRecords)
        return;
    const QKolsFisheyeStreamSettings& s = m_settings->data().streamSettings[stream];
    setSliders(s.centerX, s.centerY, s.marginX, s.marginY);
}

void QFisheyeConfigurationView::storeSliders(int stream)
{
    if (!m_settings || stream < 0 || stream >= StreamRecords)
        return;
    QKolsFisheyeStreamSettings& s = m_settings->data().streamSettings[stream];
    s.centerX = m_xCenterSlider->value();
    s.centerY = m_yCenterSlider->value();
    s.marginX = m_xMarginSlider->value();
    s.marginY = m_yMarginSlider->value();
}

void QFisheyeConfigurationView::streamChanged(int stream)
{
    if (stream != m_stream) {
        storeSliders(m_stream);
        m_stream = stream;
    }
    loadSliders(stream);
    refreshImageOf(stream);
}

void QFisheyeConfigurationView::refreshImage() { refreshImageOf(m_stream); }

void QFisheyeConfigurationView::refreshImageOf(int stream)
{
    IfVideoStream* source = nullptr;
    if (Q_ASSERTL(m_videoChannel && stream >= 0 && stream < m_videoChannel->streamCount()))
        source = m_videoChannel->stream(stream);
    IfFrame* frame = nullptr;
    QImage image;
    if (source && source->lastRawFrame(&frame) && frame) {
        if (frame->meta() && frame->meta()->codec() == IfFrame::RawVideo)
            image = QFrameUtils::toImage(frame);
        frame->release();
    }
    if (image.isNull()) {
        m_picture = QImage();
        m_imageLabel->setText(tr("Click refresh to load picture ..."));
        return;
    }
    m_picture = image.scaled(m_imageLabel->size(), Qt::KeepAspectRatio, Qt::FastTransformation);
    setPixmap();
}

QImage QFisheyeConfigurationView::drawOverlay(
    const QImage& picture, int centerX, int centerY, int marginX, int marginY)
{
    QImage copy = picture.convertToFormat(QImage::Format_RGB32);
    const double w = copy.width();
    const double h = copy.height();
    const double cx = centerX / 1000.0 * w;
    const double cy = centerY / 1000.0 * h;
    const double rx = std::min(cx, w - cx);
    const double ry = std::min(cy, h - cy);
    QPainter painter(&copy);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(Qt::red), 2.2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(int(cx - rx), int(cy - ry), int(2 * rx - 1), int(2 * ry - 1));
    painter.drawEllipse(QPointF(cx, cy), rx * (1.0 - marginX / 1000.0), ry * (1.0 - marginY / 1000.0));
    painter.drawLine(QPointF(cx - 4, cy - 4), QPointF(cx + 4, cy + 4));
    painter.drawLine(QPointF(cx - 4, cy + 4), QPointF(cx + 4, cy - 4));
    painter.end();
    return copy;
}

void QFisheyeConfigurationView::setPixmap()
{
    if (m_picture.isNull())
        return;
    m_imageLabel->setPixmap(QPixmap::fromImage(drawOverlay(m_picture, m_xCenterSlider->value(),
        m_yCenterSlider->value(), m_xMarginSlider->value(), m_yMarginSlider->value())));
}

void QFisheyeConfigurationView::resetSliders()
{
    setSliders(500, 500, 0, 0);
    setPixmap();
}

void QFisheyeConfigurationView::apply()
{
    m_stream = m_streamComboBox->currentIndex();
    storeSliders(m_stream);
    if (m_videoChannel && m_settings)
        m_videoChannel->setData(m_settings);
}
