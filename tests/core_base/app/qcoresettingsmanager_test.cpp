#include "assertcapture.h"
#include "fakecmdline.h"
#include "app/qcoresettings.h"
#include "app/qcoresettingsmanager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QSysInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

const char* const Python = "/usr/bin/python3";

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QFile::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QFile::WriteOnly) && file.write(data) == data.size();
}

// Runs a Python script with /usr/bin/python3; its exit code, or -1 when it could not run.
int runPython(const QString& script, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(QString::fromLatin1(Python), QStringList { "-c", script } + arguments);
    if (!process.waitForFinished(30000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput() + process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

class SettingsManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path();
        m_manager.setRoot(m_root);
    }

    QString path(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }

    QVariant onDisk(const QString& relative, const QString& key) const
    {
        QSettings file(path(relative), QSettings::IniFormat);
        return file.value(key);
    }

    QTemporaryDir m_dir;
    QString m_root;
    QCoreSettingsManager m_manager;
};

TEST_F(SettingsManagerTest, TreeOfFilesUnderTheRoot)
{
    m_manager.connect("conn1");
    EXPECT_EQ(m_manager.corePath(), m_root + "/core");

    IfSettings* core = m_manager.coreSettings();
    ASSERT_NE(core, nullptr);
    core->setValue("language", "pl");
    core->sync();

    struct Case
    {
        bool (QCoreSettingsManager::*make)(const QString&, IfSettings**);
        const char* name;
        const char* file;
        const char* section;
    } cases[] = {
        { &QCoreSettingsManager::group, "DeviceSettings.cam.7", "core/DeviceSettings.ini",
            "DeviceSettings.cam.7" },
        { &QCoreSettingsManager::group, "Watch", "core/Watch.ini", "Watch" },
        { &QCoreSettingsManager::localGroupForConnection, "ArchiveStorage.disk",
            "core/local/conn1/ArchiveStorage.ini", "ArchiveStorage.disk" },
        { &QCoreSettingsManager::globalGroupForConnection, "Scheduler.t1", "core/global/conn1/Scheduler.ini",
            "Scheduler.t1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QIfPtr<IfSettings> group;
        ASSERT_TRUE((m_manager.*c.make)(c.name, group.out()));
        EXPECT_EQ(group->refCount(), 1);
        EXPECT_EQ(group->groupName(), c.name);
        group->setValue("marker", c.name);
        group->sync();
        EXPECT_EQ(onDisk(c.file, QString(c.section) + "/marker").toString(), c.name);
    }
    EXPECT_EQ(onDisk("core/core.ini", "core/language").toString(), "pl");

    ASSERT_TRUE(m_manager.saveGlobalDataFile("map.xml", "<map/>"));
    EXPECT_EQ(readFile(path("globalData/conn1/map.xml")), QByteArray("<map/>"));
    EXPECT_EQ(onDisk("core/local/conn1/checksums.ini", "checksums/map.xml").toLongLong(),
        qChecksum("<map/>", 6, Qt::ChecksumIso3309));

    // No out place: nothing is handed out.
    EXPECT_FALSE(m_manager.group("Watch", nullptr));
}

TEST_F(SettingsManagerTest, TwoConnectionsKeepSeparateParts)
{
    for (const char* connection : { "connA", "connB" }) {
        m_manager.connect(connection);
        QIfPtr<IfSettings> local;
        QIfPtr<IfSettings> global;
        ASSERT_TRUE(m_manager.localGroupForConnection("Net", local.out()));
        ASSERT_TRUE(m_manager.globalGroupForConnection("Net", global.out()));
        local->setValue("who", connection);
        global->setValue("who", connection);
        local->sync();
        global->sync();
        ASSERT_TRUE(m_manager.saveGlobalDataFile("data.bin", connection));
    }
    for (const char* connection : { "connA", "connB" }) {
        SCOPED_TRACE(connection);
        const QString c = QString::fromLatin1(connection);
        EXPECT_EQ(onDisk("core/local/" + c + "/Net.ini", "Net/who").toString(), c);
        EXPECT_EQ(onDisk("core/global/" + c + "/Net.ini", "Net/who").toString(), c);
        EXPECT_EQ(readFile(path("globalData/" + c + "/data.bin")), c.toLatin1());
        m_manager.connect(c);
        QByteArray data;
        ASSERT_TRUE(m_manager.loadGlobalDataFile("data.bin", &data));
        EXPECT_EQ(data, c.toLatin1());
    }
}

TEST_F(SettingsManagerTest, ConnectingMakesTheDataFolderAndDisconnectingEndsTheGroups)
{
    EXPECT_FALSE(m_manager.isConnected());
    m_manager.connect("conn1");
    EXPECT_TRUE(m_manager.isConnected());
    EXPECT_TRUE(QFileInfo(path("globalData/conn1")).isDir());
    EXPECT_TRUE(m_manager.isCurrentConnection("conn1"));
    EXPECT_FALSE(m_manager.isCurrentConnection("conn2"));
    EXPECT_FALSE(m_manager.isCurrentConnection(QString()));

    QIfPtr<IfSettings> group;
    ASSERT_TRUE(m_manager.globalGroupForConnection("Net", group.out()));
    EXPECT_TRUE(group->isValid());
    m_manager.disconnect();
    m_manager.barrier();
    EXPECT_FALSE(m_manager.isConnected());
    EXPECT_FALSE(group->isValid());
    EXPECT_EQ(group->value("x", 3).toInt(), 3);
}

TEST_F(SettingsManagerTest, ConnectionGroupsWithoutConnectionAreReported)
{
    QAssertCapture capture;
    QIfPtr<IfSettings> group;
    EXPECT_TRUE(m_manager.localGroupForConnection("Net", group.out()));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(isConnected())"));
    // The group is built on the empty connection name and so belongs to no connection.
    EXPECT_TRUE(group->isValid());

    capture.clear();
    EXPECT_TRUE(m_manager.group("Net", group.out()));
    EXPECT_FALSE(capture.contains("Q_ASSERTL(isConnected())"));
}

TEST_F(SettingsManagerTest, NamesThatBecomeFileNamesArePlain)
{
    m_manager.connect("conn1");
    const char* const refused[] = { "", ".", "..", "../escape", "a/b", "a\\b", "a..b", "x y", "tab\t",
        "na\xC3\xAFve", "semi;colon", "-dash" };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        const QString n = QString::fromUtf8(name);
        QAssertCapture capture;
        QIfPtr<IfSettings> group;
        EXPECT_FALSE(m_manager.group(n, group.out()));
        EXPECT_FALSE(m_manager.localGroupForConnection(n, group.out()));
        EXPECT_FALSE(m_manager.globalGroupForConnection(n, group.out()));
        EXPECT_FALSE(group);
        EXPECT_FALSE(m_manager.saveGlobalDataFile(n, "x"));
        QByteArray data;
        EXPECT_FALSE(m_manager.loadGlobalDataFile(n, &data));
        EXPECT_FALSE(m_manager.deleteGlobalDataFile(n));
        EXPECT_FALSE(m_manager.importGlobalGroups({ { n, qCompress("[a]\nb=1\n") } }));
    }
    // Group names also need a first section to name their file.
    for (const char* name : { ".hidden", "trailing." }) {
        QIfPtr<IfSettings> group;
        EXPECT_FALSE(m_manager.group(name, group.out())) << name;
    }
    EXPECT_TRUE(m_manager.saveGlobalDataFile(".hidden_ok.v2", "x"));
    EXPECT_FALSE(QFileInfo::exists(path("escape")));
    EXPECT_FALSE(QFileInfo::exists(path("globalData/escape")));

    // A connection name becomes a folder too.
    QAssertCapture capture;
    m_manager.connect("../outside");
    EXPECT_FALSE(m_manager.isConnected());
    EXPECT_FALSE(QFileInfo::exists(path("outside")));
}

TEST_F(SettingsManagerTest, DataFilesWithTheirChecksums)
{
    m_manager.connect("conn1");
    // The check value of the CRC of ISO 3309.
    ASSERT_TRUE(m_manager.saveGlobalDataFile("check.txt", "123456789"));
    ASSERT_TRUE(m_manager.saveGlobalDataFile("empty.bin", QByteArray()));
    QByteArray data = "stale";
    ASSERT_TRUE(m_manager.loadGlobalDataFile("empty.bin", &data));
    EXPECT_TRUE(data.isEmpty());

    // Written by somebody else: no checksum yet, made at the next listing and kept.
    ASSERT_TRUE(writeFile(path("globalData/conn1/Foreign.dat"), "foreign"));
    ASSERT_TRUE(QDir().mkpath(path("globalData/conn1/subfolder")));
    // Its time to the millisecond, summer time in many zones (the listing reads it as UTC).
    const qint64 foreignTime = 1690000000123;
    {
        QFile foreign(path("globalData/conn1/Foreign.dat"));
        ASSERT_TRUE(foreign.open(QFile::ReadWrite));
        ASSERT_TRUE(foreign.setFileTime(
            QDateTime::fromMSecsSinceEpoch(foreignTime, Qt::UTC), QFileDevice::FileModificationTime));
    }

    QHash<QString, QGlobalDataFileInfo> listed;
    for (const QGlobalDataFileInfo& info : m_manager.globalDataFiles())
        listed.insert(info.name, info);
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed.value("check.txt").checksum, 0x906E);
    EXPECT_EQ(listed.value("check.txt").size, 9);
    EXPECT_NEAR(double(listed.value("check.txt").lastModified), double(QDateTime::currentMSecsSinceEpoch()),
        600000.0);
    EXPECT_EQ(listed.value("empty.bin").checksum, qChecksum("", 0));
    EXPECT_EQ(listed.value("Foreign.dat").checksum, qChecksum("foreign", 7));
    EXPECT_EQ(listed.value("Foreign.dat").size, 7);
    EXPECT_EQ(listed.value("Foreign.dat").lastModified, foreignTime);
    EXPECT_EQ(onDisk("core/local/conn1/checksums.ini", "checksums/Foreign.dat").toLongLong(),
        qChecksum("foreign", 7));

    // The stored checksum is used: the file is not read again.
    ASSERT_TRUE(writeFile(path("globalData/conn1/check.txt"), "changed behind the manager's back"));
    for (const QGlobalDataFileInfo& info : m_manager.globalDataFiles()) {
        if (info.name == "check.txt") {
            EXPECT_EQ(info.checksum, 0x906E);
        }
    }

    EXPECT_TRUE(m_manager.deleteGlobalDataFile("check.txt"));
    EXPECT_FALSE(QFileInfo::exists(path("globalData/conn1/check.txt")));
    EXPECT_FALSE(onDisk("core/local/conn1/checksums.ini", "checksums/check.txt").isValid());
    EXPECT_TRUE(m_manager.deleteGlobalDataFile("never.there"));
    EXPECT_FALSE(m_manager.loadGlobalDataFile("never.there", &data));
    EXPECT_FALSE(m_manager.loadGlobalDataFile("empty.bin", nullptr));
}

