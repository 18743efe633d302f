#include "files/qbuildinfo.h"

#include "huxbuildinfo.h"

#include <QtCore/QSysInfo>

QString buildFileVersion() { return QStringLiteral(HUX_VERSION_TEXT); }

QDate buildDay() { return QDate::fromString(QStringLiteral(HUX_BUILD_DATE_TEXT), QStringLiteral("yyyy-MM-dd")); }

QTime buildTime() { return QTime::fromString(QStringLiteral(HUX_BUILD_TIME_TEXT), QStringLiteral("hh:mm:ss")); }

QString buildDate() { return buildDay().toString(QStringLiteral("yyyy_MM_dd")); }

QString buildArchitecture() { return sizeof(void*) == 8 ? QStringLiteral("64-bit") : QStringLiteral("32-bit"); }

QString buildArchitectureName()
{
#if defined(__x86_64__)
    return QStringLiteral("x64");
#else
    return QSysInfo::buildCpuArchitecture();
#endif
}
