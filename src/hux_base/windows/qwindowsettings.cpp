#include "windows/qwindowsettings.h"

#include "services/settings/qsettingslocal.h"

#include <QtCore/QCoreApplication>

namespace {

QString recordGroup(const QString& group, int index)
{
    const QString name = QStringLiteral("window") + QString::number(index);
    return group.isEmpty() ? name : group + QLatin1Char('.') + name;
}

} // namespace

bool QWindowSettings::read(const QString& group, int index)
{
    QSettingsLocal settings(recordGroup(group, index));
    enabled = settings.value(QStringLiteral("enabled"), false).toBool();
    locked = settings.value(QStringLiteral("locked"), false).toBool();
    monitor = settings.value(QStringLiteral("monitor"), 0).toInt();
    title = settings.value(QStringLiteral("title"), QString()).toString();
    return settings.status() == QSettings::NoError;
}

bool QWindowSettings::write(const QString& group, int index) const
{
    QSettingsLocal settings(recordGroup(group, index));
    settings.setValue(QStringLiteral("enabled"), enabled);
    settings.setValue(QStringLiteral("locked"), locked);
    settings.setValue(QStringLiteral("monitor"), monitor);
    settings.setValue(QStringLiteral("title"), title);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

void QWindowSettingsList::load(const QString& group)
{
    int count = 0;
    {
        QSettingsLocal settings(group);
        count = qMax(0, settings.value(QStringLiteral("count"), 0).toInt());
    }
    m_windows.resize(count);
    for (int i = 0; i < count; ++i)
        m_windows[i].read(group, i);
}

void QWindowSettingsList::save(const QString& group) const
{
    {
        QSettingsLocal settings(group);
        settings.setValue(QStringLiteral("count"), m_windows.count());
    }
    for (int i = 0; i < m_windows.count(); ++i)
        m_windows.at(i).write(group, i);
}

int QWindowSettingsList::enabledCount() const
{
    int result = 0;
    for (const QWindowSettings& window : m_windows)
        result += window.enabled ? 1 : 0;
    return result;
}

void QWindowSettingsList::setWindowCount(int n, int screenCount, int primaryScreen)
{
    for (int i = m_windows.count(); i < n; ++i) {
        QWindowSettings window;
        window.enabled = true;
        window.locked = false;
        if (i < screenCount) {
            window.monitor = i;
            window.title = QCoreApplication::translate("QWindowListWidget", "Monitor %1").arg(i + 1);
        } else {
            window.monitor = primaryScreen;
            window.title = QCoreApplication::translate("QWindowListWidget", "Window %1").arg(i + 1);
        }
        m_windows.append(window);
    }
    m_windows.resize(qMax(0, n));
}
