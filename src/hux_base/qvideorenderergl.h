#pragma once

#include "videodisplayinterface.h"

#include <QtCore/QPointer>
#include <QtGui/QOpenGLContext>

class QOpenGLWidget;

// The OpenGL renderer as far as displays are placed: it may render on a thread of its own unless
// its context is OpenGL ES.
class QVideoRendererGl : public VideoRendererInterface
{
public:
    explicit QVideoRendererGl(QOpenGLContext* context);
    bool supportsOwnThread() const override;
    QOpenGLContext* context() const { return m_context; }

private:
    QPointer<QOpenGLContext> m_context;
    bool m_openGLES;
};

// Makes an OpenGL renderer for an OpenGL widget whose context exists; null for any other widget.
class QVideoRendererGlFactory : public VideoRendererFactoryInterface
{
public:
    QString name() const override { return QStringLiteral("OpenGL"); }
    VideoRendererInterface* createRenderer(QWidget* widget) override;
};
