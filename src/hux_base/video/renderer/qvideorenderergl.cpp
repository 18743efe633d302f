#include "video/renderer/qvideorenderergl.h"

#include "interfaces/ifframe.h"
#include "qassert.h"
#include "video/renderer/qvideofisheyeptztextureyuv.h"
#include "video/renderer/qvideofisheyetextureyuv.h"
#include "video/renderer/qvideorenderergltexturergb.h"
#include "video/renderer/qvideorenderergltextureyuv.h"

#include <QtCore/QMetaObject>
#include <QtGui/QImage>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLExtraFunctions>
#include <QtGui/QOpenGLFramebufferObject>
#include <QtGui/QOpenGLShaderProgram>
#include <QtGui/QOpenGLTextureBlitter>
#include <QtWidgets/QOpenGLWidget>

#include <atomic>
#include <utility>

#ifndef GL_PROGRAM_POINT_SIZE
#define GL_PROGRAM_POINT_SIZE 0x8642
#endif

namespace {

// See setDeletingPicturesHook.
std::function<void()> g_deletingPicturesHook;

// Precision qualifiers are Qt's: empty macros on desktop OpenGL, real ones on OpenGL ES.
const char* const kYuvVertex =
    "attribute highp vec4 a_position;\n"
    "attribute highp vec4 a_texCoord;\n"
    "varying highp vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_Position = a_position;\n"
    "    v_texCoord = a_texCoord.xy;\n"
    "}\n";

// The picture's matrix and range, as the processor's converter takes them (yuvColour()): u_luma is
// the luma's black and its scale, u_chroma the factors of Cr in red, Cb and Cr in green and Cb in
// blue. Chroma is centred on 128.
const char* const kYuvFragment =
    "#ifdef GL_ES\n"
    "precision highp float;\n"
    "#endif\n"
    "varying highp vec2 v_texCoord;\n"
    "uniform sampler2D tex0;\n"
    "uniform sampler2D tex1;\n"
    "uniform sampler2D tex2;\n"
    "uniform lowp float alpha;\n"
    "uniform highp vec2 u_luma;\n"
    "uniform highp vec4 u_chroma;\n"
    "void main() {\n"
    "    highp float y = (texture2D(tex0, v_texCoord).r - u_luma.x) * u_luma.y;\n"
    "    highp float u = texture2D(tex1, v_texCoord).r - 0.5019608;\n"
    "    highp float v = texture2D(tex2, v_texCoord).r - 0.5019608;\n"
    "    gl_FragColor = vec4(clamp(y + u_chroma.x * v, 0.0, 1.0),\n"
    "                        clamp(y - u_chroma.y * u - u_chroma.z * v, 0.0, 1.0),\n"
    "                        clamp(y + u_chroma.w * u, 0.0, 1.0), alpha);\n"
    "}\n";

const char* const kColourVertex =
    "attribute highp vec4 a_position;\n"
    "uniform highp mat4 u_mvpMatrix;\n"
    "void main() {\n"
    "    gl_Position = u_mvpMatrix * a_position;\n"
    "    gl_PointSize = 2.0;\n"
    "}\n";

const char* const kColourFragment =
    "#ifdef GL_ES\n"
    "precision mediump float;\n"
    "#endif\n"
    "uniform lowp vec4 u_color;\n"
    "void main() {\n"
    "    gl_FragColor = u_color;\n"
    "}\n";

const char* const kRgbVertex =
    "attribute highp vec4 a_position;\n"
    "attribute highp vec2 a_texCoord;\n"
    "varying highp vec2 v_texCoord;\n"
    "void main() {\n"
    "    gl_Position = a_position;\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

const char* const kRgbFragment =
    "#ifdef GL_ES\n"
    "precision mediump float;\n"
    "#endif\n"
    "varying highp vec2 v_texCoord;\n"
    "uniform sampler2D texture;\n"
    "uniform lowp float alpha;\n"
    "void main() {\n"
    "    lowp vec4 c = texture2D(texture, v_texCoord);\n"
    "    gl_FragColor = vec4(c.rgb, c.a * alpha);\n"
    "}\n";

const char* const kFisheyeVertex =
    "attribute highp vec4 a_vertex;\n"
    "attribute highp vec2 a_texCoord;\n"
    "uniform highp mat4 u_mvpMatrix;\n"
    "uniform lowp float u_yAxisCorrection;\n"
    "uniform highp vec2 u_textureTopLeft;\n"
    "uniform highp vec2 u_textureSize;\n"
    "varying highp vec2 v_texCoord;\n"
    "void main() {\n"
    "    highp vec4 p = u_mvpMatrix * a_vertex;\n"
    "    p.y = p.y * u_yAxisCorrection;\n"
    "    gl_Position = p;\n"
    "    highp vec2 t = a_texCoord;\n"
    "    if (u_yAxisCorrection > 0.0)\n"
    "        t = vec2(a_texCoord.x, 1.0 - a_texCoord.y);\n"
    "    v_texCoord = t * u_textureSize + u_textureTopLeft;\n"
    "}\n";

// The red and blue weights of luma in a matrix (IfFrameMeta::colourMatrix); an unnamed one is
// BT.601's.
QPointF lumaWeights(int matrix)
{
    switch (matrix) {
    case IfFrameMeta::MatrixBt709:
        return { 0.2126, 0.0722 };
    case IfFrameMeta::MatrixFcc:
        return { 0.30, 0.11 };
    case IfFrameMeta::MatrixSmpte240:
        return { 0.212, 0.087 };
    case IfFrameMeta::MatrixBt2020:
        return { 0.2627, 0.0593 };
    default:
        return { 0.299, 0.114 };
    }
}

QOpenGLShaderProgram* buildProgram(const char* vertex, const char* fragment)
{
    auto* program = new QOpenGLShaderProgram;
    bool ok = program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex);
    ok = program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) && ok;
    ok = ok && program->link();
    if (!ok)
        qWarning("video renderer: shader program not built: %s", qPrintable(program->log()));
    return program;
}

