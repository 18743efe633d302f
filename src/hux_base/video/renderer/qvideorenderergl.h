#pragma once

#include "interfaces/videorendererglinterface.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtGui/QOpenGLBuffer>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtGui/QRegion>

#include <functional>
#include <mutex>

class QOffscreenSurface;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;
class QOpenGLTextureBlitter;
class QOpenGLWidget;
class QWidget;

// The OpenGL drawing service of one display. It draws on the display's video thread with a context
// of its own in the application's share group. For an OpenGL widget it draws into one of three
// framebuffer objects; present() publishes the finished one and asks the widget to repaint, and the
// widget's paintGL draws the newest published one with drawPresented(). For any other widget it
// draws into one framebuffer object, and present() reads the picture back into an image that the
// widget paints (presentedImage()): where OpenGL draws in system memory, that spares the picture a
// second scene (Qt's composition of the window through OpenGL). A second context of the share group
// renders the fisheye passes.
class QVideoRendererGl : public QObject, public VideoRendererGlInterface, protected QOpenGLFunctions
{
    Q_OBJECT
    Q_INTERFACES(VideoRendererGlInterface)

public:
    // GUI thread: the widget's context gives the format; no GL call is made here. Without a widget
    // context the renderer publishes images (the default format).
    QVideoRendererGl(QOpenGLContext* widgetContext, QWidget* widget);
    ~QVideoRendererGl() override;

    bool supportsOwnThread() const override;

    void initialize() override;
    void release() override;

    VideoRendererTextureRGBInterface* createTextureRGB(int cx, int cy) override;
    VideoRendererTextureYUVInterface* createTextureYUV(int cx, int cy) override;
    VideoRendererTextureYUVInterface* createFisheyeTexture(const QSize& size, bool inverted, const QPointF& centre,
                                                           double marginX, double marginY) override;
    VideoRendererTextureYUVInterface* createFisheyePTZTexture(const QSize& size, bool inverted,
                                                              const QPointF& centre, double marginX,
                                                              double marginY) override;

    bool isDesktopOpenGL() const override { return !m_openGLES; }
    bool shadersSupported() const override;

    void clear(const QColor& colour) override;
    void drawLine(const QPointF& from, const QPointF& to, const QColor& colour, float width) override;
    void drawLine(const QPoint& from, const QPoint& to, const QColor& colour, float width) override;
    void fillRect(const QRectF& rect, const QColor& colour) override;
    void fillRect(const QRect& rect, const QColor& colour) override;
    void fillTriangles(const QVector<QPointF>& points, const QColor& colour) override;
    void drawPolylineScaled(const qint16* points, int count, const QColor& colour, const QRect& rect) override;
    void drawPolyline(const QVector<QPointF>& points, const QColor& colour, float width, bool closed) override;
    void drawRect(const QRectF& rect, const QColor& colour) override;
    void drawRect(const QRect& rect, const QColor& colour) override;
    void drawCalibration(const QMatrix4x4& mvp, const QPointF& position) override;
    void setPoints(const QVector<QPointF>& points) override;
    void drawPoints(const QColor& colour) override;

    int scale() const override { return 1; }
    QSize size() const override { return m_size; }
    void resize(const QSize& size, int devicePixelRatio) override;
    void present() override;

    QOpenGLContext* context() const override { return m_context; }
    QString description() override;

    // GUI thread, inside the widget's paintGL: copies the last published picture over the widget's
    // viewport in one framebuffer blit; where the context has no blit (or the widget is
    // multisampled), draws it with the caller's blitter (made in the widget's context). False when
    // nothing was published yet (the viewport is then cleared black).
    bool drawPresented(QOpenGLTextureBlitter* blitter);
    // GUI thread, for a widget that is not an OpenGL one: the last published picture, top row first,
    // in device pixels (null before the first); it counts as shown.
    QImage presentedImage();
    bool publishesImages() const { return m_publishesImages; }
    // Whether this machine's OpenGL draws in system memory (Mesa's software rasterizers), asked of
    // a context once (GUI thread). True also when no context can be made.
    static bool drawsInSystemMemory();
    static bool isSoftwareRenderer(const QByteArray& glRenderer);
    // Tests: run on the drawing thread while it deletes its pictures, where a driver may hold it (set
    // while no renderer draws; null for none).
    static void setDeletingPicturesHook(std::function<void()> hook);
    // How many pictures present() published.
    int presentedCount() const;
    // Whether the widget took the newest published picture (or none waits); true without a widget.
    bool isPublishedShown() const;

