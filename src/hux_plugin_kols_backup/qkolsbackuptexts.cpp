#include "qkolsbackuptexts.h"

#include "qassert.h"
#include "texts/qtimestamp.h"

#include <QtCore/QCoreApplication>

namespace QKolsBackupTexts {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QKolsBackupConfigurationView", text); }

} // namespace

QString sizeText(qint64 bytes)
{
    if (!Q_ASSERTL(bytes >= 0))
        bytes = 0;
    const qint64 mebibytes = bytes / 1048576;
    if (mebibytes < 1024)
        return QStringLiteral("%1 MB").arg(mebibytes);
    return QStringLiteral("%1 GB").arg(double(mebibytes) / 1024.0, 0, 'f', 2);
}

QString timeText(qint64 msecs, const QDateTime& now)
{
    if (msecs <= 0)
        return QString();
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(msecs);
    if (at.date() == now.date())
        return at.time().toString(Qt::TextDate);
    return at.toString(Qt::TextDate);
}

QString stateText(qint32 state)
{
    switch (state) {
    case 0:
        return tr("Waiting ...");
    case 1:
        return tr("Running ...");
    case 2:
        return tr("Finished");
    case 3:
        return tr("Error!");
    case 4:
        return tr("Connection error!");
    default:
        return QString::number(state);
    }
}

QString channelsText(const QList<qint32>& channels)
{
    QString text;
    for (qint32 c : channels)
        text += QStringLiteral(", C%1").arg(qint64(c) + 1);
    return text.mid(2);
}

QString summary(const QKolsBackupTaskData& task)
{
    QString html = QStringLiteral(
        "<html><table text-align=\"left\" border=0 cellspacing=2 cellpadding=5 valign=middle>");
    html += QStringLiteral("<tr><th colspan=2 bgcolor=black><big><font color=white>%1</font></big></th></tr>")
                .arg(task.taskName.toHtmlEscaped());
    const QString row = QStringLiteral("<tr><td><p style='white-space:pre'>%1</p></td><td>%2</tr>");
    html += row.arg(QStringLiteral("Backup data from :"), QTimestamp::toString(task.time1));
    html += row.arg(QStringLiteral("Backup data to :"), QTimestamp::toString(task.time2));
    const QString cell = QStringLiteral("<tr><td colspan=2>%1</td></tr>");
    html += cell.arg(channelsText(task.channels));
    if (task.player)
        html += cell.arg(tr("add player"));
    html += QStringLiteral("</table></html>");
    return html;
}

} // namespace QKolsBackupTexts