// One box of the calibration figure: eight corners, top face first.
struct Box
{
    float c[8][3];
};

QVector<Box> calibrationFigure()
{
    auto box = [](float tx0, float tx1, float ty0, float ty1, float tzl, float tzr, float bx0, float bx1,
                  float by0, float by1, float bz) {
        Box b {};
        const float top[4][3] = { { tx0, ty0, tzl }, { tx1, ty0, tzr }, { tx0, ty1, tzl }, { tx1, ty1, tzr } };
        const float bottom[4][3] = { { bx0, by0, bz }, { bx1, by0, bz }, { bx0, by1, bz }, { bx1, by1, bz } };
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k) {
                b.c[i][k] = top[i][k];
                b.c[i + 4][k] = bottom[i][k];
            }
        return b;
    };
    return {
        box(-0.1f, 0.1f, -0.12f, 0.12f, 1.8f, 1.8f, -0.1f, 0.1f, -0.12f, 0.12f, 1.52f),
        box(-0.22f, 0.22f, -0.12f, 0.12f, 1.52f, 1.52f, -0.18f, 0.18f, -0.12f, 0.12f, 0.8f),
        box(-0.3f, -0.2f, -0.12f, 0.12f, 1.5f, 1.52f, -0.34f, -0.24f, -0.1f, 0.1f, 0.75f),
        box(0.2f, 0.3f, -0.12f, 0.12f, 1.52f, 1.5f, 0.24f, 0.34f, -0.1f, 0.1f, 0.75f),
        box(-0.18f, -0.02f, -0.12f, 0.12f, 0.8f, 0.8f, -0.22f, -0.06f, -0.12f, 0.12f, 0.0f),
        box(0.02f, 0.18f, -0.12f, 0.12f, 0.8f, 0.8f, 0.06f, 0.22f, -0.12f, 0.12f, 0.0f),
    };
}

} // namespace

QVideoRendererGl::QVideoRendererGl(QOpenGLContext* widgetContext, QWidget* widget)
    : m_widgetContext(widgetContext)
    , m_widget(widget)
    , m_openGLES(widgetContext ? widgetContext->isOpenGLES()
                               : QSurfaceFormat::defaultFormat().renderableType() == QSurfaceFormat::OpenGLES
                                   || QOpenGLContext::openGLModuleType() == QOpenGLContext::LibGLES)
    , m_publishesImages(!widgetContext)
{
    Q_ASSERTL(!m_widgetContext || m_widgetContext->isValid());
    Q_ASSERTL(m_widget);
    m_format = widgetContext ? widgetContext->format() : QSurfaceFormat::defaultFormat();
    m_surface = new QOffscreenSurface;
    m_surface->setFormat(m_format);
    m_surface->create();
}

QVideoRendererGl::~QVideoRendererGl()
{
    // release() has normally run on the video thread; this only frees what it could not.
    delete m_yuvProgram;
    delete m_rgbProgram;
    delete m_colourProgram;
    delete m_fisheyeProgram;
    delete m_offscreenContext;
    delete m_context;
    delete m_surface;
}

bool QVideoRendererGl::supportsOwnThread() const
{
    return !m_openGLES;
}

int QVideoRendererGl::nextPowerOfTwo(int n)
{
    int p = 1;
    for (int i = 0; i < 31 && p < n; ++i)
        p = p < (1 << 30) ? p * 2 : p;
    return p;
}

QPointF QVideoRendererGl::toClip(const QPointF& p) const
{
    const double w = m_size.width() > 0 ? m_size.width() : 1;
    const double h = m_size.height() > 0 ? m_size.height() : 1;
    return QPointF(p.x() * 2 / w - 1, -(p.y() * 2 / h - 1));
}

bool QVideoRendererGl::makeCurrent()
{
    if (!m_context)
        return false;
    if (!m_context->makeCurrent(m_surface))
        return false;
    if (m_fbo[m_back])
        m_fbo[m_back]->bind();
    return true;
}

bool QVideoRendererGl::makeCurrentOffscreen()
{
    if (!m_offscreenContext)
        return false;
    // What the drawing context uploaded must reach the share group before the other context reads it.
    // Nothing is handed on from the scene: the clears keep waiting.
    if (m_context && QOpenGLContext::currentContext() == m_context)
        QOpenGLFunctions::glFlush();
    return m_offscreenContext->makeCurrent(m_surface);
}

void QVideoRendererGl::swapBuffersOffscreen()
{
    if (!m_offscreenContext || QOpenGLContext::currentContext() != m_offscreenContext)
        return;
    m_offscreenContext->functions()->glFlush();
    m_offscreenContext->swapBuffers(m_surface);
}

