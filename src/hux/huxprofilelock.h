#pragma once

#include <QtCore/QLockFile>
#include <QtCore/QString>

#include <memory>

// One running hux per profile folder: a second start on a folder in use would load the settings
// the first holds and later write its own over the first's changes (and share its log, archive
// and ports). The lock is a QLockFile in the folder, held for the whole run; a lock left by a
// process that is gone (a crash, a zombie its parent has not reaped yet) is taken over.
namespace huxprofilelock {

// The exit code of a start that found its profile in use.
constexpr int ProfileInUseExitCode = 4;

// The lock file's name in the profile folder.
QString lockPath(const QString& folder);

// Takes the folder's lock (making the folder when there is none yet); null when another running
// process holds it, *holder then its process id (0 when unknown).
std::unique_ptr<QLockFile> take(const QString& folder, qint64* holder = nullptr);

// The text a start on a profile in use shows and writes to the error output.
QString inUseText(const QString& folder, qint64 holder);

} // namespace huxprofilelock

namespace huxprofilelock {

// A start that found its profile in use: the text on the error output and in a box on the screen,
// which SIGINT and SIGTERM close as they close hux; returns ProfileInUseExitCode. Nothing of the
// profile is read or written. After huxsignals::install.
int refuse(const QString& folder, qint64 holder);

} // namespace huxprofilelock
