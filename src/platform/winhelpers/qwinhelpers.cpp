#include "qwinhelpers.h"

#include "qlogindpower.h"
#include "qmultimediasoundplayer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <unistd.h>
#include <vector>

Q_LOGGING_CATEGORY(lcWinHelpers, "hux.winhelpers")

namespace {

struct Settings
{
    std::mutex mutex;
    QString registryFile;
    bool shutdownAllowed = false;
    std::shared_ptr<QSystemPower> power;
    std::shared_ptr<QSoundPlayer> player;
    QString elevationProgram;
    QString playerProgram;
    QString numberOkFolder;
    QWinHelpers::ShellExecutor shellExecutor;
};

Settings& settings()
{
    static Settings s;
    return s;
}

std::shared_ptr<QSystemPower> systemPower()
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.power)
        s.power = std::make_shared<QLogindPower>();
    return s.power;
}

std::shared_ptr<QSoundPlayer> soundPlayer()
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.player)
        s.player = std::make_shared<QMultimediaSoundPlayer>();
    return s.player;
}

// The absolute path of an executable given by name (looked up on the PATH) or by path.
QString resolveExecutable(const QString& program)
{
    if (program.isEmpty())
        return QString();
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

bool startDetached(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // A started program must not write into our terminal or log output.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached())
        return true;
    qCWarning(lcWinHelpers).noquote() << "Cannot start" << program;
    return false;
}

} // namespace

namespace QWinHelpers {

QString currentUserSid() { return QStringLiteral("S-1-22-1-%1").arg(qulonglong(geteuid())); }

QString currentUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
        return QString();
    return QString::fromLocal8Bit(found->pw_name);
}

QString lastErrorText()
{
    const int error = errno;
    if (error == 0)
        return QString();
    char buffer[256] = {};
    // The GNU variant may return a static text instead of filling the buffer.
    const char* text = strerror_r(error, buffer, sizeof(buffer));
    return QString::fromLocal8Bit(text ? text : buffer);
}

bool playSoundFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return false;
    return soundPlayer()->play(info.absoluteFilePath());
}