void QVideoRendererGl::initialize()
{
    QOpenGLContext* share = QOpenGLContext::globalShareContext();
    if (!share)
        share = m_widgetContext;
    m_context = new QOpenGLContext;
    m_context->setFormat(m_format);
    m_context->setShareContext(share);
    if (!m_context->create())
        qWarning("video renderer: the drawing context was not created");
    m_offscreenContext = new QOpenGLContext;
    m_offscreenContext->setFormat(m_format);
    m_offscreenContext->setShareContext(m_context);
    if (!m_offscreenContext->create())
        qWarning("video renderer: the offscreen context was not created");

    if (!m_context->makeCurrent(m_surface))
        return;
    initializeOpenGLFunctions();
    m_canBlit = QOpenGLFramebufferObject::hasOpenGLFramebufferBlit();
    makeFramebuffers();
    makeCurrent();
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    if (!m_openGLES)
        glEnable(GL_PROGRAM_POINT_SIZE);
    // What is drawn over the scene leaves its alpha opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);

    if (shadersSupported() && !m_programsBuilt) {
        buildPrograms();
        m_quad.create();
        m_quad.bind();
        m_quad.setUsagePattern(QOpenGLBuffer::DynamicDraw);
        m_quad.allocate(64);
        m_quad.release();

        QVector<float> grid;
        for (int k = -50; k <= 50; ++k) {
            const float x = float(2 * k);
            grid << x << -100.f << x << 100.f << -100.f << x << 100.f << x;
        }
        m_gridCount = grid.size() / 2;
        m_grid.create();
        m_grid.bind();
        m_grid.setUsagePattern(QOpenGLBuffer::StaticDraw);
        m_grid.allocate(grid.constData(), int(grid.size() * sizeof(float)));
        m_grid.release();

        if (makeCurrentOffscreen()) {
            auto upload = [](QOpenGLBuffer& buffer, const void* data, int bytes) {
                buffer.create();
                buffer.bind();
                buffer.setUsagePattern(QOpenGLBuffer::StaticDraw);
                buffer.allocate(data, bytes);
                buffer.release();
            };
            const QVector<float> sv = QVideoFisheyeMesh::panoramaVertices();
            const QVector<quint32> si = QVideoFisheyeMesh::panoramaIndices();
            upload(m_stripVertices, sv.constData(), int(sv.size() * sizeof(float)));
            upload(m_stripIndices, si.constData(), int(si.size() * sizeof(quint32)));
            m_stripVertexCount = sv.size() / 5;
            m_stripIndexCount = si.size();
            const QVector<float> hv = QVideoFisheyeMesh::hemisphereVertices();
            const QVector<quint32> hi = QVideoFisheyeMesh::hemisphereIndices();
            upload(m_hemiVertices, hv.constData(), int(hv.size() * sizeof(float)));
            upload(m_hemiIndices, hi.constData(), int(hi.size() * sizeof(quint32)));
            m_hemiVertexCount = hv.size() / 5;
            m_hemiIndexCount = hi.size();
            m_offscreenContext->functions()->glFlush();
        }
        makeCurrent();
        m_programsBuilt = true;
    }
    Q_ASSERTL(hasOpenGLFeature(QOpenGLFunctions::NPOTTextures));
    Q_ASSERTL(shadersSupported());
}

QVideoRendererGl::YuvColour QVideoRendererGl::yuvColour(int matrix, int range)
{
    const QPointF weights = lumaWeights(matrix);
    const double kr = weights.x(), kb = weights.y(), kg = 1 - kr - kb;
    const bool full = range == IfFrameMeta::RangeFull;
    // Limited range: luma 16 to 235, chroma 16 to 240 about 128.
    const double chroma = full ? 1.0 : 255.0 / 224.0;
    YuvColour c;
    c.black = full ? 0.f : float(16.0 / 255.0);
    c.lumaScale = full ? 1.f : float(255.0 / 219.0);
    c.crToRed = float(2 * (1 - kr) * chroma);
    c.cbToGreen = float(2 * kb * (1 - kb) / kg * chroma);
    c.crToGreen = float(2 * kr * (1 - kr) / kg * chroma);
    c.cbToBlue = float(2 * (1 - kb) * chroma);
    return c;
}

void QVideoRendererGl::setYuvColour(QOpenGLShaderProgram* program, int matrix, int range)
{
    if (!program)
        return;
    const YuvColour c = yuvColour(matrix, range);
    program->setUniformValue("u_luma", c.black, c.lumaScale);
    program->setUniformValue("u_chroma", c.crToRed, c.cbToGreen, c.crToGreen, c.cbToBlue);
}

void QVideoRendererGl::buildPrograms()
{
    m_yuvProgram = buildProgram(kYuvVertex, kYuvFragment);
    m_yuvTex[0] = m_yuvProgram->uniformLocation("tex0");
    m_yuvTex[1] = m_yuvProgram->uniformLocation("tex1");
    m_yuvTex[2] = m_yuvProgram->uniformLocation("tex2");
    m_yuvAlpha = m_yuvProgram->uniformLocation("alpha");
    m_yuvPosition = m_yuvProgram->attributeLocation("a_position");
    m_yuvTexCoord = m_yuvProgram->attributeLocation("a_texCoord");

    m_rgbProgram = buildProgram(kRgbVertex, kRgbFragment);
    m_rgbTexture = m_rgbProgram->uniformLocation("texture");
    m_rgbAlpha = m_rgbProgram->uniformLocation("alpha");
    m_rgbPosition = m_rgbProgram->attributeLocation("a_position");
    m_rgbTexCoord = m_rgbProgram->attributeLocation("a_texCoord");

    m_colourProgram = buildProgram(kColourVertex, kColourFragment);
    m_colourPosition = m_colourProgram->attributeLocation("a_position");
    m_colourMvp = m_colourProgram->uniformLocation("u_mvpMatrix");
    m_colourColour = m_colourProgram->uniformLocation("u_color");

    m_fisheyeProgram = buildProgram(kFisheyeVertex, kYuvFragment);
}