// A folder copied in behind the manager's back is summed on several threads: every file gets its own
// checksum, stored under its own name.
TEST_F(SettingsManagerTest, ListingAFolderOfUnsummedFilesGivesEachFileItsChecksum)
{
    m_manager.connect("conn1");
    ASSERT_TRUE(QDir().mkpath(path("globalData/conn1")));
    QHash<QString, QByteArray> contents;
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("file_%1.bin").arg(i);
        const QByteArray bytes = QByteArray::number(i * 7919).repeated(1 + i % 40);
        ASSERT_TRUE(writeFile(path("globalData/conn1/" + name), bytes));
        contents.insert(name, bytes);
    }
    const QList<QGlobalDataFileInfo> listed = m_manager.globalDataFiles();
    ASSERT_EQ(listed.size(), contents.size());
    for (const QGlobalDataFileInfo& info : listed) {
        const QByteArray bytes = contents.value(info.name);
        const qint64 expected = qChecksum(bytes.constData(), uint(bytes.size()), Qt::ChecksumIso3309);
        EXPECT_EQ(info.checksum, expected) << qPrintable(info.name);
        EXPECT_EQ(info.size, bytes.size()) << qPrintable(info.name);
        EXPECT_EQ(onDisk("core/local/conn1/checksums.ini", "checksums/" + info.name).toLongLong(), expected)
            << qPrintable(info.name);
    }
}

