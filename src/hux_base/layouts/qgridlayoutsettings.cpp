#include "layouts/qgridlayoutsettings.h"

#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <cmath>
#include <utility>

namespace {

const QRect WholePicture(0, 0, 10000, 10000);

QString areaKey(const char* name, int area)
{
    return QString::fromLatin1(name).arg(area);
}

// Both NaN counts as a change: a NaN never equals itself.
bool differs(double a, double b)
{
    return a != b || std::isnan(a) || std::isnan(b);
}

} // namespace

bool QGridLayoutSettings::isSingleViewId(const QString& id)
{
    return id.isEmpty() || id == QLatin1String("empty") || id.startsWith(QLatin1String("video.")) ||
           id.startsWith(QLatin1String("emap."));
}

QGridLayoutSettings::QGridLayoutSettings(HuxInterface* app, const QString& id, GridDataInterface* gridType)
    : m_app(app)
    , m_singleView(isSingleViewId(id))
    , m_id(id)
{
    m_groupName = QString(id).replace(QLatin1Char('.'), QLatin1Char('_'));
    if (SettingsManagerInterface* manager = m_app ? m_app->settings() : nullptr) {
        m_localSettings = manager->localSettings(m_groupName);
        m_globalSettings = manager->globalSettings(m_groupName);
        if (m_globalSettings)
            m_globalSettings->setObject(this);
    }
    if (!m_singleView && gridType)
        m_grid.copyFrom(gridType);
    m_area.resize(areaCount());
    if (m_singleView) {
        m_area[0].stream = 0;
        m_area[0].view = id;
        m_area[0].fisheyePanorama = false;
        m_area[0].context.insert(QStringLiteral("oneCamera"), true);
    }
    Q_ASSERTL(isConnected());
    load(m_globalSettings);
    if (gridType && m_globalSettings)
        Q_VERIFY(m_globalSettings->setModified());
    if (id.contains(QLatin1String(".local.")))
        m_scope = 0;
    else if (id.contains(QLatin1String(".global.")))
        m_scope = 1;
    else
        m_scope = 2;
}

QGridLayoutSettings::~QGridLayoutSettings()
{
    // A change still waiting for the group's save timer is written now, not lost with the object.
    if (m_globalSettings && m_globalSettings->hasPendingChanges())
        m_globalSettings->save();
    delete m_globalSettings;
    delete m_localSettings;
}

bool QGridLayoutSettings::isGuiThread() const
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

bool QGridLayoutSettings::isConnected() const
{
    auto* ex = m_app ? dynamic_cast<SettingsManagerInterfaceEx*>(m_app->settings()) : nullptr;
    return ex && ex->isConnected();
}

bool QGridLayoutSettings::inRange(int area) const
{
    return Q_ASSERTL(area >= 0 && area < m_area.count());
}

void QGridLayoutSettings::markModified()
{
    if (m_globalSettings)
        Q_VERIFY(m_globalSettings->setModified());
}

int QGridLayoutSettings::defaultStream() const
{
    CmdLineInterface* cmdLine = m_app ? m_app->cmdLine() : nullptr;
    const int stream = cmdLine ? cmdLine->value(QStringLiteral("layouts.defaultStream"), 0).toInt() : 0;
    return qBound(0, stream, 2);
}

void QGridLayoutSettings::setEnabled(bool enabled)
{
    QMutexLocker lock(&m_mutex);
    m_enabled = enabled;
}

bool QGridLayoutSettings::enabled() const
{
    QMutexLocker lock(&m_mutex);
    return m_enabled;
}

int QGridLayoutSettings::areaCount() const
{
    QMutexLocker lock(&m_mutex);
    QSize size = const_cast<QGridData&>(m_grid).size();
    return size.width() * size.height();
}

void QGridLayoutSettings::gridData(QSize& size, QList<QRect>& rects) const
{
    QMutexLocker lock(&m_mutex);
    QGridData& grid = const_cast<QGridData&>(m_grid);
    size = grid.size();
    rects = grid.rects();
}

void QGridLayoutSettings::gridData(GridDataInterface* grid) const
{
    QMutexLocker lock(&m_mutex);
    if (grid)
        grid->copyFrom(const_cast<QGridData*>(&m_grid));
}