void QVideoRendererGl::makeFramebuffers()
{
    deleteFramebuffers();
    const QSize pixels(qMax(1, m_size.width() * m_ratio), qMax(1, m_size.height() * m_ratio));
    // Read back after each picture, one is enough, and it keeps what was drawn.
    const int count = m_publishesImages ? 1 : 3;
    for (int i = 0; i < count; ++i) {
        auto*& fbo = m_fbo[i];
        fbo = new QOpenGLFramebufferObject(pixels);
        // The widget shows the picture pixel for pixel: nearest sampling gives the same pixels, and a
        // software rasterizer does a quarter of the reads of a linear one.
        glBindTexture(GL_TEXTURE_2D, fbo->texture());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        fbo->bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    {
        std::lock_guard<std::mutex> lock(m_presentLock);
        m_back = 0;
        m_ready = 1;
        m_front = 2;
        m_readyIsNew = false;
        m_frontShown = false;
    }
    glViewport(0, 0, pixels.width(), pixels.height());
}

void QVideoRendererGl::setDeletingPicturesHook(std::function<void()> hook)
{
    g_deletingPicturesHook = std::move(hook);
}

void QVideoRendererGl::deleteFramebuffers()
{
    QOpenGLFramebufferObject* gone[3] = { nullptr, nullptr, nullptr };
    GLsync shownRead = nullptr;
    {
        // Taken away once the widget no longer reads one of them; the widget then shows none.
        std::lock_guard<std::mutex> reading(m_readLock);
        std::lock_guard<std::mutex> lock(m_presentLock);
        for (int i = 0; i < 3; ++i)
            gone[i] = std::exchange(m_fbo[i], nullptr);
        // What waited to be drawn into them goes with them.
        m_pendingClears.clear();
        m_copiedOverClears = QRegion();
        shownRead = std::exchange(m_shownRead, nullptr);
        m_readyIsNew = false;
        m_frontShown = false;
    }
    // Deleted outside both locks: the driver may hold this thread in there (a frozen X server), and
    // the widget's paint takes them.
    if (g_deletingPicturesHook)
        g_deletingPicturesHook();
    for (QOpenGLFramebufferObject* fbo : gone)
        delete fbo;
    // Fences are shared in the group, so the drawing context may delete the widget's one.
    if (shownRead && QOpenGLContext::currentContext())
        QOpenGLContext::currentContext()->extraFunctions()->glDeleteSync(shownRead);
}

void QVideoRendererGl::release()
{
    if (makeCurrentOffscreen()) {
        m_stripVertices.destroy();
        m_stripIndices.destroy();
        m_hemiVertices.destroy();
        m_hemiIndices.destroy();
        m_grid.destroy();
        m_offscreenContext->doneCurrent();
    }
    delete m_offscreenContext;
    m_offscreenContext = nullptr;
    if (m_context && m_context->makeCurrent(m_surface)) {
        m_quad.destroy();
        if (m_points.isCreated())
            m_points.destroy();
        delete m_yuvProgram;
        delete m_rgbProgram;
        delete m_colourProgram;
        delete m_fisheyeProgram;
        m_yuvProgram = m_rgbProgram = m_colourProgram = m_fisheyeProgram = nullptr;
        deleteFramebuffers();
        m_context->doneCurrent();
    }
    m_programsBuilt = false;
    delete m_context;
    m_context = nullptr;
}

bool QVideoRendererGl::shadersSupported() const
{
    return QOpenGLShader::hasOpenGLShaders(QOpenGLShader::Vertex, m_context)
        && QOpenGLShader::hasOpenGLShaders(QOpenGLShader::Fragment, m_context)
        && const_cast<QVideoRendererGl*>(this)->hasOpenGLFeature(QOpenGLFunctions::Multitexture);
}

VideoRendererTextureRGBInterface* QVideoRendererGl::createTextureRGB(int cx, int cy)
{
    Q_ASSERTL(cx > 0 && cy > 0);
    if (cx <= 0 || cy <= 0 || !makeCurrent())
        return nullptr;
    return new QVideoRendererGlTextureRGB(this, QSize(cx, cy));
}

VideoRendererTextureYUVInterface* QVideoRendererGl::createTextureYUV(int cx, int cy)
{
    Q_ASSERTL(cx > 0 && cy > 0);
    if (cx <= 0 || cy <= 0 || !makeCurrent())
        return nullptr;
    return new QVideoRendererGlTextureYUV(this, QSize(cx, cy));
}

VideoRendererTextureYUVInterface* QVideoRendererGl::createFisheyeTexture(const QSize& size, bool inverted,
                                                                         const QPointF& centre, double marginX,
                                                                         double marginY)
{
    Q_ASSERTL(!size.isNull() && size.isValid());
    if (size.isEmpty() || !makeCurrent())
        return nullptr;
    auto* texture = new QVideoFisheyeTextureYUV(this, m_fisheyeProgram, size, inverted);
    texture->setCircle(centre, marginX, marginY);
    texture->setMesh(&m_stripVertices, &m_stripIndices, m_stripVertexCount, m_stripIndexCount);
    makeCurrent();
    return texture;
}

VideoRendererTextureYUVInterface* QVideoRendererGl::createFisheyePTZTexture(const QSize& size, bool inverted,
                                                                            const QPointF& centre,
                                                                            double marginX, double marginY)
{
    Q_ASSERTL(!size.isNull() && size.isValid());
    if (size.isEmpty() || !makeCurrent())
        return nullptr;
    auto* texture = new QVideoFisheyePTZTextureYUV(this, m_fisheyeProgram, size, inverted);
    texture->setCircle(centre, marginX, marginY);
    texture->setMesh(&m_hemiVertices, &m_hemiIndices, m_hemiVertexCount, m_hemiIndexCount);
    makeCurrent();
    return texture;
}

void QVideoRendererGl::clear(const QColor& colour)
{
    if (!m_fbo[m_back] || !makeCurrent())
        return;
    // Opaque, and blending keeps it so (initialize()): the widget copies the scene as it is. It
    // covers everything before it, copies included.
    m_pendingClears = { PendingClear { QRect(), colour } };
    m_copiedOverClears = QRegion();
}

void QVideoRendererGl::drawPendingClears()
{
    if (m_pendingClears.isEmpty() || !m_fbo[m_back])
        return;
    const QVector<PendingClear> clears = std::move(m_pendingClears);
    m_pendingClears.clear();
    const QRegion copied = std::move(m_copiedOverClears);
    m_copiedOverClears = QRegion();
    const QRect whole(QPoint(0, 0), m_fbo[m_back]->size());
    const int height = whole.height();
    for (const PendingClear& c : clears) {
        glClearColor(float(c.colour.redF()), float(c.colour.greenF()), float(c.colour.blueF()), 1.f);
        if (c.pixels.isNull() && copied.isEmpty()) {
            glClear(GL_COLOR_BUFFER_BIT);
            continue;
        }
        glEnable(GL_SCISSOR_TEST);
        for (const QRect& r : QRegion(c.pixels.isNull() ? whole : c.pixels & whole) - copied) {
            glScissor(r.x(), height - r.y() - r.height(), r.width(), r.height());
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
    }
}

void QVideoRendererGl::flush()
{
    // Called at the end of a tick's draw, with the context current; otherwise the present draws them.
    if (!m_context || QOpenGLContext::currentContext() != m_context)
        return;
    if (!m_pendingClears.isEmpty() && m_fbo[m_back])
        m_fbo[m_back]->bind();
    glFlush();
}

void QVideoRendererGl::glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    drawPendingClears();
    QOpenGLFunctions::glDrawArrays(mode, first, count);
}

void QVideoRendererGl::glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices)
{
    drawPendingClears();
    QOpenGLFunctions::glDrawElements(mode, count, type, indices);
}