    // For the textures (video thread).
    bool makeCurrent();
    bool makeCurrentOffscreen();
    void swapBuffersOffscreen();
    QOpenGLContext* offscreenContext() const { return m_offscreenContext; }
    bool isOpenGLES() const { return m_openGLES; }
    void bindRgbProgram();
    void releaseRgbProgram();
    void bindYuvProgram();
    void releaseYuvProgram();
    // opaque: every texel drawn has alpha 255, so at alpha 1 blending would give the texel itself.
    void drawRgbQuad(const float positions[8], const float texCoords[8], GLuint texture, float alpha,
                     bool opaque = false);
    // matrix and range: the picture's (IfFrameMeta::colourMatrix, colourRange).
    void drawYuvQuad(const float positions[8], const float texCoords[8], float alpha, int matrix, int range);
    // The YUV programs' factors for pictures of a matrix and range (IfFrameMeta's values), those
    // libswscale converts with: luma = (Y - black) * lumaScale, Cb and Cr less 128.
    struct YuvColour
    {
        float black = 0, lumaScale = 1;
        float crToRed = 0, cbToGreen = 0, crToGreen = 0, cbToBlue = 0;
    };
    static YuvColour yuvColour(int matrix, int range);
    // Sets them on a program built with the YUV fragment code (the drawing one, or a fisheye one),
    // bound in the current context.
    static void setYuvColour(QOpenGLShaderProgram* program, int matrix, int range);
    // Copies an opaque picture pixel for pixel into the picture being drawn: readFramebuffer wraps
    // its texture, whose rows are stored bottom row first, so the copy is straight; topLeft is in
    // framebuffer pixels from the top. A software rasterizer copies the memory instead of running
    // its fragment code. False, with nothing done, where the context has no blit or copies are off.
    bool copyOpaque(GLuint readFramebuffer, const QSize& size, const QPoint& topLeft);
    // Whether opaque pictures drawn pixel for pixel are copied (on by default; off draws them, so
    // that checks can compare the two).
    void setOpaqueCopies(bool on) { m_opaqueCopies = on; }
    bool canCopyOpaque() const { return m_canBlit && m_opaqueCopies; }
    // How many pictures copyOpaque copied (for checks).
    int opaqueCopyCount() const { return m_opaqueCopyCount; }
    // How many of those went ahead of clears not drawn yet (for checks).
    int copiesAheadOfClears() const { return m_copiesAheadOfClears; }
    // The clears that wait are drawn and the scene goes to the driver (the end of a tick's draw).
    void flush();
    QOpenGLShaderProgram* fisheyeProgram() const { return m_fisheyeProgram; }
    // The pixel (x, y) in clip coordinates of the current size.
    QPointF toClip(const QPointF& p) const;
    // Framebuffer pixels per unit of the coordinates drawn in.
    int devicePixelRatio() const { return m_ratio; }
    // The picture drawn since the last present, top row first (for checks; video thread).
    QImage readBack();

