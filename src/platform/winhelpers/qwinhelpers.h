#pragma once

#include "qregistrykey.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QSoundPlayer;
class QSystemPower;

// The desktop services the GUI root, the configuration and backup views, the alarm sounds and the
// domain login use, on Linux. Registry values live in an INI file (see QRegistryKey); programs
// are always started with an argument list, never through a shell.
namespace QWinHelpers {

// The engine option that must be true before shutdownSystem or logOff act.
constexpr const char* AllowShutdownOption = "system.allowShutdown";

// The effective user in the SID form used for Unix users ("S-1-22-1-" and the uid).
QString currentUserSid();
// The effective user's login name; empty when the user database has no entry for the uid.
QString currentUserName();
// The system's text for the calling thread's errno; empty when errno is 0.
QString lastErrorText();

// Starts playing the file and returns at once; false for a missing or unreadable file or when the
// player refuses.
bool playSoundFile(const QString& path);

// The embedded browser's emulation mode for the program, by the browser version in the registry
// stand-in ("svcVersion", else "Version", of HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Internet
// Explorer): major 8, 9, 10, 11 write 8888, 9999, 10001, 11001 as a number named after the program
// file under HKEY_CURRENT_USER\...\FeatureControl\FEATURE_BROWSER_EMULATION and give the write's
// result; no version or another major version gives true without writing.
bool setBrowserEmulation(const QString& programFileName);

// Starts the program detached with the arguments as they are, each one argument of the new
// process. Elevated starts go through the elevation program (pkexec) with the program's absolute
// path; false when the program or the elevation program cannot be found or started.
bool shellExecute(const QString& program, const QStringList& arguments, bool elevated);

// Power the machine off (or reboot) at once, or end the user's session; refused and logged unless
// setShutdownAllowed(true) was called.
void shutdownSystem(bool reboot);
void logOff();

// The "Shell" string of "Software\Microsoft\Windows\CurrentVersion\Policies\System" under
// HKEY_USERS\<SID>, or under HKEY_CURRENT_USER without a SID; empty when absent or when the SID
// is not of the form S-1-n-n...
QString shellPolicy(const QString& userSid);

// Starts the player program detached with "-path", the folder and "-play"; false for an empty
// folder or when the program cannot be started.
bool startPlayer(const QString& folder);

// Ends by force (SIGKILL) every process of the effective user whose executable file is named
// programName, this process excepted, and waits up to timeoutMs until they are gone (a process
// ended but not yet reaped by its parent counts as gone); other users' processes are never
// touched. Gives the number of processes signalled.
int endProcessesByName(const QString& programName, int timeoutMs = 5000);

// The lock of one running process per path, in place of a named mutex: a kernel lock (flock) on the
// file, held while the object lives, whatever way it ends; a process that has ended (a crash, a
// SIGKILL, a zombie its parent has not reaped yet) holds nothing. The file notes the holder's
// process id.
class QRunLock
{
public:
    ~QRunLock();
    QRunLock(const QRunLock&) = delete;
    QRunLock& operator=(const QRunLock&) = delete;
    bool isLocked() const { return m_fd >= 0; }

private:
    QRunLock() = default;
    friend std::unique_ptr<QRunLock> takeRunLock(const QString& path, qint64* holder);
    int m_fd = -1;
    QString m_path;
};

// Null when another running process holds the lock, *holder then its process id (0 when unknown);
// a lock that cannot be made at all (a read-only folder) comes back unlocked, and the caller goes on
// unguarded.
std::unique_ptr<QRunLock> takeRunLock(const QString& path, qint64* holder = nullptr);

QRegistryKey openRegistryKey(QRegistryRoot root, const QString& path, bool readOnly);
QString readRegistryString(const QRegistryKey& key, const QString& name);
bool writeRegistryDword(const QRegistryKey& key, const QString& name, quint32 value);

// Process-wide settings of these helpers; each may be changed at any time from any thread.

// The INI file behind the registry functions; the default is "Hux/registry.ini" in the user's
// configuration folder. An empty path restores the default.
void setRegistryFile(const QString& path);
QString registryFile();

// Whether shutdownSystem and logOff may act (the engine sets it from AllowShutdownOption); false
// until set.
void setShutdownAllowed(bool allowed);
bool isShutdownAllowed();

// Back ends; null restores the default (logind, Qt Multimedia).
void setSystemPower(std::shared_ptr<QSystemPower> power);
void setSoundPlayer(std::shared_ptr<QSoundPlayer> player);

// The program that runs elevated starts; the default "pkexec" is looked up on the PATH. Empty
// restores the default.
void setElevationProgram(const QString& program);
QString elevationProgram();

// The player program; the default is "revuon" in the application's folder. Empty restores
// the default.
void setPlayerProgram(const QString& program);
QString playerProgram();

// What shellExecute hands its calls to instead of starting them (tests record them); null restores
// starting the programs.
using ShellExecutor = std::function<bool(const QString& program, const QStringList& arguments, bool elevated)>;
void setShellExecutor(ShellExecutor executor);

// The installation folder of the external plate-recognition program NumberOK: the folder set with
// setNumberOkFolder when one is set, else "C:/Program Files/NumberOk3", else
// "C:/Program Files (x86)/NumberOk3"; the first that exists, as an absolute path, or empty when
// none does. An empty folder restores the two defaults.
void setNumberOkFolder(const QString& folder);
QString numberOkFolder();

} // namespace QWinHelpers