void QVideoRendererGl::glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                    GLvoid* pixels)
{
    drawPendingClears();
    QOpenGLFunctions::glReadPixels(x, y, width, height, format, type, pixels);
}

void QVideoRendererGl::glFinish()
{
    drawPendingClears();
    QOpenGLFunctions::glFinish();
}

void QVideoRendererGl::glFlush()
{
    drawPendingClears();
    QOpenGLFunctions::glFlush();
}

void QVideoRendererGl::drawColour(GLenum mode, const float* xy, int count, const QColor& colour,
                                  const QMatrix4x4& mvp)
{
    if (!m_colourProgram || count <= 0)
        return;
    m_colourProgram->bind();
    m_colourProgram->setUniformValue(m_colourColour, colour);
    m_colourProgram->setUniformValue(m_colourMvp, mvp);
    m_colourProgram->enableAttributeArray(m_colourPosition);
    m_colourProgram->setAttributeArray(m_colourPosition, GL_FLOAT, xy, 2);
    drawMaybeOpaque(colour.alpha() == 255, [&] { glDrawArrays(mode, 0, count); });
    m_colourProgram->disableAttributeArray(m_colourPosition);
    m_colourProgram->release();
}

template <class Draw> void QVideoRendererGl::drawMaybeOpaque(bool opaque, Draw draw)
{
    // Blending an opaque source gives the source itself; without it a software rasterizer does not
    // read the target back, which is most of the cost of a tile's picture and its black under it.
    if (opaque)
        glDisable(GL_BLEND);
    draw();
    if (opaque)
        glEnable(GL_BLEND);
}

void QVideoRendererGl::drawColourPixels(GLenum mode, const QVector<QPointF>& points, const QColor& colour)
{
    if (points.isEmpty() || !makeCurrent())
        return;
    QVector<float> xy;
    xy.reserve(points.size() * 2);
    for (const QPointF& p : points) {
        const QPointF c = toClip(p);
        xy << float(c.x()) << float(c.y());
    }
    drawColour(mode, xy.constData(), points.size(), colour, QMatrix4x4());
}

void QVideoRendererGl::drawLine(const QPointF& from, const QPointF& to, const QColor& colour, float width)
{
    if (!makeCurrent())
        return;
    glLineWidth(width);
    drawColourPixels(GL_LINES, { from, QPointF(to.x() + 1, to.y() + 1) }, colour);
    glLineWidth(1.f);
}

void QVideoRendererGl::drawLine(const QPoint& from, const QPoint& to, const QColor& colour, float width)
{
    drawLine(QPointF(from), QPointF(to), colour, width);
}

void QVideoRendererGl::fillRect(const QRectF& rect, const QColor& colour)
{
    drawColourPixels(GL_TRIANGLE_STRIP, { rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight() },
                     colour);
}

void QVideoRendererGl::fillRect(const QRect& rect, const QColor& colour)
{
    // An opaque fill of whole pixels is a clear of them: the same pixels, and a software rasterizer
    // fills memory instead of running fragment code over the rectangle.
    // It waits with the clears before it (clear()); a copy made since lies above those, not above it.
    if (colour.alpha() == 255 && !rect.isEmpty() && m_fbo[m_back] && makeCurrent()) {
        if (!m_copiedOverClears.isEmpty())
            drawPendingClears();
        m_pendingClears.push_back(PendingClear {
            QRect(rect.x() * m_ratio, rect.y() * m_ratio, rect.width() * m_ratio, rect.height() * m_ratio),
            colour });
        return;
    }
    fillRect(QRectF(rect), colour);
}

void QVideoRendererGl::fillTriangles(const QVector<QPointF>& points, const QColor& colour)
{
    // One draw call for all of them: a call per triangle cost a software driver far more than the
    // pixels (a zone of 39 vertices is 37 triangles). Points after the last whole triangle are ignored.
    const int whole = points.size() / 3 * 3;
    if (whole == 0)
        return;
    drawColourPixels(GL_TRIANGLES, whole == points.size() ? points : points.mid(0, whole), colour);
}

