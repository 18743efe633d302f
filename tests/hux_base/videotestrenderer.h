#pragma once

#include "interfaces/ifframe.h"
#include "interfaces/videorendererglinterface.h"

#include <QtGui/QImage>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A renderer that draws nothing: it notes in order what is asked of it and of its textures
// ("present"; YUV textures "update <texture> <frame time>", "draw <texture>"; RGB textures
// "rgb update <texture>", "rgb draw <texture>"). YUV and RGB textures are numbered apart.
class RecordingRenderer : public VideoRendererGlInterface
{
public:
    class Texture : public VideoRendererTextureYUVInterface
    {
    public:
        Texture(RecordingRenderer* renderer, int id, const QSize& size) : m_id(id), m_renderer(renderer), m_size(size) { }
        bool draw(const QPointF&, double) override { return note("draw"); }
        bool draw(const QPoint&, double) override { return note("draw"); }
        bool draw(const QRectF&, double) override { return note("draw"); }
        bool draw(const QRect&, double) override { return note("draw"); }
        bool draw(const QPoint&, const QSize&, double) override { return note("draw"); }
        QSize textureSize() const override { return m_size; }
        QSize size() const override { return m_size; }
        bool update(IfFrame* frame) override
        {
            return note("update", " " + std::to_string(frame->meta()->time()));
        }
        const int m_id;

    private:
        bool note(const char* what, const std::string& more = std::string())
        {
            m_renderer->log.push_back(what + (" " + std::to_string(m_id)) + more);
            return true;
        }
        RecordingRenderer* m_renderer;
        const QSize m_size;
    };

    // An RGB texture of the given size that keeps its last picture.
    class TextureRGB : public VideoRendererTextureRGBInterface
    {
    public:
        TextureRGB(RecordingRenderer* renderer, int id, const QSize& size) : m_id(id), m_renderer(renderer), m_size(size) { }
        bool draw(const QPointF&, double) override { return note("draw"); }
        bool draw(const QPoint&, double) override { return note("draw"); }
        bool draw(const QRectF&, double) override { return note("draw"); }
        bool draw(const QRect&, double) override { return note("draw"); }
        bool draw(const QPoint&, const QSize&, double) override { return note("draw"); }
        QSize textureSize() const override { return m_size; }
        QSize size() const override { return m_size; }
        bool update(const QImage& image) override
        {
            picture = image;
            return note("update");
        }
        bool update(const uchar* data, int bytesPerLine, const QSize& size) override
        {
            // As the renderer's texture: row y at data + y x bytesPerLine, which may be negative.
            if (!data || size.isEmpty() || std::abs(qint64(bytesPerLine)) < qint64(size.width()) * 4
                || size.width() > m_size.width() || size.height() > m_size.height())
                return false;
            picture = QImage(size, QImage::Format_RGBA8888);
            for (int y = 0; y < size.height(); ++y)
                std::memcpy(picture.scanLine(y), data + qint64(y) * bytesPerLine, size_t(size.width()) * 4);
            lastData = data;
            lastBytesPerLine = bytesPerLine;
            return note("update");
        }
        const int m_id;
        QImage picture;
        // The rows of the last raw upload as given.
        const uchar* lastData = nullptr;
        int lastBytesPerLine = 0;

    private:
        bool note(const char* what)
        {
            m_renderer->log.push_back(std::string("rgb ") + what + " " + std::to_string(m_id));
            return true;
        }
        RecordingRenderer* m_renderer;
        const QSize m_size;
    };

    std::vector<std::string> log;
    int textures = 0;
    int rgbTextures = 0;
    // Entries that begin with the text.
    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& entry : log)
            n += entry.rfind(prefix, 0) == 0;
        return n;
    }

    bool supportsOwnThread() const override { return true; }
    void initialize() override { }
    void release() override { }
    VideoRendererTextureRGBInterface* createTextureRGB(int cx, int cy) override
    {
        auto* texture = new TextureRGB(this, rgbTextures++, QSize(cx, cy));
        rgbMade.push_back(texture);
        return texture;
    }
    // Every RGB texture made, in order (valid while its owner keeps it).
    std::vector<TextureRGB*> rgbMade;
    VideoRendererTextureYUVInterface* createTextureYUV(int cx, int cy) override
    {
        return new Texture(this, textures++, QSize(cx, cy));
    }
    VideoRendererTextureYUVInterface* createFisheyeTexture(const QSize&, bool, const QPointF&, double, double) override
    {
        return nullptr;
    }
    VideoRendererTextureYUVInterface* createFisheyePTZTexture(const QSize&, bool, const QPointF&, double, double) override
    {
        return nullptr;
    }
    bool isDesktopOpenGL() const override { return true; }
    bool shadersSupported() const override { return true; }
    void clear(const QColor&) override { }
    void drawLine(const QPointF&, const QPointF&, const QColor&, float) override { }
    void drawLine(const QPoint&, const QPoint&, const QColor&, float) override { }
    void fillRect(const QRectF&, const QColor&) override { }
    void fillRect(const QRect&, const QColor&) override { }
    void fillTriangles(const QVector<QPointF>&, const QColor&) override { }
    void drawPolylineScaled(const qint16*, int, const QColor&, const QRect&) override { }
    void drawPolyline(const QVector<QPointF>&, const QColor&, float, bool) override { }
    void drawRect(const QRectF&, const QColor&) override { }
    void drawRect(const QRect&, const QColor&) override { }
    void drawCalibration(const QMatrix4x4&, const QPointF&) override { }
    void setPoints(const QVector<QPointF>&) override { }
    void drawPoints(const QColor&) override { }
    int scale() const override { return 1; }
    QSize size() const override { return QSize(400, 400); }
    void resize(const QSize&, int) override { }
    void present() override { log.push_back("present"); }
    QOpenGLContext* context() const override { return nullptr; }
    QString description() override { return QString(); }
};
