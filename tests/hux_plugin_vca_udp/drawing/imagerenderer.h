#pragma once

#include "interfaces/videorendererglinterface.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <memory>
#include <string>
#include <vector>

// A renderer whose framebuffer is a picture: every primitive is painted into it as the display's
// OpenGL renderer draws it (display pixels, colours blended by their alpha, lines of the given
// width, textures at their own size), without antialiasing so that pixels can be compared. It also
// notes each call ("line", "polyline", "triangles", "rect", "texture") for counting.
class ImageRenderer : public VideoRendererGlInterface
{
public:
    explicit ImageRenderer(const QSize& size, const QColor& background = Qt::black)
        : frame(size, QImage::Format_RGB32)
    {
        frame.fill(background);
    }

    class Texture : public VideoRendererTextureRGBInterface
    {
    public:
        Texture(ImageRenderer* renderer, const QSize& size)
            : m_renderer(renderer)
            , m_size(size)
            , alive(std::make_shared<bool>(true))
        {
        }
        ~Texture() override { *alive = false; }
        bool draw(const QPointF& topLeft, double opacity) override { return paint(topLeft, opacity); }
        bool draw(const QPoint& topLeft, double opacity) override { return paint(topLeft, opacity); }
        bool draw(const QRectF&, double) override { return false; }
        bool draw(const QRect&, double) override { return false; }
        bool draw(const QPoint&, const QSize&, double) override { return false; }
        QSize textureSize() const override { return m_size; }
        QSize size() const override { return m_size; }
        bool update(const QImage& image) override
        {
            if (image.size() != m_size)
                return false;
            picture = image.convertToFormat(QImage::Format_RGBA8888);
            ++updates;
            return true;
        }
        bool update(const uchar*, int, const QSize&) override { return false; }

        QImage picture;
        int updates = 0;
        QPointF at { -1, -1 };
        int draws = 0;

    private:
        bool paint(const QPointF& topLeft, double opacity)
        {
            at = topLeft;
            ++draws;
            m_renderer->calls.push_back("texture");
            QPainter p(&m_renderer->frame);
            p.setOpacity(opacity);
            p.drawImage(topLeft, picture);
            return true;
        }
        ImageRenderer* m_renderer;
        const QSize m_size;

    public:
        // False once the owner dropped the texture.
        std::shared_ptr<bool> alive;
    };

    QImage frame;
    std::vector<std::string> calls;
    std::vector<Texture*> made;
    struct Line
    {
        QPointF from, to;
        QColor colour;
        float width;
    };
    std::vector<Line> lines;

    int count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

    bool supportsOwnThread() const override { return true; }
    void initialize() override { }
    void release() override { }
    VideoRendererTextureRGBInterface* createTextureRGB(int cx, int cy) override
    {
        auto* texture = new Texture(this, QSize(cx, cy));
        made.push_back(texture);
        return texture;
    }
    VideoRendererTextureYUVInterface* createTextureYUV(int, int) override { return nullptr; }
    VideoRendererTextureYUVInterface* createFisheyeTexture(
        const QSize&, bool, const QPointF&, double, double) override
    {
        return nullptr;
    }
    VideoRendererTextureYUVInterface* createFisheyePTZTexture(
        const QSize&, bool, const QPointF&, double, double) override
    {
        return nullptr;
    }
    bool isDesktopOpenGL() const override { return true; }
    bool shadersSupported() const override { return true; }
    void clear(const QColor& colour) override { frame.fill(colour); }
    void drawLine(const QPointF& from, const QPointF& to, const QColor& colour, float width) override
    {
        calls.push_back("line");
        lines.push_back({ from, to, colour, width });
        QPainter p(&frame);
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(from, to);
    }
    void drawLine(const QPoint& from, const QPoint& to, const QColor& colour, float width) override
    {
        drawLine(QPointF(from), QPointF(to), colour, width);
    }
    void fillRect(const QRectF& rect, const QColor& colour) override
    {
        calls.push_back("rect");
        rects.push_back(rect);
        QPainter(&frame).fillRect(rect, colour);
    }
    void fillRect(const QRect& rect, const QColor& colour) override { fillRect(QRectF(rect), colour); }
    void fillTriangles(const QVector<QPointF>& points, const QColor& colour) override
    {
        calls.push_back("triangles");
        QPainter p(&frame);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (int i = 0; i + 2 < points.size(); i += 3)
            p.drawPolygon(points.constData() + i, 3);
    }
    void drawPolylineScaled(const qint16*, int, const QColor&, const QRect&) override { }
    void drawPolyline(const QVector<QPointF>& points, const QColor& colour, float width, bool closed) override
    {
        calls.push_back("polyline");
        polylineWidths.push_back(width);
        polylineClosed.push_back(closed);
        QPainter p(&frame);
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        if (closed)
            p.drawPolygon(points.constData(), points.size());
        else
            p.drawPolyline(points.constData(), points.size());
    }
    void drawRect(const QRectF&, const QColor&) override { }
    void drawRect(const QRect&, const QColor&) override { }
    void drawCalibration(const QMatrix4x4&, const QPointF&) override { }
    void setPoints(const QVector<QPointF>&) override { }
    void drawPoints(const QColor&) override { }
    int scale() const override { return 1; }
    QSize size() const override { return frame.size(); }
    void resize(const QSize&, int) override { }
    void present() override { }
    QOpenGLContext* context() const override { return nullptr; }
    QString description() override { return QString(); }

    std::vector<QRectF> rects;
    std::vector<float> polylineWidths;
    std::vector<bool> polylineClosed;
};
