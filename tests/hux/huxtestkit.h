// Shared by the tests of the real hux program: its runner on a virtual X server, its log, and the
// HTTP API calls the tests make.
#pragma once

#include "../core_utils_network/nettesting.h"
#include "childprocess.h"
#include "fakeapp.h"
#include "fakecentralserver.h"
#include "fakedevicemanager.h"
#include "fakekolsserver.h"
#include "fakelog.h"
#include "freeport.h"
#include "fakeobjectmanager.h"
#include "alarmsystem/qalarmsystemmessages.h"
#include "door/qdoormessages.h"
#include "general/qcmdservermessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "odbcsqlite.h"
#include "objects/qiomanager.h"
#include "qcmdserializer.h"
#include "qmessagefamilies.h"
#include "lpr/qlprmessages.h"
#include "pos/qposmessages.h"
#include "vca/qvcamessages.h"
#include "qnetworkserver.h"
#include "qnetworksocketfactory.h"
#include "requiretool.h"
#include "rtsptestserverprocess.h"
#include "testreportserver.h"
#include "testtime.h"
#include "threadstacks.h"
#include "xvfbserver.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QDirIterator>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QSize>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtXml/QDomDocument>
#include <QtGui/QImage>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>


namespace {

// The lines of a log file from byte offset from on; the whole file when it is shorter than that
// (it was begun anew).
inline QStringList logLines(const QString& path, qint64 from = 0)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (from > 0 && from <= file.size())
        file.seek(from);
    return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

inline QStringList logTexts(const QString& path, qint64 from = 0)
{
    QStringList texts;
    for (const QString& line : logLines(path, from))
        texts << line.section(QStringLiteral(" | "), 3);
    return texts;
}

// The files of the program's log set whose first file is given ("log1.txt"), in the order they were
// written: a file that reached its size goes on in the next number, and past the fourth the oldest is
// dropped and the others move down one.
inline QStringList logSetFiles(const QString& first)
{
    QStringList files;
    const QString stem = first.left(first.size() - int(qstrlen("1.txt")));
    for (int n = 1; n <= 4; ++n) {
        const QString path = stem + QString::number(n) + QStringLiteral(".txt");
        if (QFile::exists(path))
            files << path;
    }
    return files;
}

// A file of a log set as a mark knows it: its inode, which a rotation's rename keeps, and its first
// bytes, since a file begun after one was dropped may get the dropped one's inode.
struct LogFileIdentity
{
    quint64 inode = 0;
    QByteArray head;
    static LogFileIdentity of(const QString& path, qint64 bytes)
    {
        LogFileIdentity identity;
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return identity;
        identity.inode = quint64(info.st_ino);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            identity.head = file.read(qMin<qint64>(bytes, 256));
        return identity;
    }
    bool operator==(const LogFileIdentity& o) const { return inode != 0 && inode == o.inode && head == o.head; }
};

// The log that the runs of one folder append to, read from a mark on: a run's lines are those after
// what the set's last file held when it started, so that an earlier run's line cannot answer a wait,
// and those of the files it went on in. Once the marked file is gone (rotated out, or begun anew),
// every line of the set is newer.
class RunLog
{
public:
    explicit RunLog(QString first) : m_path(std::move(first)) { }
    QString path() const { return m_path; }
    // What the set holds now is older; call it before the writer starts.
    void mark()
    {
        const QStringList files = logSetFiles(m_path);
        m_mark = files.isEmpty() ? 0 : QFileInfo(files.last()).size();
        m_marked = files.isEmpty() ? LogFileIdentity() : LogFileIdentity::of(files.last(), m_mark);
    }
    QStringList texts() const
    {
        const QStringList files = logSetFiles(m_path);
        int from = 0;
        while (from < files.size() && !(LogFileIdentity::of(files.at(from), m_mark) == m_marked))
            ++from;
        const bool found = from < files.size();
        QStringList out;
        for (int i = found ? from : 0; i < files.size(); ++i)
            out += logTexts(files.at(i), found && i == from ? m_mark : 0);
        return out;
    }
    // Every line of the set, earlier runs' too.
    QStringList allTexts() const
    {
        QStringList out;
        for (const QString& file : logSetFiles(m_path))
            out += logTexts(file);
        return out;
    }
    int count(const QString& text) const { return texts().count(text); }
    // Polls until count lines of text came after the mark; gives up at the deadline or once running
    // says the writer has gone.
    bool waitFor(const QString& text, int count, QDeadlineTimer deadline, const std::function<bool()>& running) const
    {
        while (this->count(text) < count && !deadline.hasExpired() && running())
            QThread::msleep(10);
        return this->count(text) >= count;
    }

private:
    QString m_path;
    LogFileIdentity m_marked;
    qint64 m_mark = 0;
};

inline void expectInOrder(const QStringList& texts, const QStringList& order)
{
    int last = -1;
    for (const QString& line : order) {
        const int at = texts.indexOf(line, last + 1);
        EXPECT_GT(at, last) << line.toStdString();
        if (at > last)
            last = at;
    }
}

// Not this installation's first start: no administrator tip, a pop-up that holds the keyboard and the
// pointer while it shows.
inline void withoutAdministratorTip(const QString& settingsPath)
{
    QSettings core(settingsPath + "/core/core.ini", QSettings::IniFormat);
    core.setValue("core/showAdministratorToolTip", false);
}

// The left panel of window n0's live tab as a first run stored it: its first item shows the view
// (type and title) in place of its own when first is given, and each of stacked comes below it as an
// item of its own, in order. False when no run stored the panel yet.
inline bool storeLeftPanelViews(const QString& settingsPath, const QStringList& first, const QList<QStringList>& stacked = {})
{
    QSettings ini(settingsPath + "/local/windown0.ini", QSettings::IniFormat);
    const QString panel = QStringLiteral("windown0.MainView.LiveView.leftPanel");
    QStringList items = ini.value(panel + "/viewUuidList").toStringList();
    if (items.isEmpty())
        return false;
    const auto store = [&](const QString& item, const QStringList& view, int number) {
        const QString group = panel + '.' + item + '/';
        ini.setValue(group + "viewTypes", view.value(0));
        ini.setValue(group + "viewTitles", view.value(1));
        ini.setValue(group + "viewUuids", view.value(0) + QStringLiteral("%1").arg(number, 32, 10, QLatin1Char('0')));
    };
    if (first.size() == 2)
        store(items.first(), first, 1);
    for (int i = 0; i < stacked.size(); ++i) {
        const QString item = QStringLiteral("stacked%1").arg(i + 1);
        store(item, stacked.at(i), i + 2);
        items << item;
    }
    ini.setValue(panel + "/viewUuidList", items);
    // The splitter's stored sizes belong to the items as they were: the panel shares its height out anew.
    ini.remove(panel + "/viewSizes");
    ini.sync();
    return ini.status() == QSettings::NoError;
}

// One run of the real program with folders of its own and, in its GUI settings, an address book
// whose first profile is the local profile "local"; "-s 1" connects it at start.
class HuxRun
{
public:
    // folder: where settings and logs live (a folder of its own when empty), so that runs can follow
    // one another on the same settings; screens: the virtual X server's screen sizes.
    explicit HuxRun(const QString& program = QStringLiteral(HUX_BINARY), const QString& folder = QString(),
        const QStringList& screens = { QStringLiteral("1920x1080") })
        : m_xvfb(screens)
        , m_program(program)
        , m_path(folder.isEmpty() ? m_dir.path() : folder)
    {
        writeProfile(settingsPath());
    }
    // The kit's GUI settings in a GUI settings folder: the local profile first, no wizard.
    static void writeProfile(const QString& guiFolder)
    {
        QSettings ini(guiFolder + "/hux.ini", QSettings::IniFormat);
        QVariantMap local;
        local.insert("id", "local");
        local.insert("description", "Local");
        local.insert("serverManager", false);
        local.insert("port", 4321);
        ini.setValue("connectionAddressBook/addressList", QVariantList { local });
        ini.setValue("connectionAddressBook/version", 1);
        // Not a first start: nothing here answers the first-run wizard.
        ini.setValue("wizardSettings/showWizard", false);
    }
    // Later starts run on the default profile of the run's HOME (no "-settings_path"): the engine's
    // settings in defaultProfile(), the GUI's in its "gui", where the kit's profile is written.
    void useDefaultProfile()
    {
        m_defaultProfile = true;
        writeProfile(defaultProfile() + "/gui");
    }
    QString defaultProfile() const { return m_path + "/config/hux"; }
    // A program that died on a signal leaves its crash report in the log folder, which goes with the
    // road's temporary folder: when the road failed, the report's text is written to its output.
    ~HuxRun()
    {
        if (!::testing::Test::HasFailure() || m_process.state() != QProcess::NotRunning
            || m_process.exitStatus() != QProcess::CrashExit)
            return;
        std::fprintf(stderr, "%s ended on signal %d; the end of its error output:\n%s\n", qPrintable(m_program),
            m_process.exitCode(), m_process.readAllStandardError().right(16 * 1024).constData());
        const QFileInfoList reports
            = QDir(m_path + "/logs").entryInfoList({ QStringLiteral("minidump-*.txt") }, QDir::Files, QDir::Time);
        for (const QFileInfo& report : reports) {
            QFile file(report.filePath());
            if (file.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "%s:\n%s\n", qPrintable(report.fileName()), file.read(64 * 1024).constData());
        }
    }
    HuxRun(const HuxRun&) = delete;
    HuxRun& operator=(const HuxRun&) = delete;
    QString path() const { return m_path; }
    QString display() const { return m_xvfb.display(); }
    QString settingsPath() const { return m_path + "/settings"; }
    QString logFile() const { return m_log.path(); }
    // The whole log, earlier runs' lines too.
    QStringList texts() const { return m_log.allTexts(); }
    // The lines of this run: those written after its last start.
    QStringList runTexts() const { return m_log.texts(); }
    // For a failure message: whether the program runs, the files of its log folder with their sizes
    // and last lines (a run whose log rotated writes past log1.txt), and while it runs the stacks of
    // its threads, so that a start that hangs says where.
    QString whereItStands()
    {
        QString text = m_process.state() == QProcess::Running
            ? QStringLiteral("the program runs (process %1)").arg(m_process.processId())
            : QStringLiteral("the program has ended (exit code %1)").arg(m_process.exitCode());
        const QFileInfoList files = QDir(m_path + "/logs").entryInfoList({ QStringLiteral("*.txt") }, QDir::Files, QDir::Time);
        text += QStringLiteral("; its log folder holds %1 files").arg(files.size());
        for (const QFileInfo& file : files.mid(0, 8)) {
            const QStringList lines = logLines(file.filePath());
            text += QStringLiteral("\n%1, %2 bytes, its last lines:\n").arg(file.fileName()).arg(file.size())
                + lines.mid(qMax(0, lines.size() - 12)).join('\n').right(4000);
        }
        if (m_process.state() == QProcess::Running)
            text += "\nits threads:\n" + QString::fromLocal8Bit(threadStacksOf(m_process.processId(), 60000).right(24000));
        return text;
    }