void QVideoRendererGl::drawPolylineScaled(const qint16* points, int count, const QColor& colour, const QRect& rect)
{
    if (!points || count <= 0)
        return;
    QVector<QPointF> pixels;
    pixels.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int px = points[2 * i];
        const int py = points[2 * i + 1];
        if (rect.isEmpty())
            pixels << QPointF(px, py);
        else
            pixels << QPointF(rect.width() * px / 10000 + rect.x(), rect.height() * py / 10000 + rect.y());
    }
    if (!makeCurrent())
        return;
    glLineWidth(1.f);
    drawColourPixels(GL_LINE_STRIP, pixels, colour);
}

void QVideoRendererGl::drawPolyline(const QVector<QPointF>& points, const QColor& colour, float width, bool closed)
{
    if (!makeCurrent())
        return;
    glLineWidth(width);
    drawColourPixels(closed ? GL_LINE_LOOP : GL_LINE_STRIP, points, colour);
    glLineWidth(1.f);
}

void QVideoRendererGl::drawRect(const QRectF& rect, const QColor& colour)
{
    drawColourPixels(GL_LINE_LOOP, { rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft() },
                     colour);
}

void QVideoRendererGl::drawRect(const QRect& rect, const QColor& colour)
{
    drawRect(QRectF(rect), colour);
}

void QVideoRendererGl::drawCalibration(const QMatrix4x4& mvp, const QPointF& position)
{
    if (!m_colourProgram || !makeCurrent())
        return;
    m_colourProgram->bind();
    m_colourProgram->setUniformValue(m_colourColour, QColor(0, 255, 0, 128));
    m_colourProgram->setUniformValue(m_colourMvp, mvp);
    m_colourProgram->enableAttributeArray(m_colourPosition);
    m_grid.bind();
    m_colourProgram->setAttributeBuffer(m_colourPosition, GL_FLOAT, 0, 2);
    glDrawArrays(GL_LINES, 0, m_gridCount);
    m_grid.release();

    QMatrix4x4 figure = mvp;
    figure.translate(float(position.x()), float(position.y()), 0.f);
    m_colourProgram->setUniformValue(m_colourMvp, figure);
    m_colourProgram->setUniformValue(m_colourColour, QColor(255, 0, 0, 200));
    static const GLushort order[14] = { 0, 1, 2, 3, 7, 1, 5, 4, 7, 6, 2, 4, 0, 1 };
    for (const Box& box : calibrationFigure()) {
        m_colourProgram->setAttributeArray(m_colourPosition, GL_FLOAT, &box.c[0][0], 3);
        glDrawElements(GL_TRIANGLE_STRIP, 14, GL_UNSIGNED_SHORT, order);
    }
    m_colourProgram->disableAttributeArray(m_colourPosition);
    m_colourProgram->release();
}

void QVideoRendererGl::setPoints(const QVector<QPointF>& points)
{
    if (!makeCurrent())
        return;
    QVector<float> xy;
    xy.reserve(points.size() * 2);
    for (const QPointF& p : points) {
        const QPointF c = toClip(p);
        xy << float(c.x()) << float(c.y());
    }
    if (!m_points.isCreated() || m_pointCount != points.size()) {
        if (m_points.isCreated())
            m_points.destroy();
        m_points.create();
        m_points.bind();
        m_points.setUsagePattern(QOpenGLBuffer::StaticDraw);
        m_points.allocate(xy.constData(), int(xy.size() * sizeof(float)));
    } else {
        m_points.bind();
        m_points.write(0, xy.constData(), int(xy.size() * sizeof(float)));
    }
    m_points.release();
    m_pointCount = points.size();
    m_pointsSet = true;
}

void QVideoRendererGl::drawPoints(const QColor& colour)
{
    if (!m_pointsSet || m_pointCount <= 0 || !m_colourProgram || !makeCurrent())
        return;
    m_colourProgram->bind();
    m_colourProgram->setUniformValue(m_colourColour, colour);
    m_colourProgram->setUniformValue(m_colourMvp, QMatrix4x4());
    m_colourProgram->enableAttributeArray(m_colourPosition);
    m_points.bind();
    m_colourProgram->setAttributeBuffer(m_colourPosition, GL_FLOAT, 0, 2);
    glDrawArrays(GL_POINTS, 0, m_pointCount);
    m_points.release();
    m_colourProgram->disableAttributeArray(m_colourPosition);
    m_colourProgram->release();
}

void QVideoRendererGl::resize(const QSize& size, int devicePixelRatio)
{
    const int ratio = qMax(1, devicePixelRatio);
    const bool changed = size != m_size || ratio != m_ratio;
    m_size = size;
    m_ratio = ratio;
    if (!m_context || !m_context->makeCurrent(m_surface))
        return;
    if (changed || !m_fbo[0])
        makeFramebuffers();
    makeCurrent();
    glViewport(0, 0, ratio * size.width(), ratio * size.height());
}

void QVideoRendererGl::present()
{
    if (!m_fbo[m_back] || !makeCurrent())
        return;
    if (m_publishesImages)
        readIntoSpare();
    else
        glFinish();
    {
        // Never waits for the widget: it reads m_front (or its copy of the published image),
        // which is neither of these two.
        std::lock_guard<std::mutex> lock(m_presentLock);
        if (m_publishesImages)
            std::swap(m_published, m_spare);
        else
            std::swap(m_back, m_ready);
        m_readyIsNew = true;
        ++m_presented;
    }
    // The next scene is drawn into the new back picture.
    if (!m_publishesImages)
        makeCurrent();
    if (m_widget)
        QMetaObject::invokeMethod(m_widget, "update", Qt::QueuedConnection);
}