bool setBrowserEmulation(const QString& programFileName)
{
    const QRegistryKey browser = openRegistryKey(
        QRegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer"), true);
    QString version = readRegistryString(browser, QStringLiteral("svcVersion"));
    if (version.isEmpty())
        version = readRegistryString(browser, QStringLiteral("Version"));
    if (version.isEmpty())
        return true;
    bool ok = false;
    const int major = version.section(QLatin1Char('.'), 0, 0).toInt(&ok);
    quint32 mode = 0;
    switch (ok ? major : 0) {
    case 8:
        mode = 8888;
        break;
    case 9:
        mode = 9999;
        break;
    case 10:
        mode = 10001;
        break;
    case 11:
        mode = 11001;
        break;
    default:
        return true;
    }
    const QRegistryKey emulation = openRegistryKey(QRegistryRoot::CurrentUser,
        QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION"),
        false);
    return writeRegistryDword(emulation, programFileName, mode);
}

bool shellExecute(const QString& program, const QStringList& arguments, bool elevated)
{
    if (program.isEmpty())
        return false;
    ShellExecutor executor;
    {
        Settings& s = settings();
        std::lock_guard<std::mutex> lock(s.mutex);
        executor = s.shellExecutor;
    }
    if (executor)
        return executor(program, arguments, elevated);
    if (!elevated)
        return startDetached(program, arguments);

    // pkexec takes options before the program; an absolute path can never be read as one.
    const QString target = resolveExecutable(program);
    const QString elevator = resolveExecutable(elevationProgram());
    if (target.isEmpty() || elevator.isEmpty()) {
        qCWarning(lcWinHelpers).noquote()
            << "Cannot start" << program << "elevated: program or" << elevationProgram() << "not found";
        return false;
    }
    return startDetached(elevator, QStringList(target) + arguments);
}

void shutdownSystem(bool reboot)
{
    if (!isShutdownAllowed()) {
        qCWarning(lcWinHelpers).noquote() << (reboot ? "Reboot" : "Shutdown") << "refused: the option"
                                          << AllowShutdownOption << "is not set";
        return;
    }
    if (!systemPower()->powerOff(reboot))
        qCWarning(lcWinHelpers).noquote() << (reboot ? "Reboot" : "Shutdown") << "failed";
}

void logOff()
{
    if (!isShutdownAllowed()) {
        qCWarning(lcWinHelpers).noquote()
            << "Log off refused: the option" << AllowShutdownOption << "is not set";
        return;
    }
    if (!systemPower()->terminateSession())
        qCWarning(lcWinHelpers).noquote() << "Log off failed";
}

QString shellPolicy(const QString& userSid)
{
    static const QString policyPath
        = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System");
    // The SID becomes part of a key path: only the plain S-1-n-n... form may get there.
    static const QRegularExpression sidForm(QStringLiteral("^S-1(-[0-9]+)+$"));
    QRegistryKey key;
    if (userSid.isEmpty()) {
        key = openRegistryKey(QRegistryRoot::CurrentUser, policyPath, true);
    } else {
        if (!sidForm.match(userSid).hasMatch())
            return QString();
        key = openRegistryKey(QRegistryRoot::Users, userSid + QLatin1Char('\\') + policyPath, true);
    }
    return readRegistryString(key, QStringLiteral("Shell"));
}

bool startPlayer(const QString& folder)
{
    const QString program = playerProgram();
    if (folder.isEmpty() || program.isEmpty())
        return false;
    return startDetached(program, { QStringLiteral("-path"), folder, QStringLiteral("-play") });
}

QRegistryKey openRegistryKey(QRegistryRoot root, const QString& path, bool readOnly)
{
    return QRegistryKey::open(registryFile(), root, path, readOnly);
}

QString readRegistryString(const QRegistryKey& key, const QString& name) { return key.readString(name); }

bool writeRegistryDword(const QRegistryKey& key, const QString& name, quint32 value)
{
    return key.writeDword(name, value);
}

void setRegistryFile(const QString& path)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.registryFile = path;
}

QString registryFile()
{
    Settings& s = settings();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.registryFile.isEmpty())
            return s.registryFile;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Hux/registry.ini");
}

void setShutdownAllowed(bool allowed)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.shutdownAllowed = allowed;
}

bool isShutdownAllowed()
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.shutdownAllowed;
}

void setSystemPower(std::shared_ptr<QSystemPower> power)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.power = std::move(power);
}

void setSoundPlayer(std::shared_ptr<QSoundPlayer> player)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.player = std::move(player);
}

void setElevationProgram(const QString& program)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.elevationProgram = program;
}

QString elevationProgram()
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.elevationProgram.isEmpty() ? QStringLiteral("pkexec") : s.elevationProgram;
}

void setPlayerProgram(const QString& program)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.playerProgram = program;
}

QString playerProgram()
{
    Settings& s = settings();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.playerProgram.isEmpty())
            return s.playerProgram;
    }
    if (!QCoreApplication::instance())
        return QString();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/revuon");
}

void setShellExecutor(ShellExecutor executor)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.shellExecutor = std::move(executor);
}

void setNumberOkFolder(const QString& folder)
{
    Settings& s = settings();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.numberOkFolder = folder;
}

QString numberOkFolder()
{
    QString configured;
    {
        Settings& s = settings();
        std::lock_guard<std::mutex> lock(s.mutex);
        configured = s.numberOkFolder;
    }
    QStringList candidates;
    if (!configured.isEmpty())
        candidates << configured;
    else
        candidates << QStringLiteral("C:/Program Files/NumberOk3") << QStringLiteral("C:/Program Files (x86)/NumberOk3");
    for (const QString& folder : candidates) {
        const QFileInfo info(folder);
        if (info.isDir())
            return info.absoluteFilePath();
    }
    return QString();
}

} // namespace QWinHelpers