    bool start(const QStringList& more = QStringList(), QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
    {
        if (m_xvfb.display().isEmpty())
            return false;
        env.insert("HOME", m_path);
        env.insert("XDG_CONFIG_HOME", m_path + "/config");
        m_process.setProcessEnvironment(m_xvfb.environment(env));
        m_log.mark();
        const QStringList settings = m_defaultProfile ? QStringList() : QStringList { "-settings_path", settingsPath() };
        m_process.start(m_program, settings + QStringList { "-log_path", m_path + "/logs" } + more);
        return m_process.waitForStarted(hux_test::scaledMsec(10000));
    }
    // Waits for count lines of text from this run (see RunLog) while the program runs.
    bool waitFor(const QString& text, int msec = 30000, int count = 1)
    {
        return m_log.waitFor(text, count, hux_test::scaledDeadline(msec), [this] { return m_process.state() == QProcess::Running; });
    }
    void signal(int number) { ::kill(static_cast<pid_t>(m_process.processId()), number); }
    // Kills the program's X server, as a display that is lost.
    void killDisplay() { m_xvfb.kill(); }
    // Sends the program's X server a signal (SIGSTOP freezes the display, SIGCONT lets it go on).
    void signalDisplay(int number) { m_xvfb.signal(number); }
    bool finish(int msec = 30000) { return m_process.waitForFinished(hux_test::scaledMsec(msec)); }
    QProcess& process() { return m_process; }

private:
    QTemporaryDir m_dir;
    XvfbServer m_xvfb;
    QString m_program;
    QString m_path;
    RunLog m_log { m_path + "/logs/log1.txt" };
    ChildProcess m_process;
    bool m_defaultProfile = false;
};



// A port nobody listens on now (the kernel's choice for port 0).
inline int freePort() { return freeLoopbackPort(); }

// A command to an object through the HTTP API; the answer's body, empty when curl failed.
inline QByteArray apiCall(int port, const QString& object, const QString& command, const QByteArray& body,
    const char* accept = "application/json")
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
        { "-s", "--max-time", "5", "--data-binary", QString::fromUtf8(body), "-H", QStringLiteral("Accept: ") + accept,
            QStringLiteral("http://127.0.0.1:%1/api/%2?object=%3").arg(port).arg(command, object) });
    if (!curl.waitForFinished(hux_test::scaledMsec(10000)) || curl.exitCode() != 0)
        return {};
    return curl.readAllStandardOutput();
}