void QVideoRendererGl::readIntoSpare()
{
    const QSize pixels = m_fbo[m_back]->size();
    // The widget may still hold the last spare it painted: then a new one, never a copy it sees.
    // Format_RGB32 is BGRA in memory, which the window takes as it is; OpenGL ES reads BGRA only
    // with an extension, so it reads RGBA, which the widget's paint converts. The scene's alpha is
    // opaque (see clear()).
    const QImage::Format format = m_openGLES ? QImage::Format_RGBX8888 : QImage::Format_RGB32;
    if (m_spare.size() != pixels || m_spare.format() != format || !m_spare.isDetached())
        m_spare = QImage(pixels, format);
    // The widget's last reads of a spare it let go come before these writes.
    std::atomic_thread_fence(std::memory_order_acquire);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, pixels.width(), pixels.height(), m_openGLES ? GL_RGBA : GL_BGRA, GL_UNSIGNED_BYTE,
                 m_spare.bits());
    // Framebuffer rows run bottom-up; flipped in place.
    m_spare = std::move(m_spare).mirrored();
    m_spare.setDevicePixelRatio(m_ratio);
}

QImage QVideoRendererGl::presentedImage()
{
    std::lock_guard<std::mutex> lock(m_presentLock);
    m_readyIsNew = false;
    return m_published;
}

bool QVideoRendererGl::isSoftwareRenderer(const QByteArray& glRenderer)
{
    const QByteArray name = glRenderer.toLower();
    for (const char* software : { "llvmpipe", "softpipe", "software rasterizer", "swrast" })
        if (name.contains(software))
            return true;
    return false;
}

bool QVideoRendererGl::drawsInSystemMemory()
{
    static const bool software = [] {
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext context;
        if (!context.create() || !context.makeCurrent(&surface))
            return true;
        const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
        const bool result = !name || isSoftwareRenderer(QByteArray(name));
        context.doneCurrent();
        return result;
    }();
    return software;
}

bool QVideoRendererGl::isPublishedShown() const
{
    std::lock_guard<std::mutex> lock(m_presentLock);
    return !m_readyIsNew || !m_widget;
}

int QVideoRendererGl::presentedCount() const
{
    std::lock_guard<std::mutex> lock(m_presentLock);
    return m_presented;
}

bool QVideoRendererGl::drawPresented(QOpenGLTextureBlitter* blitter)
{
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current)
        return false;
    QOpenGLFunctions* f = current->functions();
    std::lock_guard<std::mutex> reading(m_readLock);
    bool takeNew = false;
    {
        std::lock_guard<std::mutex> lock(m_presentLock);
        takeNew = m_readyIsNew;
    }
    // The picture shown so far goes back to the video thread, which draws into it next: this
    // context's last read of it must be complete. Only the video thread sets the flag, so it still
    // holds below.
    if (takeNew)
        waitForShownRead(current);
    QOpenGLFramebufferObject* shown = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_presentLock);
        if (takeNew) {
            std::swap(m_front, m_ready);
            m_readyIsNew = false;
            m_frontShown = true;
        }
        if (m_frontShown)
            shown = m_fbo[m_front];
    }
    if (!shown) {
        f->glClearColor(0, 0, 0, 1);
        f->glClear(GL_COLOR_BUFFER_BIT);
        return false;
    }
    // The scene is opaque (see clear()), so a copy shows it as it is, with nothing under it.
    if (!blitPresented(current, shown)) {
        if (!blitter)
            return false;
        f->glDisable(GL_BLEND);
        blitter->bind();
        blitter->blit(shown->texture(), QMatrix4x4(), QOpenGLTextureBlitter::OriginBottomLeft);
        blitter->release();
    }
    markShownRead(current);
    return true;
}

bool QVideoRendererGl::blitPresented(QOpenGLContext* current, QOpenGLFramebufferObject* shown)
{
    if (!QOpenGLFramebufferObject::hasOpenGLFramebufferBlit())
        return false;
    QOpenGLFunctions* f = current->functions();
    GLint target = 0;
    f->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    // A multisampled target cannot be blitted into.
    GLint samples = 0;
    f->glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
    if (samples > 0)
        return false;
    GLint viewport[4] = { 0, 0, 0, 0 };
    f->glGetIntegerv(GL_VIEWPORT, viewport);
    // Framebuffer objects belong to the context that made them; the picture's texture is shared, so
    // a read framebuffer of this context wraps it.
    GLuint read = 0;
    f->glGenFramebuffers(1, &read);
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    f->glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shown->texture(), 0);
    const bool complete = f->glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(target));
        const QSize size = shown->size();
        current->extraFunctions()->glBlitFramebuffer(0, 0, size.width(), size.height(), viewport[0], viewport[1],
                                                     viewport[0] + viewport[2], viewport[1] + viewport[3],
                                                     GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    f->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
    f->glDeleteFramebuffers(1, &read);
    return complete;
}

bool QVideoRendererGl::hasFences(QOpenGLContext* context)
{
    const QPair<int, int> version = context->format().version();
    if (context->isOpenGLES())
        return version >= qMakePair(3, 0);
    return version >= qMakePair(3, 2) || context->hasExtension(QByteArrayLiteral("GL_ARB_sync"));
}

void QVideoRendererGl::markShownRead(QOpenGLContext* current)
{
    // A fence marks the end of this read, waited for only when the picture goes back (the next
    // paint with a new one), so the widget does not stall for the driver now. Without fences the
    // read is finished here.
    if (!hasFences(current)) {
        current->functions()->glFinish();
        return;
    }
    QOpenGLExtraFunctions* x = current->extraFunctions();
    // A repaint of the same picture: the newer fence covers the older read too.
    if (m_shownRead)
        x->glDeleteSync(m_shownRead);
    m_shownRead = x->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    current->functions()->glFlush();
}

