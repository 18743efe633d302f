#include "qtillgrablock.h"

#include <QtCore/QDir>

namespace tillgrablock {

QString displayKey(const QString& display)
{
    QString key = display.trimmed();
    // ":0.1" is screen 1 of ":0"; the part after the last colon is "display[.screen]".
    const int colon = key.lastIndexOf(QLatin1Char(':'));
    const int dot = key.indexOf(QLatin1Char('.'), colon + 1);
    if (colon >= 0 && dot > colon)
        key.truncate(dot);
    for (QChar& c : key) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('-') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    }
    return key.isEmpty() ? QStringLiteral("none") : key.left(100);
}

QString lockPath(const QString& runtimeFolder, const QString& display)
{
    return QDir(runtimeFolder).filePath(QStringLiteral("tillgrab-%1.lock").arg(displayKey(display)));
}

QString alreadyRunningText(const QString& display, qint64 holder)
{
    const QString by = holder > 0 ? QStringLiteral(" (process %1)").arg(holder) : QString();
    return QStringLiteral("Tillgrab is already running on the display \"%1\"%2: this one ends, so that no "
                          "scan is posted twice.")
        .arg(display.isEmpty() ? QStringLiteral("none") : display, by);
}

} // namespace tillgrablock
