#include "app/qhuxstyle.h"

#include "dialogs/qcmddialog.h"

#include "qassert.h"
#include "services/settings/qsettingslocal.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

namespace {
bool g_darkStyle = false;

const char* const StyleNames[] = { "oem", "default", "win", "hux" };

// Where a style's sheet lies: the built-in ones in the resources, the others beside the program.
QString sourceOf(const QString& name, const QString& programFolder)
{
    if (name == QLatin1String("oem") || name == QLatin1String("default"))
        return QStringLiteral(":/data/%1_style.qss").arg(name);
    if (name == QLatin1String("win") || name == QLatin1String("hux"))
        return programFolder + QStringLiteral("/styles/%1_style.qss").arg(name);
    return QString();
}
} // namespace

QHuxStyle::QHuxStyle(QApplication* app, const QString& programFolder)
    : m_programFolder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
{
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(huxFile());
    m_app = app;
    Q_ASSERTL(app);
    for (const char* name : StyleNames)
        loadStyle(QLatin1String(name), sourceOf(QLatin1String(name), m_programFolder));
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &QHuxStyle::onFileChanged);
}

QString QHuxStyle::huxFile() const { return sourceOf(QStringLiteral("hux"), m_programFolder); }

QString QHuxStyle::storedStyle(const QString& guiFolder)
{
    const QSettings local(guiFolder + QStringLiteral("/hux.ini"), QSettings::IniFormat);
    return local.value(QStringLiteral("styleSettings/styleSheet"), QStringLiteral("hux")).toString();
}

QString QHuxStyle::styleSheet(const QString& name, const QString& programFolder)
{
    const QString source
        = sourceOf(name, programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder);
    QFile file(source);
    if (source.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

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
