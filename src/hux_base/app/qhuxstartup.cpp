#include "app/qhuxstartup.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

#include <cstdlib>

namespace QHuxStartup {

QString programFolder() { return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path(); }

bool readHighDpiSetting(const QString& folder)
{
    QSettings file(folder + QStringLiteral("/hux.ini"), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("Hux"));
    return file.value(QStringLiteral("hux.highdpi"), false).toBool();
}

std::optional<Qt::ApplicationAttribute> openGlAttribute(const QString& value)
{
    if (value.compare(QLatin1String("angle"), Qt::CaseInsensitive) == 0)
        return Qt::AA_UseOpenGLES;
    if (value == QLatin1String("software"))
        return Qt::AA_UseSoftwareOpenGL;
    if (value == QLatin1String("desktop"))
        return Qt::AA_UseDesktopOpenGL;
    return std::nullopt;
}

void selectOpenGlMode(const QString& value)
{
    const auto attribute = openGlAttribute(value);
    if (!attribute)
        return;
    QCoreApplication::setAttribute(*attribute);
    if (*attribute == Qt::AA_UseSoftwareOpenGL)
        ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

void registerLayoutTitles()
{
    static const char* const titles[] = { QT_TRANSLATE_NOOP("QHux", "Standard layouts"), QT_TRANSLATE_NOOP("QHux", "1x1 grid, 1 camera"), QT_TRANSLATE_NOOP("QHux", "2x2 grid, 4 cameras"),
        QT_TRANSLATE_NOOP("QHux", "4x4 grid, 7 cameras"), QT_TRANSLATE_NOOP("QHux", "4x4 grid, 8 cameras"), QT_TRANSLATE_NOOP("QHux", "4x4 grid, 8 cameras"), QT_TRANSLATE_NOOP("QHux", "3x3 grid, 9 cameras"),
        QT_TRANSLATE_NOOP("QHux", "4x4 grid, 10 cameras"), QT_TRANSLATE_NOOP("QHux", "4x4 grid, 13 cameras"), QT_TRANSLATE_NOOP("QHux", "4x4 grid, 16 cameras"), QT_TRANSLATE_NOOP("QHux", "8x8 grid, 16 cameras"),
        QT_TRANSLATE_NOOP("QHux", "8x8 grid, 19 cameras"), QT_TRANSLATE_NOOP("QHux", "5x5 grid, 25 cameras"), QT_TRANSLATE_NOOP("QHux", "8x8 grid, 34 cameras"), QT_TRANSLATE_NOOP("QHux", "6x6 grid, 36 cameras"),
        QT_TRANSLATE_NOOP("QHux", "7x7 grid, 49 cameras"), QT_TRANSLATE_NOOP("QHux", "8x8 grid, 49 cameras"), QT_TRANSLATE_NOOP("QHux", "8x8 grid, 49 cameras"), QT_TRANSLATE_NOOP("QHux", "8x8 grid, 64 cameras"),
        QT_TRANSLATE_NOOP("QHux", "9x9 grid, 81 cameras"), QT_TRANSLATE_NOOP("QHux", "10x10 grid, 100 cameras"), QT_TRANSLATE_NOOP("QHux", "11x11 grid, 121 cameras"), QT_TRANSLATE_NOOP("QHux", "12x12 grid, 144 cameras"),
        QT_TRANSLATE_NOOP("QHux", "4x3 display and 16x9 cameras"), QT_TRANSLATE_NOOP("QHux", "4x5 grid, 5 cameras"), QT_TRANSLATE_NOOP("QHux", "4x5 grid, 8 cameras"), QT_TRANSLATE_NOOP("QHux", "3x4 grid, 12 cameras"),
        QT_TRANSLATE_NOOP("QHux", "4x5 grid, 20 cameras"), QT_TRANSLATE_NOOP("QHux", "5x7 grid, 35 cameras"), QT_TRANSLATE_NOOP("QHux", "7x9 grid, 63 cameras"), QT_TRANSLATE_NOOP("QHux", "16x9 display and 4x3 cameras"),
        QT_TRANSLATE_NOOP("QHux", "5x4 grid, 5 cameras"), QT_TRANSLATE_NOOP("QHux", "5x4 grid, 8 cameras"), QT_TRANSLATE_NOOP("QHux", "4x3 grid, 12 cameras"), QT_TRANSLATE_NOOP("QHux", "5x4 grid, 20 cameras"),
        QT_TRANSLATE_NOOP("QHux", "7x5 grid, 35 cameras"), QT_TRANSLATE_NOOP("QHux", "9x7 grid, 63 cameras") };
    for (const char* title : titles)
        (void)QCoreApplication::translate("QHux", title);
}

} // namespace QHuxStartup
