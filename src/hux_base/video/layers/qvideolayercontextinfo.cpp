#include "video/layers/qvideolayercontextinfo.h"

#include "interfaces/cmdlineinterface.h"
#include "interfaces/currentiteminterface.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"
#include "tasks/qcoretask.h"
#include "qvideopainter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutexLocker>
#include <QtGui/QFont>

QVideoLayerContextInfo::QVideoLayerContextInfo(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display)
    : m_app(app)
    , m_widget(widget)
    , m_renderer(display ? display->glRenderer() : nullptr)
    , m_display(display)
{
    Q_ASSERTL(m_display);
    if (m_app && m_app->cmdLine())
        m_enabled = m_app->cmdLine()->value(QStringLiteral("showInputContexInfo"), true).toBool();
    if (!m_enabled || !m_app || !m_app->input())
        return;
    if (auto* input = dynamic_cast<QObject*>(m_app->input()))
        connect(input, SIGNAL(setContextInvoked(InputContext)), this, SLOT(inputContextChanged(InputContext)));
}

QVideoLayerContextInfo::~QVideoLayerContextInfo() = default;

QString QVideoLayerContextInfo::title(int context)
{
    switch (context) {
    case InputContextDefault:
        return QCoreApplication::translate("QVideoLayerContextInfo", "Default mode");
    case InputContextPtz:
        return QCoreApplication::translate("QVideoLayerContextInfo", "PTZ mode");
    case InputContextView:
        return QCoreApplication::translate("QVideoLayerContextInfo", "VIEW mode");
    case InputContextZoom:
        return QCoreApplication::translate("QVideoLayerContextInfo", "ZOOM mode");
    case InputContextText:
        return QCoreApplication::translate("QVideoLayerContextInfo", "TEXT mode");
    default:
        return QString();
    }
}

QString QVideoLayerContextInfo::hint(int context)
{
    switch (context) {
    case InputContextPtz:
        return QCoreApplication::translate("QVideoLayerContextInfo", "use mouse to control PTZ cameras");
    case InputContextView:
        return QCoreApplication::translate("QVideoLayerContextInfo", "use mouse to place cameras on layout");
    case InputContextZoom:
        return QCoreApplication::translate("QVideoLayerContextInfo", "use mouse to control digital zoom on cameras");
    case InputContextText:
        return QCoreApplication::translate("QVideoLayerContextInfo", "");
    default:
        return QString();
    }
}

void QVideoLayerContextInfo::inputContextChanged(InputContext context)
{
    m_display->whenLocked(this, [this, context] {
        m_context = int(context);
        // Before start there is no task: the context is only recorded.
        if (m_task)
            m_task->invoke();
    });
    // The areas are the display's published copy: no mutex.
    if (context != InputContextPtz || !m_app || !m_app->current())
        return;
    // The current camera stays when a PTZ area shows it; else the first PTZ area's camera.
    const QString current = m_app->current()->videoChannel();
    QString name;
    for (int i = 0; i < m_display->areaCount(); ++i) {
        if (m_display->areaRect(i).isNull() || m_display->ptzType(i) == 0)
            continue;
        if (name.isEmpty() || m_display->areaName(i) == current)
            name = m_display->areaName(i);
    }
    if (!name.isEmpty())
        m_app->current()->setVideoChannel(name);
}

void QVideoLayerContextInfo::start(IfTaskScheduler* videoThread)
{
    m_animation.setTimer(m_display->timer());
    m_animation.setSpeed(0.1);
    if (!m_enabled)
        return;
    if (videoThread) {
        m_task = std::make_unique<QCoreTask>(videoThread);
        m_task->set(this, &QVideoLayerContextInfo::drawBanner);
    }
    if (m_renderer)
        m_texture.reset(m_renderer->createTextureRGB(400, 200));
}

void QVideoLayerContextInfo::stop()
{
    m_task.reset();
    m_texture.reset();
}

void QVideoLayerContextInfo::drawBanner()
{
    QMutexLocker lock(m_display->mutex());
    if (!m_texture)
        return;
    m_paintedTitle = title(m_context);
    m_paintedHint = hint(m_context);
    const QRect text = QRect(QPoint(0, 0), m_texture->size()).adjusted(0, 50, 0, -20);
    {
        QVideoPainter painter(m_texture.get());
        painter.setPen(QColor(255, 255, 255, 255));
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(32);
        painter.setFont(font);
        painter.drawText(text, Qt::AlignTop | Qt::AlignHCenter, m_paintedTitle);
        font.setPixelSize(12);
        painter.setFont(font);
        painter.drawText(text, Qt::AlignBottom | Qt::AlignHCenter, m_paintedHint);
    }
    m_animation.animate(3, 0);
    m_bannerPainted = true;
}

double QVideoLayerContextInfo::shownOpacity() const
{
    if (!m_enabled || !m_texture || !m_renderer)
        return 0;
    // Above 1 the banner stands fully visible before it fades.
    return qBound(0.0, m_animation.value(), 1.0);
}

bool QVideoLayerContextInfo::wantsRedraw()
{
    return m_bannerPainted || shownOpacity() != m_drawnOpacity;
}

void QVideoLayerContextInfo::render()
{
    const double x = shownOpacity();
    m_drawnOpacity = x;
    m_bannerPainted = false;
    if (x <= 0)
        return;
    const QSize display = m_renderer->size();
    const QSize texture = m_texture->textureSize();
    if (texture.height() >= display.height())
        return;
    const int y = (display.height() - texture.height()) / 2;
    m_renderer->fillRect(QRect(0, y, display.width(), texture.height()), QColor(0, 0, 0, int(x * 196)));
    m_texture->draw(QRect((display.width() - texture.width()) / 2, y, texture.width(), texture.height()), x);
}