TEST_F(SettingsManagerTest, FailedSaveKeepsTheOldFileAndItsChecksum)
{
    m_manager.connect("conn1");
    ASSERT_TRUE(m_manager.saveGlobalDataFile("keep.bin", "old content"));
    // A folder in the way of the rename makes the save fail after the data was written aside.
    ASSERT_TRUE(QDir().mkpath(path("globalData/conn1/blocked")));
    EXPECT_FALSE(m_manager.saveGlobalDataFile("blocked", "new"));
    EXPECT_FALSE(onDisk("core/local/conn1/checksums.ini", "checksums/blocked").isValid());
    QStringList left = QDir(path("globalData/conn1")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList({ "keep.bin" }));
    QByteArray data;
    ASSERT_TRUE(m_manager.loadGlobalDataFile("keep.bin", &data));
    EXPECT_EQ(data, QByteArray("old content"));
}

TEST_F(SettingsManagerTest, ExportIsQCompressFramingAsZlibReadsIt)
{
    m_manager.connect("conn1");
    const QByteArray scheduler = "[Scheduler]\nenabled=true\n" + QByteArray(5000, 'x') + "\n";
    ASSERT_TRUE(writeFile(path("core/global/conn1/Scheduler.ini"), scheduler));
    ASSERT_TRUE(writeFile(path("core/global/conn1/Net.ini"), "[Net]\nport=8080\n"));
    ASSERT_TRUE(writeFile(path("core/global/conn1/Empty.ini"), QByteArray()));
    ASSERT_TRUE(writeFile(path("core/global/conn1/notes.txt"), "not a group"));

    QList<QGlobalGroupFile> files { { "stale", "x" } };
    ASSERT_TRUE(m_manager.exportGlobalGroups(&files));
    ASSERT_EQ(files.size(), 2);
    QStringList arguments;
    for (const QGlobalGroupFile& file : files) {
        EXPECT_TRUE(file.name == "Scheduler.ini" || file.name == "Net.ini") << file.name.toStdString();
        const QString record = m_dir.filePath("record-" + file.name);
        ASSERT_TRUE(writeFile(record, file.data));
        arguments << record << path("core/global/conn1/" + file.name);
    }
    const QString check = R"(
import struct, sys, zlib
args = sys.argv[1:]
for record, original in zip(args[0::2], args[1::2]):
    data = open(record, 'rb').read()
    length = struct.unpack('>I', data[:4])[0]
    content = zlib.decompress(data[4:])
    assert data[4:6] == b'\x78\x9c', 'not the default level'
    assert length == len(content), (length, len(content))
    assert content == open(original, 'rb').read()
print('ok')
)";
    QByteArray output;
    EXPECT_EQ(runPython(check, arguments, &output), 0) << output.toStdString();
    EXPECT_FALSE(m_manager.exportGlobalGroups(nullptr));
}

