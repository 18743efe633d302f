#pragma once

#include <QtCore/QString>

// One Tillgrab per X display: the keys of the display reach every Tillgrab that reads them, and two
// would post each scan twice. The lock is a file in the user's runtime folder named after the
// display (its screen number left off: the screens of one server share its keyboards), held for
// the whole run (QWinHelpers::takeRunLock, a kernel lock). Tillsetup ends Tillgrabs by force before
// it starts its own; an ended one holds nothing.
namespace tillgrablock {

// The exit code of a start on a display that has its Tillgrab.
constexpr int AlreadyRunningExitCode = 4;

// The display as the lock names it: "localhost:10.0" is "localhost_10", an empty one "none".
QString displayKey(const QString& display);
// The lock file of that display in the runtime folder.
QString lockPath(const QString& runtimeFolder, const QString& display);
// The text a second start writes before it ends; holder is the running one's process id (0 when
// unknown).
QString alreadyRunningText(const QString& display, qint64 holder);

} // namespace tillgrablock