void QVideoRendererGl::waitForShownRead(QOpenGLContext* current)
{
    if (!m_shownRead)
        return;
    QOpenGLExtraFunctions* x = current->extraFunctions();
    // Long past by now, normally: the read was flushed a paint ago. A fence still open after
    // seconds is not trusted; finishing every command of this context covers the read too.
    const GLenum waited = x->glClientWaitSync(m_shownRead, GL_SYNC_FLUSH_COMMANDS_BIT, 5000000000ULL);
    if (waited != GL_ALREADY_SIGNALED && waited != GL_CONDITION_SATISFIED)
        current->functions()->glFinish();
    x->glDeleteSync(m_shownRead);
    m_shownRead = nullptr;
}

QImage QVideoRendererGl::readBack()
{
    if (!m_fbo[m_back] || !makeCurrent())
        return QImage();
    const QSize pixels = m_fbo[m_back]->size();
    QImage image(pixels, QImage::Format_RGBA8888);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, pixels.width(), pixels.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    return image.mirrored();
}

void QVideoRendererGl::bindRgbProgram()
{
    makeCurrent();
    if (m_rgbProgram)
        m_rgbProgram->bind();
    m_quad.bind();
}

void QVideoRendererGl::releaseRgbProgram()
{
    m_quad.release();
    if (m_rgbProgram)
        m_rgbProgram->release();
}

void QVideoRendererGl::bindYuvProgram()
{
    makeCurrent();
    if (m_yuvProgram)
        m_yuvProgram->bind();
    m_quad.bind();
}

void QVideoRendererGl::releaseYuvProgram()
{
    m_quad.release();
    if (m_yuvProgram)
        m_yuvProgram->release();
}

void QVideoRendererGl::drawRgbQuad(const float positions[8], const float texCoords[8], GLuint texture, float alpha,
                                   bool opaque)
{
    if (!m_rgbProgram || !m_quad.isCreated())
        return;
    m_quad.write(0, positions, 32);
    m_quad.write(32, texCoords, 32);
    m_rgbProgram->setUniformValue(m_rgbTexture, 0);
    m_rgbProgram->setUniformValue(m_rgbAlpha, alpha);
    m_rgbProgram->enableAttributeArray(m_rgbPosition);
    m_rgbProgram->enableAttributeArray(m_rgbTexCoord);
    m_rgbProgram->setAttributeBuffer(m_rgbPosition, GL_FLOAT, 0, 2);
    m_rgbProgram->setAttributeBuffer(m_rgbTexCoord, GL_FLOAT, 32, 2);
    glBindTexture(GL_TEXTURE_2D, texture);
    drawMaybeOpaque(opaque && alpha >= 1.f, [this] { glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); });
    m_rgbProgram->disableAttributeArray(m_rgbPosition);
    m_rgbProgram->disableAttributeArray(m_rgbTexCoord);
}

bool QVideoRendererGl::copyOpaque(GLuint readFramebuffer, const QSize& size, const QPoint& topLeft)
{
    QOpenGLFramebufferObject* target = m_fbo[m_back];
    if (!canCopyOpaque() || !readFramebuffer || !target || !makeCurrent())
        return false;
    // Framebuffer rows run bottom-up. A blit of equal formats and sizes, unflipped, inside both
    // framebuffers and without scissor, is what llvmpipe turns into a plain copy; the viewport,
    // which a blit ignores, always covers the whole picture here.
    const int x0 = topLeft.x();
    const int y0 = target->height() - topLeft.y() - size.height();
    if (!m_pendingClears.isEmpty()) {
        m_copiedOverClears += QRect(QPoint(x0, topLeft.y()), size);
        ++m_copiesAheadOfClears;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    m_context->extraFunctions()->glBlitFramebuffer(0, 0, size.width(), size.height(), x0, y0, x0 + size.width(),
                                                   y0 + size.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target->handle());
    ++m_opaqueCopyCount;
    return true;
}

void QVideoRendererGl::drawYuvQuad(const float positions[8], const float texCoords[8], float alpha, int matrix,
                                   int range)
{
    if (!m_yuvProgram || !m_quad.isCreated())
        return;
    setYuvColour(m_yuvProgram, matrix, range);
    m_quad.write(0, positions, 32);
    m_quad.write(32, texCoords, 32);
    for (int i = 0; i < 3; ++i)
        m_yuvProgram->setUniformValue(m_yuvTex[i], i);
    m_yuvProgram->setUniformValue(m_yuvAlpha, alpha);
    m_yuvProgram->enableAttributeArray(m_yuvPosition);
    m_yuvProgram->enableAttributeArray(m_yuvTexCoord);
    m_yuvProgram->setAttributeBuffer(m_yuvPosition, GL_FLOAT, 0, 2);
    m_yuvProgram->setAttributeBuffer(m_yuvTexCoord, GL_FLOAT, 32, 2);
    drawMaybeOpaque(alpha >= 1.f, [this] { glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); });
    m_yuvProgram->disableAttributeArray(m_yuvPosition);
    m_yuvProgram->disableAttributeArray(m_yuvTexCoord);
}

QString QVideoRendererGl::description()
{
    if (!makeCurrent())
        return QString();
    auto text = [this](GLenum name) {
        return QString::fromLatin1(reinterpret_cast<const char*>(glGetString(name)));
    };
    return QStringLiteral("OpenGL platform: %1 %2, version: %3, shading language version: %4")
        .arg(text(GL_VENDOR), text(GL_RENDERER), text(GL_VERSION), text(GL_SHADING_LANGUAGE_VERSION));
}

VideoRendererInterface* QVideoRendererGlFactory::createRenderer(QWidget* widget)
{
    if (!widget)
        return nullptr;
    auto* gl = qobject_cast<QOpenGLWidget*>(widget);
    if (!gl)
        gl = widget->findChild<QOpenGLWidget*>(QStringLiteral("videoSurface"), Qt::FindDirectChildrenOnly);
    if (!gl)
        return new QVideoRendererGl(nullptr, widget);
    if (!gl->context())
        return nullptr;
    return new QVideoRendererGl(gl->context(), gl);
}