TEST_F(SettingsManagerTest, ImportReadsRecordsThatZlibWrote)
{
    m_manager.connect("conn1");
    const QString made = m_dir.filePath("made.bin");
    const QString script = R"(
import struct, sys, zlib
content = b'[Net]\nport=9090\n'
open(sys.argv[1], 'wb').write(struct.pack('>I', len(content)) + zlib.compress(content, 9))
)";
    ASSERT_EQ(runPython(script, { made }), 0);
    ASSERT_TRUE(writeFile(path("core/global/conn1/Old.ini"), "[Old]\na=1\n"));
    ASSERT_TRUE(writeFile(path("core/global/conn1/.hidden"), "left over"));
    ASSERT_TRUE(writeFile(path("core/global/conn1/keep/inner.txt"), "a folder below"));

    ASSERT_TRUE(
        m_manager.importGlobalGroups({ { "Net.ini", readFile(made) }, { "Skipped.ini", QByteArray() } }));
    QStringList files = QDir(path("core/global/conn1")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, QStringList({ "Net.ini" }));
    EXPECT_EQ(readFile(path("core/global/conn1/Net.ini")), QByteArray("[Net]\nport=9090\n"));
    EXPECT_EQ(readFile(path("core/global/conn1/keep/inner.txt")), QByteArray("a folder below"));
    // Nothing of the exchange is left beside the connections.
    EXPECT_EQ(QDir(path("core/global")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList({ "conn1" }));

    QIfPtr<IfSettings> net;
    ASSERT_TRUE(m_manager.globalGroupForConnection("Net", net.out()));
    EXPECT_EQ(net->value("port").toInt(), 9090);

    // Into a connection that has no global part yet.
    m_manager.connect("conn2");
    ASSERT_TRUE(m_manager.importGlobalGroups({ { "Net.ini", readFile(made) } }));
    EXPECT_EQ(readFile(path("core/global/conn2/Net.ini")), QByteArray("[Net]\nport=9090\n"));
}