void QGridLayoutSettings::setView(int area, const QString& name)
{
    Q_ASSERTL(m_app && isGuiThread());
    {
        QMutexLocker lock(&m_mutex);
        if (!inRange(area) || m_singleView || m_area.at(area).view == name)
            return;
        m_area[area].view = name;
        m_area[area].context.clear();
        markModified();
    }
    emit viewChanged(area, name);
}

QString QGridLayoutSettings::view(int area) const
{
    QMutexLocker lock(&m_mutex);
    return inRange(area) ? m_area.at(area).view : QString();
}

QRect QGridLayoutSettings::adjustZoom(const QRect& zoom)
{
    QRect r = zoom.normalized();
    if (r.isEmpty())
        return WholePicture;
    if (r.width() > 10000)
        r.setWidth(10000);
    if (r.height() > 10000)
        r.setHeight(10000);
    if (r.left() < 0)
        r.moveLeft(0);
    if (r.top() < 0)
        r.moveTop(0);
    if (r.right() > 9999)
        r.moveRight(9999);
    if (r.bottom() > 9999)
        r.moveBottom(9999);
    return r;
}

void QGridLayoutSettings::setZoom(int area, const QRect& zoom)
{
    Q_ASSERTL(m_app && isGuiThread());
    const QRect adjusted = adjustZoom(zoom);
    {
        QMutexLocker lock(&m_mutex);
        if (!inRange(area) || m_area.at(area).zoom == adjusted)
            return;
        m_area[area].zoom = adjusted;
    }
    emit zoomChanged(area, adjusted);
}

QRect QGridLayoutSettings::zoom(int area) const
{
    QMutexLocker lock(&m_mutex);
    if (!inRange(area) || m_area.at(area).zoom.isEmpty())
        return WholePicture;
    return m_area.at(area).zoom;
}

bool QGridLayoutSettings::isZoom(int area) const
{
    return zoom(area) != WholePicture;
}

void QGridLayoutSettings::setParam(const QString& name, const QVariant& value)
{
    Q_ASSERTL(m_app && isGuiThread());
    {
        QMutexLocker lock(&m_mutex);
        if (m_params.value(name) == value && m_params.contains(name) == value.isValid())
            return;
        m_params.insert(name, value);
        markModified();
    }
    emit paramChanged(name);
}

QVariant QGridLayoutSettings::param(const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    return m_params.value(name);
}

void QGridLayoutSettings::setValue(int area, const QString& name, const QVariant& value)
{
    Q_ASSERTL(m_app && isGuiThread());
    {
        QMutexLocker lock(&m_mutex);
        if (!inRange(area) || m_singleView)
            return;
        QHash<QString, QVariant>& values = m_area[area].values;
        if (values.contains(name) && values.value(name) == value)
            return;
        values.insert(name, value);
        markModified();
    }
    emit valueChanged(area, name, value);
}

QVariant QGridLayoutSettings::value(int area, const QString& name) const
{
    QMutexLocker lock(&m_mutex);
    return inRange(area) ? m_area.at(area).values.value(name) : QVariant();
}

bool QGridLayoutSettings::setStream(int area, int stream)
{
    Q_ASSERTL(m_app && isGuiThread());
    {
        QMutexLocker lock(&m_mutex);
        if (!inRange(area) || m_area.at(area).stream == stream)
            return false;
        m_area[area].stream = stream;
        markModified();
    }
    emit streamChanged(area, stream);
    return false;
}

int QGridLayoutSettings::stream(int area) const
{
    QMutexLocker lock(&m_mutex);
    return inRange(area) ? m_area.at(area).stream : 0;
}

void QGridLayoutSettings::setContext(int area, const QContextData& context)
{
    Q_ASSERTL(m_app && isGuiThread());
    {
        QMutexLocker lock(&m_mutex);
        if (!inRange(area) || m_singleView || m_area.at(area).context == context)
            return;
        m_area[area].context = context;
        markModified();
    }
    emit contextChanged(area);
}

QContextData QGridLayoutSettings::context(int area) const
{
    QMutexLocker lock(&m_mutex);
    return inRange(area) ? m_area.at(area).context : QContextData();
}

