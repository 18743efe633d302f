#pragma once

#include <QtCore/QString>

// One Tillgrab per X server: the keys of the server reach every Tillgrab that reads them, and two
// would post each scan twice. The lock is a selection of the server itself (QServerLock), which its
// screens share as they share its keyboards: any name of the server (":5", "unix:5", ":5.1") and
// any environment (another or no runtime folder) meets it. The server drops it with the holder's
// connection, however the holder ends; Tillsetup ends Tillgrabs by force before it starts its own.
// Where no server answers, a file in the user's runtime folder named after the display text stands
// in (QWinHelpers::takeRunLock, a kernel lock).
namespace tillgrablock {

// The selection the running Tillgrab owns on its X server; its owner window carries the holder's
// process id (_NET_WM_PID).
constexpr const char* SelectionName = "HUX_TILLGRAB";

// Holds the server's selection for as long as it lives (its own connection to the server).
class QServerLock
{
public:
    enum class Outcome { Taken, Held, NoServer };

    QServerLock() = default;
    ~QServerLock();
    QServerLock(const QServerLock&) = delete;
    QServerLock& operator=(const QServerLock&) = delete;

    // display: the server's name, DISPLAY's when empty. Held gives the owner's process id in
    // *holder (0 when it says none); NoServer when no server answers or the selection cannot be set.
    Outcome take(const QByteArray& display, qint64* holder);

private:
    void* m_display = nullptr;
};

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
