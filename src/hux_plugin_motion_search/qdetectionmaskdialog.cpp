#include "qdetectionmaskdialog.h"

#include "ifapp.h"
#include "interfaces/apploginterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "interfaces/ifvideostream.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"

#include <QtGui/QImage>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>

namespace {

constexpr int ConsumerStream = 2;

QImage monoImage(int side)
{
    QImage image(side, side, QImage::Format_Mono);
    image.setColorTable({ qRgb(0, 0, 0), qRgb(255, 255, 255) });
    image.fill(0);
    return image;
}

void logWarning(HuxInterface* app, const QString& text)
{
    if (app && app->log())
        app->log()->write(text);
    else
        qWarning("%s", qPrintable(text));
}

} // namespace

QDetectionMaskDialog::QDetectionMaskDialog(HuxInterface* app, const QString& videoChannel, int sensitivity,
    const QBitArray& detectionMask, QWidget* parent)
    : QDialog(parent)
    , m_app(app)
{
    buildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    IfApp* core = app ? app->core() : nullptr;
    if (!core || !core->objects() || !core->objects()->object(videoChannel, &m_videoChannel) || !m_videoChannel) {
        m_videoChannel = nullptr;
        logWarning(app,
            QStringLiteral("Q_VERIFYL(m_app->core()->objects()->object(videoChannel, &m_videoChannel)) failed at %1:%2")
                .arg(QLatin1String(__FILE__))
                .arg(__LINE__));
    }
    // Keeps the stream running at its full size while the dialog is open.
    if (m_videoChannel)
        if (IfVideoStream* stream = m_videoChannel->stream(ConsumerStream))
            stream->rawActivate(this, 65535, 65535);

    ViewManagerInterface* views = app ? app->views() : nullptr;
    if (views)
        m_cameraView = views->createView(m_videoWidget, videoChannel, nullptr, nullptr, QContextData());
    if (m_cameraView) {
        m_previewLayout->addWidget(m_cameraView, 0, 0);
        m_cameraView->setContextMenuPolicy(Qt::NoContextMenu);
        m_cameraView->setProperty("showInfo", false);
        m_cameraView->setProperty("maskEnabled", true);
        m_cameraView->setProperty("showSelected", false);
        m_cameraView->setProperty("stream", 0);
        m_cameraView->setProperty("mask", maskToProperty(detectionMask));
        m_cameraView->show();
    }
    m_slider->setValue(sensitivity);
    connect(m_clearButton, &QPushButton::clicked, this, &QDetectionMaskDialog::clearMask);
}

QDetectionMaskDialog::~QDetectionMaskDialog()
{
    if (m_videoChannel) {
        if (IfVideoStream* stream = m_videoChannel->stream(ConsumerStream))
            stream->rawRelease(this);
        m_videoChannel->release();
    }
}

void QDetectionMaskDialog::buildForm()
{
    setObjectName(QStringLiteral("QDetectionMaskDialog"));
    resize(400, 372);
    setWindowTitle(tr("Set motion detection mask"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_videoWidget = new QWidget(this);
    m_videoWidget->setObjectName(QStringLiteral("videoWidget"));
    m_videoWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_previewLayout = new QGridLayout(m_videoWidget);
    m_previewLayout->setObjectName(QStringLiteral("videoPreviewLayout"));
    m_previewLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_videoWidget, 1);

    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    auto* label = new QLabel(tr("Sensitivity:"), this);
    label->setObjectName(QStringLiteral("sensitivityLabel"));
    row->addWidget(label);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("sensitivitySlider"));
    m_slider->setRange(1, 255);
    m_slider->setValue(220);
    row->addWidget(m_slider);
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_clearButton = new QPushButton(QIcon(QStringLiteral(":/icons/delete.png")), tr("Clear mask"), this);
    m_clearButton->setObjectName(QStringLiteral("clearButton"));
    row->addWidget(m_clearButton);
    layout->addLayout(row);

    auto* info = new QLabel(
        tr("Press left mouse button to add mask area. Press Ctrl + left mouse button to erase area."), this);
    info->setObjectName(QStringLiteral("buttonsInfoLabel"));
    info->setWordWrap(true);
    layout->addWidget(info);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QByteArray QDetectionMaskDialog::maskToProperty(const QBitArray& detectionMask)
{
    Q_ASSERTL(detectionMask.size() == 32 * 32);
    QImage big = monoImage(32);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c) {
            const int bit = r * 32 + c;
            if (bit < detectionMask.size() && detectionMask.testBit(bit))
                big.setPixel(c, r, 1);
        }
    const QImage small = big.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QByteArray bytes;
    bytes.reserve(256);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            bytes.append(char(small.pixelIndex(c, r) == 1 ? 1 : 0));
    return bytes;
}

QBitArray QDetectionMaskDialog::maskFromBytes(const QByteArray& bytes)
{
    QBitArray mask(32 * 32, false);
    if (bytes.size() != 256)
        return mask;
    QImage small = monoImage(16);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            if (bytes.at(r * 16 + c) != 0)
                small.setPixel(c, r, 1);
    const QImage big = small.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c)
            if (big.pixelIndex(c, r) == 1)
                mask.setBit(r * 32 + c);
    return mask;
}

QBitArray QDetectionMaskDialog::maskFromProperty() const
{
    if (!m_cameraView)
        return QBitArray(32 * 32, false);
    return maskFromBytes(m_cameraView->property("mask").toByteArray());
}

int QDetectionMaskDialog::sensitivity() const { return m_slider->value(); }

void QDetectionMaskDialog::clearMask()
{
    if (m_cameraView)
        m_cameraView->setProperty("mask", QByteArray(256, '\0'));
}