inline QByteArray post(int port, const QString& command, const QByteArray& body)
{
    return apiCall(port, QStringLiteral("object.hardware"), command, body);
}

// The HTTP API on port for local callers, in the settings below folder.
inline void enableHttpApi(const QString& folder, int port)
{
    QSettings http(folder + "/settings/core/HttpConfig.ini", QSettings::IniFormat);
    http.setValue("HttpConfig/httpEnabled", true);
    http.setValue("HttpConfig/httpPort", port);
    http.setValue("HttpConfig/httpAPI", true);
    http.setValue("HttpConfig/httpAllowAnonymous", true); // from this machine: local rights
}

// The output channels HardwareChannelList names, as "<hardware channel>:<device channel>"; empty
// while the server does not answer yet. hardwareId receives their device's id.
inline QStringList outputChannels(int port, QString* hardwareId)
{
    const QJsonObject reply = QJsonDocument::fromJson(post(port, "HardwareChannelList", "{}")).object();
    QStringList out;
    for (const QJsonValue& value : reply.value("channelList").toArray()) {
        const QJsonObject c = value.toObject();
        if (c.value("channelType").toString() != QLatin1String("output"))
            continue;
        out << QStringLiteral("%1:%2").arg(c.value("hardwareChannel").toInt()).arg(c.value("deviceChannel").toInt());
        *hardwareId = c.value("hardwareId").toString();
    }
    return out;
}