bool QGridLayoutSettings::isAreaEmpty(int area) const
{
    QMutexLocker lock(&m_mutex);
    const QList<QRect>& rects = const_cast<QGridData&>(m_grid).rects();
    return area < 0 || area >= rects.size() || rects.at(area).isEmpty();
}

bool QGridLayoutSettings::swap(int area1, int area2)
{
    QString view1;
    QString view2;
    {
        QMutexLocker lock(&m_mutex);
        if (!inRange(area1) || !inRange(area2))
            return false;
        std::swap(m_area[area1], m_area[area2]);
        view1 = m_area.at(area1).view;
        view2 = m_area.at(area2).view;
        markModified();
    }
    emit viewChanged(area1, view1);
    emit viewChanged(area2, view2);
    return true;
}

void QGridLayoutSettings::setFisheyePan(int area, double pan)
{
    Q_ASSERTL(m_app && isGuiThread());
    double previous = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (!inRange(area) || !differs(m_area.at(area).fisheyePan, pan))
            return;
        previous = m_area.at(area).fisheyePan;
        m_area[area].fisheyePan = pan;
        if (!m_singleView)
            markModified();
    }
    emit fisheyePanChanged(area, pan, previous);
}

void QGridLayoutSettings::setFisheyeTilt(int area, double tilt)
{
    Q_ASSERTL(m_app && isGuiThread());
    {
        QMutexLocker lock(&m_mutex);
        if (!inRange(area) || !differs(m_area.at(area).fisheyeTilt, tilt))
            return;
        m_area[area].fisheyeTilt = tilt;
        if (!m_singleView)
            markModified();
    }
    emit fisheyeTiltChanged(area, tilt);
}

void QGridLayoutSettings::setFisheyeZoom(int area, double zoom)
{
    Q_ASSERTL(m_app && isGuiThread());
    {
        QMutexLocker lock(&m_mutex);
        if (!inRange(area) || !differs(m_area.at(area).fisheyeZoom, zoom))
            return;
        m_area[area].fisheyeZoom = zoom;
    }
    emit fisheyeZoomChanged(area, zoom);
}

double QGridLayoutSettings::fisheyePan(int area) const
{
    QMutexLocker lock(&m_mutex);
    return inRange(area) ? m_area.at(area).fisheyePan : 0;
}

double QGridLayoutSettings::fisheyeTilt(int area) const
{
    QMutexLocker lock(&m_mutex);
    return inRange(area) ? m_area.at(area).fisheyeTilt : 0;
}

double QGridLayoutSettings::fisheyeZoom(int area) const
{
    QMutexLocker lock(&m_mutex);
    return inRange(area) ? m_area.at(area).fisheyeZoom : 0;
}

void QGridLayoutSettings::changeFisheyeView(int area, bool panorama)
{
    Q_ASSERTL(m_app && isGuiThread());
    {
        QMutexLocker lock(&m_mutex);
        if (!inRange(area) || m_area.at(area).fisheyePanorama == panorama)
            return;
        m_area[area].fisheyePanorama = panorama;
        if (!m_singleView)
            markModified();
    }
    emit fisheyeViewChanged(area, panorama);
}

bool QGridLayoutSettings::isFisheyePanoramaView(int area) const
{
    QMutexLocker lock(&m_mutex);
    return inRange(area) ? m_area.at(area).fisheyePanorama : false;
}

GlobalSettingsInterface* QGridLayoutSettings::areaGlobalSettings(int area)
{
    Q_ASSERTL(m_app && isGuiThread());
    QMutexLocker lock(&m_mutex);
    if (!inRange(area) || !m_globalSettings)
        return nullptr;
    return m_globalSettings->subgroup(QStringLiteral("a%1").arg(area));
}

LocalSettingsInterface* QGridLayoutSettings::areaLocalSettings(int area)
{
    Q_ASSERTL(m_app && isGuiThread());
    QMutexLocker lock(&m_mutex);
    if (!inRange(area) || !m_localSettings)
        return nullptr;
    return m_localSettings->subgroup(QStringLiteral("a%1").arg(area));
}