TEST_F(SettingsManagerTest, ExportThenImportRoundTrip)
{
    m_manager.connect("conn1");
    QIfPtr<IfSettings> group;
    ASSERT_TRUE(m_manager.globalGroupForConnection("Layouts.main", group.out()));
    group->setValue("columns", 4);
    group->sync();
    QList<QGlobalGroupFile> files;
    ASSERT_TRUE(m_manager.exportGlobalGroups(&files));
    ASSERT_EQ(files.size(), 1);

    m_manager.connect("conn2");
    ASSERT_TRUE(m_manager.importGlobalGroups(files));
    QIfPtr<IfSettings> copy;
    ASSERT_TRUE(m_manager.globalGroupForConnection("Layouts.main", copy.out()));
    EXPECT_EQ(copy->value("columns").toInt(), 4);
}

TEST_F(SettingsManagerTest, FailedImportLeavesTheCurrentSettingsWhole)
{
    m_manager.connect("conn1");
    ASSERT_TRUE(writeFile(path("core/global/conn1/Net.ini"), "[Net]\nport=1\n"));
    ASSERT_TRUE(writeFile(path("core/global/conn1/Other.ini"), "[Other]\nx=1\n"));
    const QByteArray good = qCompress("[Net]\nport=2\n");
    QByteArray lying = qCompress("[Net]\nport=2\n");
    lying[3] = char(lying[3] + 1);
    QByteArray hostile("\x7f\xff\xff\xff", 4);
    hostile += qCompress("x").mid(4);
    QByteArray broken = good;
    broken[10] = char(broken[10] ^ 0x55);

    const struct
    {
        const char* what;
        QList<QGlobalGroupFile> files;
    } cases[] = {
        { "a damaged stream after a good file", { { "Net.ini", good }, { "Bad.ini", broken } } },
        { "a length that does not match", { { "Net.ini", good }, { "Bad.ini", lying } } },
        { "a hostile length", { { "Net.ini", good }, { "Bad.ini", hostile } } },
        { "too short to hold a length", { { "Net.ini", good }, { "Bad.ini", "ab" } } },
        { "an empty compressed file", { { "Net.ini", good }, { "Bad.ini", qCompress(QByteArray()) } } },
        { "a name that leaves the folder", { { "Net.ini", good }, { "../Bad.ini", good } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QAssertCapture capture;
        EXPECT_FALSE(m_manager.importGlobalGroups(c.files));
        EXPECT_EQ(readFile(path("core/global/conn1/Net.ini")), QByteArray("[Net]\nport=1\n"));
        EXPECT_EQ(readFile(path("core/global/conn1/Other.ini")), QByteArray("[Other]\nx=1\n"));
        EXPECT_EQ(QDir(path("core/global")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({ "conn1" }));
        EXPECT_FALSE(QFileInfo::exists(path("core/global/Bad.ini")));
    }

    // Without a connection there is no set to replace.
    m_manager.disconnect();
    QAssertCapture capture;
    EXPECT_FALSE(m_manager.importGlobalGroups({ { "Net.ini", good } }));
    EXPECT_TRUE(capture.contains("Q_ASSERTL(isConnected())"));
    EXPECT_FALSE(QFileInfo::exists(path("core/global/Net.ini")));
}

TEST(SettingsManagerRootTest, StaleLocksGoLiveOnesStay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // A process that is gone: the pid cannot exist.
    ASSERT_TRUE(writeFile(root + "/core/core.ini.lock",
        "2147483646\n" + QCoreApplication::applicationName().toUtf8() + "\n"
            + QSysInfo::machineHostName().toUtf8() + "\n"));
    // Another machine's lock: kept while fresh, stale once older than the stale time.
    ASSERT_TRUE(writeFile(root + "/core/global/c/Net.ini.lock", "1\nhux\nother.host.invalid\n"));
    ASSERT_TRUE(writeFile(root + "/globalData/c/old.lock", "1\nhux\nother.host.invalid\n"));
    {
        QFile old(root + "/globalData/c/old.lock");
        ASSERT_TRUE(old.open(QFile::ReadWrite));
        ASSERT_TRUE(
            old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // Held by this running program.
    QDir().mkpath(root + "/core/local/c");
    QLockFile held(root + "/core/local/c/Watch.ini.lock");
    ASSERT_TRUE(held.tryLock(0));
    ASSERT_TRUE(writeFile(root + "/core/notalock.txt", "x"));

    QCoreSettingsManager manager;
    manager.setRoot(root);
    EXPECT_FALSE(QFileInfo::exists(root + "/core/core.ini.lock"));
    EXPECT_FALSE(QFileInfo::exists(root + "/globalData/c/old.lock"));
    EXPECT_TRUE(QFileInfo::exists(root + "/core/global/c/Net.ini.lock"));
    EXPECT_TRUE(QFileInfo::exists(root + "/core/local/c/Watch.ini.lock"));
    EXPECT_TRUE(QFileInfo::exists(root + "/core/notalock.txt"));
    EXPECT_TRUE(held.isLocked());
    ASSERT_NE(manager.coreSettings(), nullptr);
    EXPECT_EQ(manager.root(), root);
}

TEST(SettingsManagerRootTest, RootFromTheOptionOrTheUsersConfigFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FakeCmdLine options;
    options.set("settings_path", dir.path() + "/given/../chosen");
    EXPECT_EQ(QCoreSettingsManager::rootFromOptions(&options), dir.path() + "/chosen");

    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    const QString expected = dir.path() + "/" + QCoreApplication::applicationName();
    options.set("settings_path", QString());
    EXPECT_EQ(QCoreSettingsManager::rootFromOptions(&options), expected);
    options.remove("settings_path");
    EXPECT_EQ(QCoreSettingsManager::rootFromOptions(&options), expected);
    EXPECT_EQ(QCoreSettingsManager::rootFromOptions(nullptr), expected);
    if (previous.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", previous);
}

TEST(SettingsManagerRootTest, NothingWithoutARoot)
{
    QCoreSettingsManager manager;
    QAssertCapture capture;
    manager.setRoot(QString());
    EXPECT_TRUE(capture.contains("Q_ASSERTL(!path.isEmpty())"));
    EXPECT_EQ(manager.coreSettings(), nullptr);
    EXPECT_TRUE(manager.corePath().isEmpty());
    QIfPtr<IfSettings> group;
    EXPECT_FALSE(manager.group("Net", group.out()));
    manager.connect("conn1");
    EXPECT_FALSE(manager.isConnected());
    EXPECT_FALSE(manager.saveGlobalDataFile("x", "y"));
    EXPECT_TRUE(manager.globalDataFiles().isEmpty());

    IfSettingsManagerEx* ex = nullptr;
    ASSERT_TRUE(manager.query(&ex));
    EXPECT_EQ(ex, &manager);
    IfSettingsManager* plain = nullptr;
    ASSERT_TRUE(manager.query(&plain));
    IfSettings* wrong = nullptr;
    EXPECT_FALSE(manager.query(&wrong));
}

// Groups used on other threads while the manager connects and disconnects.
TEST_F(SettingsManagerTest, GroupsCheckTheConnectionFromOtherThreads)
{
    m_manager.connect("connA");
    QIfPtr<IfSettings> groups[2];
    ASSERT_TRUE(m_manager.localGroupForConnection("Net", groups[0].out()));
    ASSERT_TRUE(m_manager.group("Plain", groups[1].out()));
    std::atomic<bool> stop { false };
    std::atomic<int> plainMisses { 0 };
    std::thread readers[2];
    for (int i = 0; i < 2; ++i) {
        readers[i] = std::thread([&, i] {
            int n = 0;
            while (!stop.load() || n < 100) {
                groups[i]->setValue("n", ++n);
                if (i == 1 && groups[i]->value("n").toInt() != n)
                    ++plainMisses;
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        m_manager.connect(i % 2 ? "connA" : "connB");
        m_manager.saveGlobalDataFile("f.bin", QByteArray::number(i));
    }
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(plainMisses.load(), 0);
}

} // namespace

TEST(QCoreSettingsManagerChecksum, MatchesQChecksumAtEveryLengthAndAlignment)
{
    EXPECT_EQ(QCoreSettingsManager::dataChecksum(QByteArray()), 0);
    EXPECT_EQ(QCoreSettingsManager::dataChecksum("123456789"), 0x906E);
    QByteArray bytes(300, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 151 + 7) ^ (i >> 3));
    for (int offset = 0; offset < 8; ++offset)
        for (int length = 0; length + offset <= bytes.size(); length += 13) {
            const QByteArray part = bytes.mid(offset, length);
            EXPECT_EQ(QCoreSettingsManager::dataChecksum(part),
                qint64(qChecksum(part.constData(), uint(part.size()), Qt::ChecksumIso3309)))
                << offset << " " << length;
        }
}