// This machine's first IPv4 address outside 127.0.0.0/8; empty when it has none.
inline QString nonLoopbackAddress()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    QString found;
    for (ifaddrs* a = list; a && found.isEmpty(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        const in_addr address = reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &address, text, sizeof(text)))
            found = QString::fromLatin1(text);
    }
    ::freeifaddrs(list);
    return found;
}

// An address outside 127.0.0.1's range for a test that must call as a peer from elsewhere. A machine
// without one runs the current test again in a network namespace of its own, whose loopback device
// also holds a documentation address (192.0.2.1): true means go on with *address; false means the
// test already ran in the namespace (its result is this test's) and the caller returns.
inline bool outsideAddressOrRunInNamespace(QString* address)
{
    static const char* const marker = "HUX_TEST_OUTSIDE_NAMESPACE";
    if (qEnvironmentVariableIsSet(marker)) {
        EXPECT_EQ(QProcess::execute("ip", { "link", "set", "lo", "up" }), 0);
        EXPECT_EQ(QProcess::execute("ip", { "addr", "add", "192.0.2.1/32", "dev", "lo" }), 0);
    }
    *address = nonLoopbackAddress();
    if (!address->isEmpty())
        return true;
    if (qEnvironmentVariableIsSet(marker)) {
        ADD_FAILURE() << "the namespace has no outside address";
        return false;
    }
    for (const char* tool : { "unshare", "ip" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            // As HUX_SKIP_WITHOUT_TOOL: a failure under CI, where test.sh installed the tools.
            GTEST_MESSAGE_AT_(__FILE__, __LINE__, "",
                qEnvironmentVariableIsSet("CI") ? ::testing::TestPartResult::kFatalFailure
                                                : ::testing::TestPartResult::kSkip)
                << tool << " is missing and this machine has no address outside 127.0.0.0/8";
            return false;
        }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name());
    QProcess inner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(marker, "1");
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start("unshare", { "--net", "--map-root-user", QCoreApplication::applicationFilePath(), filter });
    EXPECT_TRUE(inner.waitForStarted(10000));
    const bool ended = inner.waitForFinished(600000);
    const QByteArray output = inner.readAll();
    EXPECT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return false;
}

