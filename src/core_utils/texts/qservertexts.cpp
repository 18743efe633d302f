#include "texts/qservertexts.h"

#include "files/qsystemreport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

bool parseDvrReport(const QString& text, QDvrReport& report)
{
    report = QDvrReport();
    QServerReport parsed;
    if (!parseServerReport(text, &parsed))
        return false;
    report.appUptime = parsed.appUptime;
    report.sysUptime = parsed.sysUptime;
    report.recordTime = parsed.recordTime;
    report.recordUsed = parsed.recordUsed;
    report.recordSize = parsed.recordSize;
    return true;
}

int kolsStateCode(const QString& text)
{
    if (text.isEmpty())
        return 0;
    static const char* const known[] = { "Ready", "Connecting...", "Logging in...", "Connected", "Closed" };
    for (int i = 0; i < int(std::size(known)); ++i)
        if (text == QLatin1String(known[i]))
            return i + 1;
    return 6;
}

namespace {

// The connection manager joins two differing texts with " / "; a reason may hold a "/" of its own
// (a URL's "http://"), which separates nothing.
QStringList stateParts(const QString& text) { return text.split(QStringLiteral(" / ")); }

} // namespace

QString primaryStateText(const QString& text) { return stateParts(text).first().trimmed(); }

QString secondaryStateText(const QString& text)
{
    const QStringList parts = stateParts(text);
    return (parts.size() >= 2 ? parts.at(1) : parts.first()).trimmed();
}

QString normalizeStateText(const QString& text)
{
    QString out = text.trimmed();
    out.replace(QLatin1Char('/'), QLatin1Char('-'));
    return out;
}

namespace {

QString translatedState(const QString& text)
{
    if (text.isEmpty())
        return text;
    // The engine's state texts are in the default context; a text without a translation stays itself.
    return QCoreApplication::translate("QObject", text.toUtf8().constData());
}

} // namespace

QString serverStateText(const QString& text)
{
    // Shown as the parts are: a "/" within one stays.
    const QString primary = primaryStateText(text);
    const QString secondary = secondaryStateText(text);
    QString out = translatedState(primary);
    if (secondary != primary)
        out += QStringLiteral(" / ") + translatedState(secondary);
    return out;
}
