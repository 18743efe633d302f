#include "qsettingsmanager.h"

#include "apploginterface.h"
#include "qassert.h"
#include "qsettingslocal.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

QSettingsManager::QSettingsManager(QObject* parent)
    : QObject(parent)
{
}

void QSettingsManager::setPath(const QString& folder)
{
    m_path = folder;
    QDirIterator it(folder, QStringList { QStringLiteral("*.lock") }, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
}

bool QSettingsManager::isNameValid(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z{}][a-zA-Z0-9_\\-{}]*$"));
    return pattern.match(name).hasMatch();
}

LocalSettingsInterface* QSettingsManager::localSettings(const QString& rootGroup)
{
    Q_ASSERTL(isNameValid(rootGroup));
    return new QSettingsLocal(rootGroup);
}

void QSettingsManager::connect(const QString& id)
{
    if (!Q_ASSERTL(isNameValid(id)))
        return;
    m_id = id;
    m_connected = true;
    if (m_log)
        m_log->info(QStringLiteral("Settings connected"), id);
}

void QSettingsManager::disconnect()
{
    if (!m_connected)
        return;
    if (m_log)
        m_log->info(QStringLiteral("Settings disconnected"), m_id);
    m_connected = false;
    m_id.clear();
}