// Runs the current test again in a network namespace of its own, as the namespace's root, with the
// marker set in its environment: servers on fixed ports of 127.0.0.1 and 127.0.0.2 (port 80 of a
// device that names none) meet no other test's. True inside, its loopback device up: go on. False
// outside, where the inner run's result became this test's (or the test was skipped, as
// HUX_SKIP_WITHOUT_TOOL does): the caller returns.
inline bool inOwnNetworkNamespace(const char* marker, int msec = 900000)
{
    if (qEnvironmentVariableIsSet(marker)) {
        EXPECT_EQ(QProcess::execute("ip", { "link", "set", "lo", "up" }), 0);
        return true;
    }
    QString missing;
    for (const char* tool : { "unshare", "ip", "xdotool" })
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing = QString::fromLatin1(tool) + QStringLiteral(" is missing");
    if (missing.isEmpty() && QProcess::execute("unshare", { "--net", "--map-root-user", "true" }) != 0)
        missing = QStringLiteral("no network namespace may be made here");
    if (!missing.isEmpty()) {
        GTEST_MESSAGE_AT_(__FILE__, __LINE__, "",
            qEnvironmentVariableIsSet("CI") ? ::testing::TestPartResult::kFatalFailure
                                            : ::testing::TestPartResult::kSkip)
            << missing.toStdString();
        return false;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name());
    QProcess inner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(marker), "1");
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start("unshare", { "--net", "--map-root-user", QCoreApplication::applicationFilePath(), filter });
    EXPECT_TRUE(inner.waitForStarted(10000));
    const bool ended = inner.waitForFinished(msec);
    const QByteArray output = inner.readAll();
    EXPECT_TRUE(ended) << output.toStdString();
    EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    return false;
}

// A JSON command to an object at host:port; the HTTP status (0 when curl failed or the answer did not
// come within maxMsec) and the body.
inline int apiStatus(const QString& host, int port, const QString& object, const QString& command, const QByteArray& body,
    QByteArray* answer, int maxMsec = 5000)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
        { "-s", "--max-time", QString::number(maxMsec / 1000.0), "--data-binary", QString::fromUtf8(body), "-H",
            "Accept: application/json", "-w",
            "\n%{http_code}", QStringLiteral("http://%1:%2/api/%3?object=%4").arg(host).arg(port).arg(command, object) });
    if (!curl.waitForFinished(qMax(10000, maxMsec + 5000)) || curl.exitCode() != 0)
        return 0;
    const QByteArray out = curl.readAllStandardOutput();
    const int cut = out.lastIndexOf('\n');
    if (answer)
        *answer = out.left(cut);
    return out.mid(cut + 1).toInt();
}

// The same command repeated until it is answered with 200 (the program is still starting) or the
// deadline passes; the last status.
inline int apiStatusOnceUp(const QString& host, int port, const QString& object, const QString& command,
    const QByteArray& body, QByteArray* answer, QDeadlineTimer deadline)
{
    int status = 0;
    while ((status = apiStatus(host, port, object, command, body, answer)) != 200 && !deadline.hasExpired())
        QThread::msleep(50);
    return status;
}

// A command to an object of the running hux through its HTTP API: the answer as JSON, the HTTP
// status in http.
inline QJsonObject archiveCall(int port, const QString& object, const QString& command, const QJsonObject& body, int* http)
{
    QByteArray answer;
    *http = apiStatus(QStringLiteral("127.0.0.1"), port, object, command,
        QJsonDocument(body).toJson(QJsonDocument::Compact), &answer);
    return QJsonDocument::fromJson(answer).object();
}

