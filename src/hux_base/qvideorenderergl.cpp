#include "qvideorenderergl.h"

#include <QtWidgets/QOpenGLWidget>

QVideoRendererGl::QVideoRendererGl(QOpenGLContext* context)
    : m_context(context)
    , m_openGLES(context && context->isOpenGLES())
{
}

bool QVideoRendererGl::supportsOwnThread() const
{
    return !m_openGLES;
}

VideoRendererInterface* QVideoRendererGlFactory::createRenderer(QWidget* widget)
{
    auto* gl = qobject_cast<QOpenGLWidget*>(widget);
    if (!gl || !gl->context())
        return nullptr;
    return new QVideoRendererGl(gl->context());
}
