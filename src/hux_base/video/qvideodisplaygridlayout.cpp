#include "video/qvideodisplaygridlayout.h"

#include "layouts/qgridlayoutsettings.h"

QVideoDisplayGridLayout::QVideoDisplayGridLayout(QGridLayoutSettings* settings)
    : m_settings(settings)
{
}

void QVideoDisplayGridLayout::gridData(QSize& gridSize, QList<QRect>& rects) const
{
    if (m_settings)
        m_settings->gridData(gridSize, rects);
}

QString QVideoDisplayGridLayout::view(int area) const
{
    return m_settings ? m_settings->view(area) : QString();
}

int QVideoDisplayGridLayout::stream(int area) const
{
    return m_settings ? m_settings->stream(area) : 0;
}

QHash<QString, QVariant> QVideoDisplayGridLayout::context(int area) const
{
    return m_settings ? m_settings->context(area) : QHash<QString, QVariant>();
}

QRect QVideoDisplayGridLayout::zoom(int area) const
{
    const QRect z = m_settings ? m_settings->zoom(area) : QRect();
    return z.isEmpty() ? QRect(0, 0, 10000, 10000) : z;
}

void QVideoDisplayGridLayout::setZoom(int area, const QRect& zoom)
{
    if (m_settings)
        m_settings->setZoom(area, zoom);
}

bool QVideoDisplayGridLayout::isZoom(int area) const
{
    return m_settings && m_settings->isZoom(area);
}

double QVideoDisplayGridLayout::fisheyePan(int area) const
{
    return m_settings ? m_settings->fisheyePan(area) : 0;
}

double QVideoDisplayGridLayout::fisheyeTilt(int area) const
{
    return m_settings ? m_settings->fisheyeTilt(area) : 0;
}

double QVideoDisplayGridLayout::fisheyeZoom(int area) const
{
    return m_settings ? m_settings->fisheyeZoom(area) : 0;
}

void QVideoDisplayGridLayout::setFisheyePan(int area, double pan)
{
    if (m_settings)
        m_settings->setFisheyePan(area, pan);
}

void QVideoDisplayGridLayout::setFisheyeTilt(int area, double tilt)
{
    if (m_settings)
        m_settings->setFisheyeTilt(area, tilt);
}

void QVideoDisplayGridLayout::setFisheyeZoom(int area, double zoom)
{
    if (m_settings)
        m_settings->setFisheyeZoom(area, zoom);
}

bool QVideoDisplayGridLayout::isFisheyePanoramaView(int area) const
{
    return m_settings && m_settings->isFisheyePanoramaView(area);
}

QVariant QVideoDisplayGridLayout::param(const QString& name) const
{
    return m_settings ? m_settings->param(name) : QVariant();
}

void QVideoDisplayGridLayout::setParam(const QString& name, const QVariant& value)
{
    if (m_settings)
        m_settings->setParam(name, value);
}

QVariant QVideoDisplayGridLayout::value(int area, const QString& name) const
{
    return m_settings ? m_settings->value(area, name) : QVariant();
}

void QVideoDisplayGridLayout::setValue(int area, const QString& name, const QVariant& value)
{
    if (m_settings)
        m_settings->setValue(area, name, value);
}

QObject* QVideoDisplayGridLayout::signalSource()
{
    return m_settings;
}

QSetStreamAction::QSetStreamAction(QGridLayoutSettings* layout, int area, int stream)
    : QAction(textFor(stream), nullptr)
    , m_stream(stream)
    , m_area(area)
    , m_layout(layout)
{
    setCheckable(true);
    setChecked(layout && layout->stream(area) == stream);
    connect(this, &QAction::toggled, this, &QSetStreamAction::activateStream);
}

QString QSetStreamAction::textFor(int stream)
{
    switch (stream) {
    case 0:
        return tr("Stream 1 - highest quality");
    case 1:
        return tr("Stream 2 - medium quality");
    case 2:
        return tr("Stream 3 - low bandwidth");
    default:
        return tr("Stream %1").arg(stream + 1);
    }
}

void QSetStreamAction::activateStream()
{
    if (m_layout)
        m_layout->setStream(m_area, m_stream);
}
