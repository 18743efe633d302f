#pragma once

#include "kolsbackup/qkolsbackuprecords.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

// The texts of the backup queue's cells, without widgets.
namespace QKolsBackupTexts {

// "%1 MB" below 1024 MiB, else "%1 GB" with two decimals; a negative size (a manager that lies)
// shows as 0 MB.
QString sizeText(qint64 bytes);
// Empty for 0 or less; the time alone for today (of now), else date and time (Qt::TextDate).
QString timeText(qint64 msecs, const QDateTime& now);
// The state's text, or its number for a code outside 0-4.
QString stateText(qint32 state);
// "C1, C3, C5001": each channel plus one.
QString channelsText(const QList<qint32>& channels);
// The name cell's tool tip: name, range, channels and the player line.
QString summary(const QKolsBackupTaskData& task);

} // namespace QKolsBackupTexts
