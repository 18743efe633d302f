#include "video/layers/qvideolayerbackground.h"

#include "interfaces/dealerdatainterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifframe.h"
#include "qassert.h"
#include "qvideopainter.h"

#include <QtGui/QFont>

QVideoLayerBackground::QVideoLayerBackground(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display)
    : m_widget(widget)
    , m_display(display)
    , m_app(app)
{
    if (app && app->dealers()) {
        m_pictureImage = cropBorder(app->dealers()->cameraImage());
        m_smallPictureImage = cropBorder(app->dealers()->smallCameraImage());
    }
    m_background = m_smallPictureImage.isNull() ? QColor(Qt::black) : m_smallPictureImage.pixelColor(1, 1);
}

QVideoLayerBackground::~QVideoLayerBackground() = default;

QImage QVideoLayerBackground::cropBorder(const QImage& image)
{
    if (image.width() <= 4 || image.height() <= 4)
        return QImage();
    return image.copy(2, 2, image.width() - 4, image.height() - 4);
}

QString QVideoLayerBackground::textOf(IfFrame* frame)
{
    if (!frame || !frame->data())
        return QString();
    const int bytes = qMax(0, qMin(frame->size(), frame->capacity()));
    const int units = bytes / 2;
    const auto* text = reinterpret_cast<const ushort*>(frame->data());
    int length = 0;
    while (length < units && text[length] != 0)
        ++length;
    return QString::fromUtf16(text, length);
}

void QVideoLayerBackground::start(IfTaskScheduler*)
{
    Q_ASSERTL(m_display->isVideoThread());
    VideoRendererGlInterface* renderer = m_display->glRenderer();
    if (!renderer)
        return;
    auto make = [renderer](QImage& image) -> VideoRendererTextureRGBInterface* {
        if (image.isNull())
            return nullptr;
        if (image.format() != QImage::Format_RGBA8888)
            image = image.convertToFormat(QImage::Format_RGBA8888);
        VideoRendererTextureRGBInterface* texture = renderer->createTextureRGB(image.width(), image.height());
        if (texture)
            texture->update(image);
        return texture;
    };
    m_picture = make(m_pictureImage);
    m_smallPicture = make(m_smallPictureImage);
    m_textImage = QImage(400, 50, QImage::Format_RGBA8888);
}

void QVideoLayerBackground::dropTexts()
{
    for (Banner& b : m_banners) {
        delete b.text;
        b.text = nullptr;
    }
}

void QVideoLayerBackground::areasChanged()
{
    dropTexts();
    m_banners.fill(Banner(), m_display->areaCount());
}

void QVideoLayerBackground::stop()
{
    dropTexts();
    delete m_picture;
    m_picture = nullptr;
    delete m_smallPicture;
    m_smallPicture = nullptr;
}

void QVideoLayerBackground::frame(int area, IfFrame* frame)
{
    if (area < 0 || area >= m_banners.size() || !frame || !frame->meta())
        return;
    Banner& banner = m_banners[area];
    const int codec = frame->meta()->codec();
    if (codec == IfFrame::RawVideo) {
        delete banner.text;
        banner.text = nullptr;
        banner.status.clear();
        banner.pending = false;
        return;
    }
    if (codec != IfFrame::VideoText || !m_display->glRenderer())
        return;
    const QString text = textOf(frame);
    // The same status again (a camera repeats it) is already on the banner.
    if (banner.text && !banner.pending && text == banner.status)
        return;
    banner.status = text;
    banner.pending = true;
}

void QVideoLayerBackground::paintPending()
{
    VideoRendererGlInterface* renderer = m_display->glRenderer();
    for (Banner& banner : m_banners) {
        if (!banner.pending)
            continue;
        banner.pending = false;
        if (!banner.text)
            banner.text = renderer->createTextureRGB(400, 50);
        if (!banner.text)
            continue;
        QVideoPainter painter(banner.text);
        painter.setPen(QColor(0, 0, 0, 255));
        painter.setFont(QFont(QStringLiteral("Arial"), banner.status.size() <= 20 ? 20 : 10));
        // Plain text: a camera's status is never read as markup.
        painter.drawText(QRect(0, 0, 400, 50), Qt::AlignCenter | Qt::TextWordWrap, banner.status);
    }
}

void QVideoLayerBackground::drawBanner(int area)
{
    VideoRendererGlInterface* renderer = m_display->glRenderer();
    Banner& banner = m_banners[area];
    const QRect rect = m_display->areaRect(area);
    const double opacity = m_display->areaOpacity(area);
    const QRect band(rect.left() + 5, rect.top() + banner.offset, rect.width() - 10, rect.height() / 5);
    renderer->fillRect(rect, QColor(0, 0, 0, int(opacity * 255)));
    renderer->fillRect(band, QColor(255, 255, 255, 128));
    const QSize textSize = QSize(400, 50).scaled(QSize(qMin(int(band.width() * 0.95), 400), band.height()),
                                                 Qt::KeepAspectRatio);
    QRect textRect(QPoint(0, 0), textSize);
    textRect.moveCenter(band.center());
    banner.text->draw(textRect, 1.0);
    if (band.bottom() > rect.bottom())
        banner.direction = -1;
    if (band.top() < rect.top())
        banner.direction = 1;
}

bool QVideoLayerBackground::wantsRedraw()
{
    if (!m_display->glRenderer())
        return false;
    // A shown banner moves on the ticks that draw anyway but asks for none itself: a status text
    // that stays is a view with nothing new, and a banner stepping every tick drew the whole display
    // at the tick rate (with software OpenGL about two cores for one large view).
    for (const Banner& banner : m_banners)
        if (banner.pending)
            return true;
    return false;
}

void QVideoLayerBackground::render()
{
    VideoRendererGlInterface* renderer = m_display->glRenderer();
    if (!renderer)
        return;
    paintPending();
    const int count = qMin(m_display->areaCount(), m_banners.size());
    for (int i = 0; i < count; ++i) {
        const QRect rect = m_display->areaRect(i);
        if (rect.isNull())
            continue;
        const double opacity = m_display->areaOpacity(i);
        if (!m_display->hasVideoChannel(i)) {
            renderer->fillRect(rect, m_background);
            if (!m_smallPicture)
                continue;
            QRect target(QPoint(0, 0), m_smallPicture->textureSize().scaled(rect.size(), Qt::KeepAspectRatio));
            target.moveCenter(rect.center());
            const QSize small = m_smallPicture->textureSize();
            if (target.width() > small.width() && target.height() > small.height() && m_picture)
                m_picture->draw(target, opacity);
            else
                m_smallPicture->draw(target, opacity);
            continue;
        }
        if (m_banners[i].text) {
            drawBanner(i);
            m_banners[i].offset += m_banners[i].direction;
        } else {
            renderer->fillRect(rect, QColor(Qt::black));
        }
    }
}
