#include "services/qiconmanager.h"

#include "interfaces/huxinterface.h"
#include "interfaces/settingsinterface.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace {

const char* const OverlayPrefixes[] = { "", "_unc_", "_ok_", "_warning_", "_error_", "_connecting_", "_user_", "_sound_",
    "_motion_", "_administrator_" };
const char* const OverlayImages[] = { "", "overlay_notavailable", "overlay_ok", "overlay_warning", "error.png",
    "overlay_connecting", "overlay_user", "overlay_sound", "overlay_motion", "overlay_administrator" };
const char* const StatePrefixes[] = { "", "on_", "off_" };

QString overlayPrefix(int overlay)
{
    return overlay > 0 && overlay < QIconManager::OverlayCount ? QLatin1String(OverlayPrefixes[overlay]) : QString();
}
QString statePrefix(int state) { return state > 0 && state < 3 ? QLatin1String(StatePrefixes[state]) : QString(); }

} // namespace

QIconManager::QIconManager(const QString& programFolder, QObject* parent)
    : QObject(parent)
    , m_iconsFolder(programFolder + QStringLiteral("/icons/"))
{
}

QIconManager::~QIconManager() { exit(); }

bool QIconManager::isFixedImageName(const QString& name)
{
    static const char* const prefixes[] = { "_", "item_", "hux", "addressbar_", "placeholder_", "vantor", "layout.id" };
    for (const char* prefix : prefixes) {
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

void QIconManager::init(HuxInterface* app, int styleNumber)
{
    m_app = app;
    m_styleNumber = styleNumber;
    SettingsManagerInterface* settings = app ? app->settings() : nullptr;
    m_settings = settings ? settings->localSettings(QStringLiteral("iconManager")) : nullptr;
    for (int i = 1; i < OverlayCount; ++i)
        m_overlays[i] = lookup(QLatin1String(OverlayImages[i])).toImage();
    if (m_settings)
        m_iconMap = m_settings->value(QStringLiteral("iconMap")).toHash();
}

void QIconManager::exit()
{
    delete m_settings;
    m_settings = nullptr;
}

QPixmap QIconManager::lookup(const QString& name)
{
    const QStringList parts = name.split(QLatin1Char('.'));
    for (int k = parts.size(); k >= 1; --k) {
        const QString prefix = QStringList(parts.mid(0, k)).join(QLatin1Char('.'));
        auto it = m_cache.constFind(prefix);
        if (it != m_cache.constEnd())
            return it.value();
    }
    const QString first = parts.first();
    if (first.isEmpty())
        return QPixmap();
    QImage image;
    const QString file = m_iconsFolder + first + QStringLiteral(".png");
    if (QFileInfo(file).isFile())
        image = QImage(file).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) {
        image = QImage(QStringLiteral("icons:") + first + QStringLiteral(".png"));
        if (!image.isNull() && !isFixedImageName(first))
            image = image.convertToFormat(QImage::Format_ARGB32);
    }
    if (image.isNull())
        return QPixmap();
    const QPixmap result = QPixmap::fromImage(image);
    m_cache.insert(first, result);
    return result;
}

QPixmap QIconManager::decorate(const QPixmap& source, bool on, int overlay) const
{
    const bool hasOverlay = overlay > 0 && overlay < OverlayCount && !m_overlays[overlay].isNull();
    if (source.isNull() || (!on && !hasOverlay))
        return source;
    QPixmap result = source.copy();
    QPainter painter(&result);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRect all(QPoint(0, 0), source.size() / source.devicePixelRatio());
    if (on) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(128, 0, 0));
        painter.drawRoundedRect(all, 15, 15, Qt::RelativeSize);
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        const QRect inner = all.adjusted(2, 2, -2, -2);
        painter.drawPixmap(inner, source);
        painter.drawPixmap(inner, source);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (hasOverlay) {
        const QSize size(qRound(all.width() / 1.5), qRound(all.height() / 1.5));
        const QRect corner(all.bottomRight() - QPoint(size.width() - 1, size.height() - 1), size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(corner.adjusted(1, 1, -1, -1));
        painter.drawImage(corner, m_overlays[overlay]);
    }
    return result;
}

QPixmap QIconManager::pixmap(const QString& name, int state, int overlay)
{
    QString base = name;
    if (base.startsWith(QLatin1Char('_')) || base.startsWith(QLatin1String("on_")) || base.startsWith(QLatin1String("off_"))) {
        for (int i = 1; i < OverlayCount; ++i) {
            if (base.startsWith(QLatin1String(OverlayPrefixes[i]))) {
                overlay = i;
                base = base.mid(int(qstrlen(OverlayPrefixes[i])));
                break;
            }
        }
        for (int i = 1; i < 3; ++i) {
            if (base.startsWith(QLatin1String(StatePrefixes[i]))) {
                state = i;
                base = base.mid(int(qstrlen(StatePrefixes[i])));
                break;
            }
        }
    }
    auto alias = m_iconMap.constFind(name);
    if (alias != m_iconMap.constEnd())
        base = alias.value().toString();
    const QString key = overlayPrefix(overlay) + statePrefix(state) + base;
    QPixmap found = lookup(key);
    if (!found.isNull())
        return found;
    QPixmap result;
    const QPixmap stated = lookup(statePrefix(state) + base);
    if (!stated.isNull()) {
        result = decorate(stated, false, overlay);
    } else {
        const QPixmap plain = lookup(base);
        if (plain.isNull())
            return QPixmap();
        result = decorate(plain, state == 1, overlay);
    }
    m_cache.insert(key, result);
    return result;
}

QIcon QIconManager::icon(const QString& name, int overlay) { return icon(name, 0, overlay); }

QIcon QIconManager::icon(const QString& name, int state, int overlay)
{
    const QPixmap p = pixmap(name, state, overlay);
    return p.isNull() ? QIcon() : QIcon(p);
}

void QIconManager::addImage(const QString& name, const QImage& image)
{
    m_cache.insert(name, QPixmap::fromImage(image.convertToFormat(QImage::Format_ARGB32)));
}

QString QIconManager::iconAlias(const QString& object)
{
    auto it = m_iconMap.constFind(object);
    return it == m_iconMap.constEnd() ? object : it.value().toString();
}

void QIconManager::storeMap()
{
    if (m_settings)
        m_settings->setValue(QStringLiteral("iconMap"), m_iconMap);
}

void QIconManager::setIconAlias(const QString& object, const QString& icon)
{
    if (icon.isEmpty()) {
        removeIconAlias(object);
        return;
    }
    auto it = m_iconMap.constFind(object);
    if (it != m_iconMap.constEnd() && it.value().toString() == icon)
        return;
    m_iconMap.insert(object, icon);
    storeMap();
    emit iconChanged(object);
}

void QIconManager::removeIconAlias(const QString& object)
{
    if (!m_iconMap.contains(object))
        return;
    m_iconMap.remove(object);
    storeMap();
    emit iconChanged(object);
}

QStringList QIconManager::iconNames()
{
    QStringList names;
    const QDir::Filters files = QDir::Files;
    names << QDir(QStringLiteral(":/icons")).entryList({ QStringLiteral("*.png") }, files, QDir::Name);
    names << QDir(m_iconsFolder).entryList({ QStringLiteral("*.png") }, files, QDir::Name);
    names << m_cache.keys();
    QSet<QString> seen;
    QStringList result;
    for (QString name : names) {
        if (name.endsWith(QStringLiteral(".png")))
            name.chop(4);
        if (isFixedImageName(name) || seen.contains(name))
            continue;
        seen.insert(name);
        result << name;
    }
    result.sort(Qt::CaseSensitive);
    return result;
}