void QGridLayoutSettings::removeAreaGlobalSettings(int area)
{
    Q_ASSERTL(m_app && isGuiThread());
    QMutexLocker lock(&m_mutex);
    if (inRange(area) && m_globalSettings)
        m_globalSettings->removeGroup(QStringLiteral("a%1").arg(area));
}

void QGridLayoutSettings::removeAreaLocalSettings(int area)
{
    Q_ASSERTL(m_app && isGuiThread());
    QMutexLocker lock(&m_mutex);
    if (inRange(area) && m_localSettings)
        m_localSettings->removeGroup(QStringLiteral("a%1").arg(area));
}

bool QGridLayoutSettings::setRect(int item, const QRect& rect)
{
    Q_ASSERTL(m_app && isGuiThread());
    {
        QMutexLocker lock(&m_mutex);
        if (m_singleView)
            return true;
        if (item >= 0 && item < m_grid.rects().size() && m_grid.rects().at(item) == rect)
            return true;
        if (!m_grid.setRect(item, rect))
            return false;
        markModified();
    }
    emit gridChanged();
    return true;
}

bool QGridLayoutSettings::checkRect(int item, const QRect& rect)
{
    QMutexLocker lock(&m_mutex);
    return m_grid.checkRect(item, rect);
}

bool QGridLayoutSettings::save(GlobalSettingsInterface*)
{
    Q_ASSERTL(m_app && isGuiThread());
    QMutexLocker lock(&m_mutex);
    // A removed layout, a lost connection or a group another writer holds: nothing is written.
    if (!m_enabled || !isConnected() || !m_globalSettings || !m_globalSettings->lockForWrite()) {
        // The group's own save holds the lock: give it back unwritten.
        if (m_globalSettings && m_globalSettings->isLockedForWrite())
            m_globalSettings->commit();
        return false;
    }
    m_globalSettings->setValue(QStringLiteral("params"), m_params);
    if (!m_singleView) {
        for (int n = 0; n < m_area.size(); ++n) {
            const Area& a = m_area.at(n);
            m_globalSettings->setValue(areaKey("values_%1", n), a.values);
            m_globalSettings->setValue(areaKey("view_%1", n), a.view);
            m_globalSettings->setValue(areaKey("stream_%1", n), a.stream);
            m_globalSettings->setValue(areaKey("context_%1", n), a.context);
            m_globalSettings->setValue(areaKey("fisheyePan_%1", n), a.fisheyePan);
            m_globalSettings->setValue(areaKey("fisheyeTilt_%1", n), a.fisheyeTilt);
            m_globalSettings->setValue(areaKey("fisheyePanorama_%1", n), a.fisheyePanorama);
        }
        m_grid.saveGridData(m_globalSettings);
    }
    return m_globalSettings->commit();
}

void QGridLayoutSettings::load(GlobalSettingsInterface*)
{
    Q_ASSERTL(m_app && isGuiThread());
    {
        QMutexLocker lock(&m_mutex);
        if (!isConnected() || !m_globalSettings)
            return;
        if (m_singleView) {
            m_params = m_globalSettings->value(QStringLiteral("params")).toHash();
            m_globalSettings->setValid();
            return;
        }
        m_grid.loadGridData(m_globalSettings);
        m_area.resize(m_grid.size().width() * m_grid.size().height());
        m_params = m_globalSettings->value(QStringLiteral("params")).toHash();
        const int stream = defaultStream();
        for (int n = 0; n < m_area.size(); ++n) {
            Area& a = m_area[n];
            a.values = m_globalSettings->value(areaKey("values_%1", n)).toHash();
            a.view = m_globalSettings->value(areaKey("view_%1", n)).toString();
            a.stream = m_globalSettings->value(areaKey("stream_%1", n), stream).toInt();
            a.context = m_globalSettings->value(areaKey("context_%1", n)).toHash();
            a.fisheyePan = m_globalSettings->value(areaKey("fisheyePan_%1", n), 0.0).toDouble();
            a.fisheyeTilt = m_globalSettings->value(areaKey("fisheyeTilt_%1", n), 1.0).toDouble();
            a.fisheyePanorama = m_globalSettings->value(areaKey("fisheyePanorama_%1", n), false).toBool();
        }
        m_globalSettings->setValid();
    }
    emit gridChanged();
}