    static int nextPowerOfTwo(int n);

private:
    void buildPrograms();
    void makeFramebuffers();
    void deleteFramebuffers();
    // The scene read back into m_spare, top row first (the image path of present()).
    void readIntoSpare();
    // Draws the opaque clears that wait, leaving out the pixels copied over them since.
    void drawPendingClears();
    // The renderer's only ways to draw, read or hand on the scene: each draws the clears that wait
    // first, so that what follows lies above them. They hide QOpenGLFunctions' own, so no call of the
    // renderer can go around them; a copy (copyOpaque) and a flush for the share group's other
    // context, which neither draw nor hand on the scene, name the base class's.
    void glDrawArrays(GLenum mode, GLint first, GLsizei count);
    void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices);
    void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels);
    void glFinish();
    void glFlush();
    void drawColour(GLenum mode, const float* xy, int count, const QColor& colour, const QMatrix4x4& mvp);
    void drawColourPixels(GLenum mode, const QVector<QPointF>& points, const QColor& colour);
    // The draw without blending when its source is opaque; blending stays on for everything else.
    template <class Draw> void drawMaybeOpaque(bool opaque, Draw draw);
    // The widget's side of the hand-over (GUI thread, the widget's context current).
    static bool blitPresented(QOpenGLContext* current, QOpenGLFramebufferObject* shown);
    static bool hasFences(QOpenGLContext* context);
    void markShownRead(QOpenGLContext* current);
    void waitForShownRead(QOpenGLContext* current);

    QPointer<QOpenGLContext> m_widgetContext;
    QPointer<QWidget> m_widget;
    QSurfaceFormat m_format;
    bool m_openGLES;
    QOpenGLContext* m_context = nullptr;
    QOpenGLContext* m_offscreenContext = nullptr;
    QOffscreenSurface* m_surface = nullptr;

    QOpenGLShaderProgram* m_yuvProgram = nullptr;
    QOpenGLShaderProgram* m_rgbProgram = nullptr;
    QOpenGLShaderProgram* m_colourProgram = nullptr;
    QOpenGLShaderProgram* m_fisheyeProgram = nullptr;
    int m_yuvTex[3] = { -1, -1, -1 };
    int m_yuvAlpha = -1, m_yuvPosition = -1, m_yuvTexCoord = -1;
    int m_rgbTexture = -1, m_rgbAlpha = -1, m_rgbPosition = -1, m_rgbTexCoord = -1;
    int m_colourPosition = -1, m_colourMvp = -1, m_colourColour = -1;

    QOpenGLBuffer m_quad;
    QOpenGLBuffer m_points;
    int m_pointCount = 0;
    bool m_pointsSet = false;
    QOpenGLBuffer m_stripVertices { QOpenGLBuffer::VertexBuffer };
    QOpenGLBuffer m_stripIndices { QOpenGLBuffer::IndexBuffer };
    int m_stripVertexCount = 0, m_stripIndexCount = 0;
    QOpenGLBuffer m_hemiVertices { QOpenGLBuffer::VertexBuffer };
    QOpenGLBuffer m_hemiIndices { QOpenGLBuffer::IndexBuffer };
    int m_hemiVertexCount = 0, m_hemiIndexCount = 0;
    QOpenGLBuffer m_grid;
    int m_gridCount = 0;

    QSize m_size;
    int m_ratio = 1;
    bool m_programsBuilt = false;
    bool m_canBlit = false;
    bool m_opaqueCopies = true;
    int m_opaqueCopyCount = 0;
    int m_copiesAheadOfClears = 0;
    // Opaque clears of whole pixels (a null rectangle: all of them) not drawn yet, in framebuffer
    // pixels from the top, oldest first, and what copyOpaque copied over them since. Where OpenGL
    // draws in system memory a copy is the driver's own memory copy, made at once: into a picture
    // the driver still has work queued for, it first waits for that work's end, a turn of each of
    // its threads on a core. The clears under a tick's pictures so wait until something is drawn
    // that a copy cannot be, and then leave out what the copies covered.
    struct PendingClear
    {
        QRect pixels;
        QColor colour;
    };
    QVector<PendingClear> m_pendingClears;
    QRegion m_copiedOverClears;

    // Three pictures, so that neither thread waits for the other's drawing: the video thread draws
    // into m_back, present() swaps it with m_ready (the newest finished one), and the widget takes
    // m_ready as its m_front when it paints. m_presentLock guards only those indexes; m_readLock is
    // held while the widget reads m_front and while the video thread takes the pictures away (it
    // deletes them after both locks, as a driver may hold it there: the widget never waits on it). Both are
    // std::mutex, which ThreadSanitizer sees (it does not see inside Qt's QMutex).
    QOpenGLFramebufferObject* m_fbo[3] = { nullptr, nullptr, nullptr };
    int m_back = 0;
    mutable std::mutex m_presentLock;
    std::mutex m_readLock;
    int m_ready = 1;
    int m_front = 2;
    bool m_readyIsNew = false;
    bool m_frontShown = false;
    int m_presented = 0;
    // The published picture and the one the next present() reads into; it is written only while no
    // copy of it is held elsewhere (guarded by m_presentLock, the spare by the video thread).
    QImage m_published;
    QImage m_spare;
    bool m_publishesImages = false;
    // The end of the widget's last read of m_front (guarded by m_readLock).
    GLsync m_shownRead = nullptr;
};

// Makes an OpenGL renderer for a widget: presenting through the widget's OpenGL context when it is
// an OpenGL widget (null while that context does not exist) or when it has a direct OpenGL child
// named "videoSurface" (the child then shows the pictures), publishing images to any other.
class QVideoRendererGlFactory : public VideoRendererFactoryInterface
{
public:
    QString name() const override { return QStringLiteral("OpenGL"); }
    VideoRendererInterface* createRenderer(QWidget* widget) override;
};
