#pragma once

// Where a backup puts what: the data folder (the downloaded files and location.ini), and with the
// player flag a copy of the player bundle beside it with its start script at the top, so that the
// folder can be carried to another computer and played there.

#include "kolsbackup/qkolsbackuprecords.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>

namespace QKolsBackupFolder {

// destinationPath + "/data" with the player flag, else destinationPath made absolute.
QString dataPath(const QKolsBackupTaskData& task);
// destinationPath + "/player", made absolute.
QString playerPath(const QKolsBackupTaskData& task);

// The player bundle's folder: "backup" beside the program.
QString playerSource(const QString& programFolder);

// Copies the bundle at `source` into playerPath(destination) (files, sub-folders and mode bits; a
// link only when it points inside the bundle; no hidden file) and its "START.sh" into the destination
// itself. A file that exists already is kept, and a file that cannot be copied is skipped: the copy
// never fails a backup. Answers false with "Can't find player directory <path>" in *error when the
// bundle is missing.
bool copyPlayer(const QString& source, const QKolsBackupTaskData& task, QString* error = nullptr);

// The text of location.ini: two lines per channel, in the task's order, "[CHANNEL%03d]" and
// "NAME=<name of that video item>", ended by CR LF, in the archive text codec. `videoName` answers
// the server's video item name by index (empty when it has none); without it (the server is not in
// the device model) the file is empty. Line breaks in a name become blanks, so that a name cannot
// start a section of its own.
QByteArray locationIniText(const QList<qint32>& channels, const std::function<QString(int)>& videoName);

// Writes location.ini into the data folder whole (an old one stays when the new one cannot be
// written); false when it cannot be written, with the system's reason.
bool writeLocationIni(const QString& dataPath, const QByteArray& text, QString* reason = nullptr);

} // namespace QKolsBackupFolder