// Caps the media files of the archive location at mb MiB, so that finished files reach the index
// while a test waits. No command sets this value.
inline bool limitArchiveFileSize(const QString& archivePath, int mb)
{
    QFile ini(archivePath + "/location.ini");
    if (!ini.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = ini.readAll();
    ini.close();
    const QByteArray line = "MAX_FILE_SIZE_MB=" + QByteArray::number(mb) + "\r\n";
    const int section = text.indexOf("[LOCATION]");
    if (section < 0)
        text += "\r\n[LOCATION]\r\n" + line;
    else
        text.insert(text.indexOf('\n', section) + 1, line);
    return ini.open(QIODevice::WriteOnly | QIODevice::Truncate) && ini.write(text) == text.size();
}

// Makes the local archive in data (its location file capping media files at fileMb MiB), gives it
// 64 MiB and adds live camera channel number at mode 2 with 5 s of pre-alarm. Call it inside
// ASSERT_NO_FATAL_FAILURE.
inline void addArchiveChannel(int port, const QString& data, const QString& archivePath, int fileMb, int number)
{
    const QString storage = QStringLiteral("object.archive.local.storage");
    int http = 0;
    // The archive's objects are made when the engine has started, which may be after a camera is
    // listed: the first command goes again while its object is not there yet ("Not found").
    QDeadlineTimer up = hux_test::scaledDeadline(60000);
    do
        archiveCall(port, storage, "ArchiveAddPath", { { "path", data } }, &http);
    while (http == 404 && !up.hasExpired() && (QThread::msleep(100), true));
    ASSERT_EQ(http, 200);
    ASSERT_TRUE(limitArchiveFileSize(archivePath, fileMb));
    archiveCall(port, storage, "ArchiveSetPathSize", { { "path", data }, { "sizeMb", 64 } }, &http);
    ASSERT_EQ(http, 200);
    const QJsonObject info { { "id", QStringLiteral("video..live..0..hux..%1").arg(number) }, { "streamNumber", 0 },
        { "recMode", 2 }, { "name", "" }, { "disconnectDVR", false }, { "bufferSize", 5 }, { "bufferIFrames", false },
        { "allocatedMemory", 0 }, { "elementsInQueue", 0 } };
    archiveCall(port, storage, "ArchiveAddChannel", { { "info", info } }, &http);
    ASSERT_EQ(http, 200);
}

inline QByteArray dvrs(int port, const QString& command, const QByteArray& body, const char* accept = "application/json")
{
    return apiCall(port, QStringLiteral("object.dvrs"), command, body, accept);
}

// Adds the fake Kols server to the program's root group as recording server dvrId ("kols.001")
// under name, on the defaults DvrGet gives a new server (it answers once the server list is up).
inline ::testing::AssertionResult addFakeKolsServer(int port, const FakeKolsServer& fake, const QString& name,
    QDeadlineTimer deadline, const QString& dvrId = QStringLiteral("kols.001"))
{
    QJsonObject info;
    while (info.isEmpty() && !deadline.hasExpired()) {
        info = QJsonDocument::fromJson(dvrs(port, "DvrGet", R"({"dvrId":"none"})")).object().value("dvr").toObject();
        if (info.isEmpty())
            QThread::msleep(50);
    }
    if (info.isEmpty())
        return ::testing::AssertionFailure() << "no server list";
    info.insert("dvrId", dvrId);
    info.insert("name", name);
    info.insert("type", 1);
    info.insert("address", "127.0.0.1");
    info.insert("port", fake.port());
    info.insert("adminLogin", "operator");
    info.insert("adminPassword", "secret");
    dvrs(port, "DvrAdd",
        QJsonDocument(QJsonObject { { "groupId", "group.root" }, { "dvr", info } }).toJson(QJsonDocument::Compact));
    return ::testing::AssertionSuccess();
}

// What a run left on its error output: from its first sanitizer report on when it has one (the
// report's top frames name the fault; its end is only the event loop), else the last 4000 bytes.
inline std::string errorReport(QProcess& process)
{
    const QByteArray all = process.readAllStandardError();
    int at = -1;
    for (const char* mark : { "runtime error:", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer" }) {
        const int found = all.indexOf(mark);
        if (found >= 0 && (at < 0 || found < at))
            at = found;
    }
    if (at < 0)
        return all.right(4000).toStdString();
    const int line = all.lastIndexOf('\n', at);
    return all.mid(line + 1, 6000).toStdString();
}

// The program's command socket on the fake's event port: the newest open one that sent the event
// hello (1020, hux's first frame there) and logged in; 0 while there is none. Archive sessions log
// in on the same port without the hello, so after hux's reconnection each minute the newest socket
// alone may be one of theirs.
inline int eventCommandSocket(FakeKolsServer& fake)
{
    QSet<int> greeted;
    for (const FakeKolsServer::Frame& frame : fake.frames(1020))
        greeted.insert(frame.socket);
    QSet<int> loggedIn;
    for (const QJsonObject& e : fake.events(QStringLiteral("login")))
        if (e.value(QStringLiteral("ok")).toBool())
            loggedIn.insert(e.value(QStringLiteral("sock")).toInt());
    const QVector<int> closed = fake.closedSockets();
    int found = 0;
    for (int socket : fake.sockets(QStringLiteral("event")))
        if (greeted.contains(socket) && loggedIn.contains(socket) && !closed.contains(socket))
            found = socket;
    return found;
}

// Waits until the program has logged in on its command socket (eventCommandSocket); that socket,
// or 0.
inline int waitForEventLogin(FakeKolsServer& fake, int timeoutMs)
{
    int socket = 0;
    return fake.waitFor([&] { return (socket = eventCommandSocket(fake)) != 0; }, timeoutMs) ? socket : 0;
}

// The fake tells the program its channel states on that command socket every few seconds, as a
// recorder does, so that the program keeps the connection: without them it connects again each
// minute, and a road slower than that (a sanitizer build) posts its events on a socket the program
// has left.
inline void keepChannelStates(FakeKolsServer& fake, int socket)
{
    fake.command({ { "cmd", "states" }, { "sock", socket }, { "interval_ms", 5000 } });
}

// Waits until a program started again has logged in on an event socket other than the last run's
// (previous); that socket, or 0.
inline int waitForNextEventLogin(FakeKolsServer& fake, int previous, int timeoutMs)
{
    int socket = 0;
    const bool seen = fake.waitFor([&] {
        socket = waitForEventLogin(fake, 1000);
        return socket != 0 && socket != previous;
    }, timeoutMs);
    return seen ? socket : 0;
}

// The event socket the fake accepted last, taken once a program has ended, so that the next
// program's login is told by a later socket: hux reconnects to the fake every minute (it sends no
// channel states), so a program that ran longer than that has logged in on later sockets than the
// one its run began with, the last perhaps just before its end. Every event socket accepted so far
// is then an ended program's: once the fake has reported them all closed, its reports of them are
// all in (they reach the test only while it waits).
inline int lastEventSocket(FakeKolsServer& fake, int msec = 30000)
{
    fake.waitFor([&] {
        const QVector<int> closed = fake.closedSockets();
        for (int socket : fake.sockets(QStringLiteral("event")))
            if (!closed.contains(socket))
                return false;
        return true;
    }, msec);
    return fake.lastSocket(QStringLiteral("event"));
}

// The event socket of a program's login, the first after the socket `last` (see lastEventSocket);
// 0 when none comes within msec.
inline int eventLoginAfter(FakeKolsServer& fake, int last, int msec = 60000)
{
    int events = 0;
    fake.waitFor([&] {
        events = waitForEventLogin(fake, 1000);
        return events != 0 && events != last;
    }, msec);
    return events != last ? events : 0;
}



template <class If> QIfPtr<If> makeMessage(QIoManager* io)
{
    If* created = nullptr;
    if (!io->create(&created) || !created)
        return QIfPtr<If>();
    return QIfPtr<If>::adopt(created);
}



// The RTSP cameras HardwareDeviceList names, by hardware id; empty while the server does not answer.
inline QHash<QString, QJsonObject> rtspCameras(int port)
{
    QHash<QString, QJsonObject> out;
    const QJsonObject reply = QJsonDocument::fromJson(post(port, "HardwareDeviceList", "{}")).object();
    for (const QJsonValue& value : reply.value("hardwareDeviceList").toArray())
        if (value.toObject().value("hardwareId").toString().startsWith("rtspcamera."))
            out.insert(value.toObject().value("hardwareId").toString(), value.toObject());
    return out;
}

// The video device channel of each RTSP camera, by hardware id.
inline QHash<QString, int> rtspVideoChannels(int port)
{
    QHash<QString, int> out;
    const QJsonObject reply = QJsonDocument::fromJson(post(port, "HardwareChannelList", "{}")).object();
    for (const QJsonValue& value : reply.value("channelList").toArray()) {
        const QJsonObject c = value.toObject();
        if (c.value("channelType").toString() == "video" && c.value("hardwareId").toString().startsWith("rtspcamera."))
            out.insert(c.value("hardwareId").toString(), c.value("deviceChannel").toInt());
    }
    return out;
}

// The device channel of an RTSP camera once the program lists it; -1 when a minute passes without.
inline int videoChannelOnceListed(int port, const QString& camera)
{
    QHash<QString, int> channels;
    QDeadlineTimer deadline = hux_test::scaledDeadline(60000);
    while (!channels.contains(camera) && !deadline.hasExpired()) {
        channels = rtspVideoChannels(port);
        QThread::msleep(50);
    }
    return channels.value(camera, -1);
}

// The task "rec": an all-week time table whose record action records player. It is stored, so that
// later runs on the same settings record too.
inline void addAlwaysRecordingTask(int port, const QString& player)
{
    int http = 0;
    archiveCall(port, "scheduler", "SchedulerSetTaskItem",
        { { "info", QJsonObject { { "id", "rec" }, { "name", "rec" }, { "status", false } } } }, &http);
    ASSERT_EQ(http, 200);
    const QString eventId = archiveCall(port, "scheduler", "SchedulerAddEvent",
        { { "taskId", "rec" }, { "factoryId", "TimeTableEvent" } }, &http).value("eventId").toString();
    ASSERT_EQ(http, 200);
    QJsonArray week;
    for (int i = 0; i < 672; ++i)
        week.append(true);
    archiveCall(port, "scheduler", "SchedulerSetTimeTable",
        { { "taskId", "rec" }, { "eventId", eventId }, { "title", "always" }, { "week", week } }, &http);
    ASSERT_EQ(http, 200);
    const QString actionId = archiveCall(port, "scheduler", "SchedulerAddAction",
        { { "taskId", "rec" }, { "factoryId", "QArchiveScheduler" } }, &http).value("actionId").toString();
    ASSERT_EQ(http, 200);
    ASSERT_FALSE(actionId.isEmpty());
    archiveCall(port, "scheduler", "SetSchedulerArchiveRecordAction",
        { { "taskId", "rec" }, { "actionId", actionId }, { "channelId", player }, { "time", 0 }, { "mode", 0 },
            { "ignoreLimits", false } },
        &http);
    ASSERT_EQ(http, 200);
    archiveCall(port, "scheduler", "SchedulerSetTaskItem",
        { { "info", QJsonObject { { "id", "rec" }, { "name", "rec" }, { "status", true } } } }, &http);
    ASSERT_EQ(http, 200);
}

// The camera "rtspcamera.1" recorded always into data: its archive channel (media files capped at
// fileMb MiB), the path sized sizeMb and the recording task "rec". Call it inside
// ASSERT_NO_FATAL_FAILURE.
inline void recordCameraInto(int port, const QString& data, const QString& archivePath, int fileMb, int sizeMb)
{
    const int number = videoChannelOnceListed(port, "rtspcamera.1");
    ASSERT_GE(number, 0);
    ASSERT_NO_FATAL_FAILURE(addArchiveChannel(port, data, archivePath, fileMb, number));
    int http = 0;
    archiveCall(port, QStringLiteral("object.archive.local.storage"), "ArchiveSetPathSize",
        { { "path", data }, { "sizeMb", sizeMb } }, &http);
    ASSERT_EQ(http, 200);
    ASSERT_NO_FATAL_FAILURE(addAlwaysRecordingTask(port, QStringLiteral("video..arch..1..hux..%1").arg(number)));
}

// Decoded pictures of the MJPEG stream of a device channel, as ffprobe reads them (at most 25).
inline int mjpegPictures(int port, int channel, QSize* size)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        { "-v", "error", "-f", "mpjpeg", "-read_intervals", "%+#25", "-count_frames", "-select_streams", "v:0",
            "-show_entries", "stream=width,height,nb_read_frames", "-of", "json",
            QStringLiteral("http://127.0.0.1:%1/api/mjpeg?channel=%2").arg(port).arg(channel) });
    if (!probe.waitForFinished(hux_test::scaledMsec(30000)))
        probe.kill();
    const QJsonObject stream
        = QJsonDocument::fromJson(probe.readAllStandardOutput()).object().value("streams").toArray().at(0).toObject();
    *size = QSize(stream.value("width").toInt(), stream.value("height").toInt());
    return stream.value("nb_read_frames").toString().toInt();
}


} // namespace
