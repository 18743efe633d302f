#include "app/qhuxstyle.h"

#include "dialogs/qcmddialog.h"

#include "qassert.h"
#include "services/settings/qsettingslocal.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

namespace {
bool g_darkStyle = false;
} // namespace

QHuxStyle::QHuxStyle(QApplication* app, const QString& programFolder)
    : m_programFolder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
{
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(huxFile());
    m_app = app;
    Q_ASSERTL(app);
    loadStyle(QStringLiteral("oem"), QStringLiteral(":/data/oem_style.qss"));
    loadStyle(QStringLiteral("default"), QStringLiteral(":/data/default_style.qss"));
    loadStyle(QStringLiteral("win"), m_programFolder + QStringLiteral("/styles/win_style.qss"));
    loadStyle(QStringLiteral("hux"), huxFile());
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &QHuxStyle::onFileChanged);
}

QString QHuxStyle::huxFile() const { return m_programFolder + QStringLiteral("/styles/hux_style.qss"); }

bool QHuxStyle::loadStyle(const QString& name, const QString& source)
{
    if (m_styles.contains(name))
        return false;
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    m_styles.insert(name, QString::fromUtf8(file.readAll()));
    return true;
}

bool QHuxStyle::setAppStyle(const QString& name)
{
    const auto it = m_styles.constFind(name);
    if (it == m_styles.constEnd())
        return false;
    {
        QSettingsLocal settings(QStringLiteral("styleSettings"));
        settings.setValue(QStringLiteral("styleSheet"), name);
    }
    m_current = name;
    QCmdDialog::setBuiltInStyle(isBuiltInStyle());
    if (m_app)
        m_app->setStyleSheet(it.value());
    g_darkStyle = name == QLatin1String("hux") || name == QLatin1String("oem");
    emit styleChanged(name);
    return true;
}

bool QHuxStyle::isBuiltInStyle() const { return m_current == QLatin1String("hux") || m_current == QLatin1String("oem"); }

bool QHuxStyle::isDarkStyle() { return g_darkStyle; }

void QHuxStyle::restoreStyle()
{
    QString name;
    {
        QSettingsLocal settings(QStringLiteral("styleSettings"));
        name = settings.value(QStringLiteral("styleSheet"), QStringLiteral("hux")).toString();
    }
    if (!setAppStyle(name))
        setAppStyle(QStringLiteral("default"));
}

void QHuxStyle::onFileChanged(const QString& path)
{
    Q_UNUSED(path)
    qDebug("Style file has changed !");
    QTimer::singleShot(m_reloadDelay, this, &QHuxStyle::updateStyle);
}

void QHuxStyle::updateStyle()
{
    m_styles.remove(QStringLiteral("hux"));
    loadStyle(QStringLiteral("hux"), huxFile());
    if (!m_current.isEmpty())
        setAppStyle(m_current);
    // An editor that replaces the file leaves the watch on the old one.
    m_watcher->removePath(huxFile());
    m_watcher->addPath(huxFile());
}
