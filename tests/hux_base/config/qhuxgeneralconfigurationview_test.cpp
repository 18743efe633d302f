#include "config/qhuxgeneralconfigurationview.h"

#include "fakequeue.h"
#include "guitestkit.h"
#include "app/qcorelanguage.h"
#include "app/qcoresettingsmanager.h"
#include "app/qhux.h"
#include "app/qhuxfiledialog.h"
#include "app/qhuxstyle.h"
#include "qmediacodecfactory.h"
#include "interfaces/pluginmanagerinterface.h"
#include "interfaces/snapshotinterface.h"
#include "layouts/quickaccess/qquickaccessmanager.h"
#include "services/settings/qsettingslocal.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <memory>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The snapshot store as the page sees it: the folders it is given are recorded.
class PageSnapshots : public QObject, public SnapshotInterface
{
    Q_OBJECT
    Q_INTERFACES(SnapshotInterface)

public:
    void setPath(const QString& path) override { paths << path; }
    QString path() const override { return QStringLiteral("/data/HUXData/Snapshots"); }
    QByteArray requestSnapshot(SnapshotInfo&, bool, QWidget*) override { return QByteArray(); }
    bool snapshots(const QString&, qint64, qint64, QList<SnapshotInfo>&) override { return true; }
    QByteArray snapshotData(const SnapshotInfo&, bool) override { return QByteArray(); }
    QImage snapshotImage(const SnapshotInfo&, bool) override { return QImage(); }
    bool saveSnapshot(const SnapshotInfo&, const QImage&) override { return false; }
    bool saveSnapshot(const SnapshotInfo&, const QByteArray&) override { return false; }
    bool removeSnapshot(const SnapshotInfo&) override { return false; }
    bool renameSnapshot(const SnapshotInfo&, const QString&) override { return false; }
    QString fileName(const SnapshotInfo&) const override { return QString(); }
    QString filePath(const SnapshotInfo&) const override { return QString(); }
    SnapshotInfo snapshotInfo(const QString&) const override { return SnapshotInfo(); }
    QStringList paths;
};

namespace {

// Whether the folder and every folder above it belong to root or this user and no one else may
// write them, as the shell configuration program's folders must.
bool trustedChain(QString folder)
{
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    for (;;) {
        struct stat info = {};
        if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return false;
        if ((info.st_uid != 0 && info.st_uid != ::geteuid()) || (info.st_mode & (S_IWGRP | S_IWOTH)))
            return false;
        if (folder == QLatin1String("/"))
            return true;
        folder = QFileInfo(folder).absolutePath();
    }
}

// Beside the test program, else in this user's home from the password file (the tests' own HOME is
// a temporary folder), else, for root, in /var/lib: a checkout under /tmp has a folder above that
// others may write.
QString trustedProgramBase()
{
    const passwd* user = ::getpwuid(::geteuid());
    const QStringList candidates { QCoreApplication::applicationDirPath(),
        user && user->pw_dir ? QFile::decodeName(user->pw_dir) : QString(),
        ::geteuid() == 0 ? QStringLiteral("/var/lib") : QString() };
    for (const QString& folder : candidates)
        if (!folder.isEmpty() && trustedChain(folder))
            return folder;
    return QString();
}

// The rule cannot be shown where no folder passes it: that is a failure of the machine, not a pass.
#define REQUIRE_TRUSTED_PROGRAM_FOLDER()                                                               \
    ASSERT_FALSE(programBase.isEmpty())                                                                 \
        << "no folder here whose folders above are all trusted (checkout, home, /var/lib for root)"

struct Start
{
    QString program;
    QStringList arguments;
    bool elevated = false;
};

// A real GUI root on the fake engine, with the engine's real core settings (core/core.ini in a
// folder of its own), language service and codec factory; programs started are recorded.
class GeneralConfigTest : public ::testing::Test
{
protected:
    GeneralConfigTest()
    {
        settings.setRoot(settingsRoot.path());
        root.app.setSettings(&settings);
        root.app.setLanguage(&language);
        restartCodecs();
        root.app.setTaskPool(&pool);
        QHuxGeneralConfigurationView::setProgramFolder(program.path());
        QHuxGeneralConfigurationView::setLauncher([this](const QString& p, const QStringList& a, bool e) {
            starts.push_back({ p, a, e });
            return true;
        });
        QHuxFileDialog::Prompts prompts;
        prompts.existingDirectory = [this](QWidget*, const QString&, const QString&, QFileDialog::Options) {
            return chosenFolder;
        };
        QHuxFileDialog::setPrompts(prompts);
    }
    ~GeneralConfigTest() override
    {
        codecs->exit();
        QHuxGeneralConfigurationView::setProgramFolder(QString());
        QHuxGeneralConfigurationView::setLauncher({});
        QHuxFileDialog::resetPrompts();
        QHuxFileDialog::setPaths(QString(), QString(), QString());
    }

    std::unique_ptr<QHuxGeneralConfigurationView> makePage(const QStringList& options = QStringList())
    {
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home, options), home.path());
        // The root loads the stored presets; these stand for the ones in use.
        QHuxFileDialog::setPaths("/e", "/v", "/b");
        return std::make_unique<QHuxGeneralConfigurationView>(
            hux.get(), "GeneralConfigView", nullptr, nullptr, QContextData(), nullptr);
    }
    // A factory on the core group, as the engine starts it: the flag is read from core.ini.
    void restartCodecs()
    {
        if (codecs)
            codecs->exit();
        codecs = std::make_unique<QMediaCodecFactory>(
            &root.log, nullptr, dynamic_cast<QSettings*>(settings.coreSettings()), nullptr, nullptr);
        codecs->init();
        root.app.setCodecs(codecs.get());
    }
    QVariant stored(const QString& key) const
    {
        QSettings file(settingsRoot.filePath("core/core.ini"), QSettings::IniFormat);
        return file.value("core/" + key);
    }
    static QPushButton* button(QWidget* page, const char* name) { return page->findChild<QPushButton*>(name); }

    // Not in /tmp: a folder above that others may write refuses the shell configuration program.
    const QString programBase = trustedProgramBase();
    QTemporaryDir program { (programBase.isEmpty() ? QCoreApplication::applicationDirPath() : programBase)
        + "/hux-program-XXXXXX" };
    QTemporaryDir settingsRoot;
    GuiTestHome home;
    GuiTestRoot root;
    QCoreSettingsManager settings;
    QCoreLanguage language { program.path() };
    std::unique_ptr<QMediaCodecFactory> codecs;
    QFakeManualQueue pool;
    std::unique_ptr<QHux> hux;
    std::vector<Start> starts;
    QString chosenFolder;
};

// The shell configuration program is started elevated only when nobody but its owner can replace
// it; otherwise the button is not offered.
TEST_F(GeneralConfigTest, ShellProgramIsOfferedOnlyUnderTheFileRule)
{
    REQUIRE_TRUSTED_PROGRAM_FOLDER();
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    struct Case
    {
        const char* what;
        bool create;
        QFile::Permissions file;
        QFile::Permissions folder;
        bool offered;
    } cases[] = {
        { "missing", false, owner, owner, false },
        { "owner only", true, owner, owner, true },
        { "readable and runnable by all", true, owner | QFile::ReadOther | QFile::ExeOther | QFile::ExeGroup, owner, true },
        { "not executable", true, QFile::ReadOwner | QFile::WriteOwner, owner, false },
        { "group may write", true, owner | QFile::WriteGroup, owner, false },
        { "others may write", true, owner | QFile::WriteOther, owner, false },
        { "folder writable by others", true, owner, owner | QFile::WriteOther | QFile::ExeOther, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QDir(program.path()).filePath("pantrel");
        QFile::setPermissions(program.path(), owner);
        QFile::remove(path);
        if (c.create) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            ASSERT_TRUE(QFile::setPermissions(path, c.file));
        }
        ASSERT_TRUE(QFile::setPermissions(program.path(), c.folder));
        starts.clear();
        auto page = makePage();
        EXPECT_EQ(page->pantrelPath(), path);
        QPushButton* shell = button(page.get(), "sysShellButton");
        ASSERT_NE(shell, nullptr);
        EXPECT_EQ(!shell->isHidden(), c.offered);
        shell->click();
        if (c.offered) {
            ASSERT_EQ(starts.size(), 1u);
            EXPECT_EQ(starts[0].program, path);
            EXPECT_EQ(starts[0].arguments, QStringList { QString("S-1-22-1-%1").arg(geteuid()) });
            EXPECT_TRUE(starts[0].elevated);
        } else {
            EXPECT_TRUE(starts.empty());
        }
    }
    QFile::setPermissions(program.path(), owner);
}

// Who owns the file, its folder and every folder above, and who may write those above: only root
// and this user, and nobody else may write (a sticky folder such as /tmp neither).
TEST_F(GeneralConfigTest, ShellProgramNeedsTrustedOwnersAndNoFolderAboveOthersMayWrite)
{
    REQUIRE_TRUSTED_PROGRAM_FOLDER();
    const QString base = program.path();
    const QString above = base + "/above";
    const QString folder = above + "/bin";
    const QString path = folder + "/pantrel";
    struct Case
    {
        const char* what;
        const char* target; // "", "file", "folder" or "above"
        int mode;           // a new mode for the target, or -1
        bool foreignOwner;  // the target given to another user
        QString reason;
    } cases[] = {
        { "trusted all the way", "", -1, false, QString() },
        { "file owned by another user", "file", -1, true, "owned by another user" },
        { "folder owned by another user", "folder", -1, true, "its folder is owned by another user" },
        { "folder above owned by another user", "above", -1, true,
            "the folder " + above + " above it is owned by another user" },
        { "folder above writable by all", "above", 0777, false,
            "the folder " + above + " above it is writable by others than its owner" },
        { "folder above writable by its group", "above", 0775, false,
            "the folder " + above + " above it is writable by others than its owner" },
        { "folder above sticky, as /tmp", "above", 01777, false,
            "the folder " + above + " above it is writable by others than its owner" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(above).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
        }
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        for (const QString& p : { above, folder, path })
            ASSERT_TRUE(QFile::setPermissions(p, owner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        const QString target = QString(c.target) == "file" ? path : QString(c.target) == "folder" ? folder : above;
        if (c.mode >= 0) {
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode_t(c.mode)), 0);
        }
        if (c.foreignOwner) {
            // Files of another user can be made by root only.
            if (::geteuid() != 0)
                continue;
            ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
        }
        QString why;
        EXPECT_EQ(QHuxGeneralConfigurationView::pantrelUsable(path, &why), c.reason.isEmpty());
        EXPECT_EQ(why, c.reason);
    }
    QDir(above).removeRecursively();

    // A program folder in /tmp: refused for the sticky folder above it.
    QTemporaryDir shared(QStringLiteral("/tmp/pantrel-XXXXXX"));
    const QString inTmp = shared.filePath("pantrel");
    {
        QFile file(inTmp);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFile::setPermissions(inTmp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString why;
    EXPECT_FALSE(QHuxGeneralConfigurationView::pantrelUsable(inTmp, &why));
    EXPECT_TRUE(why.contains("above it is writable by others")) << why.toStdString();
}

// The file is checked again when clicked: made writable by others after the page opened, it is
// not started.
TEST_F(GeneralConfigTest, ShellProgramChangedAfterOpeningIsNotStarted)
{
    REQUIRE_TRUSTED_PROGRAM_FOLDER();
    const QString path = QDir(program.path()).filePath("pantrel");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto page = makePage();
    ASSERT_FALSE(button(page.get(), "sysShellButton")->isHidden());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteOther);
    page->showPantrel();
    EXPECT_TRUE(starts.empty());
}

TEST_F(GeneralConfigTest, SoundControlPanelComesFromTheOptionWithItsArguments)
{
    const QString sh = QStandardPaths::findExecutable("sh");
    ASSERT_FALSE(sh.isEmpty());
    const QString pavucontrol = QStandardPaths::findExecutable("pavucontrol");
    struct Case
    {
        const char* what;
        QStringList options;
        QString program;
        QStringList arguments;
    } cases[] = {
        { "default", {}, pavucontrol, {} },
        { "program with arguments", { "-audio.controlPanel", "sh -c \"exit 0\"" }, sh, { "-c", "exit 0" } },
        { "not on PATH", { "-audio.controlPanel", "no-such-sound-panel-h49b --tab=3" }, QString(), {} },
        { "empty", { "-audio.controlPanel", "" }, QString(), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        starts.clear();
        auto page = makePage(c.options);
        QPushButton* panel = button(page.get(), "audioHardwareButton");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->isHidden(), c.program.isEmpty());
        panel->click();
        if (c.program.isEmpty()) {
            EXPECT_TRUE(starts.empty());
            continue;
        }
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].program, c.program);
        EXPECT_EQ(starts[0].arguments, c.arguments);
        EXPECT_FALSE(starts[0].elevated);
    }
}

// Language and hardware decoding go through the engine's services into core.ini and are read back
// from there by a later page.
TEST_F(GeneralConfigTest, LanguageAndAccelerationAreStoredInTheCoreSettings)
{
    ASSERT_TRUE(language.init(settings.coreSettings()));
    {
        auto page = makePage();
        auto* languages = page->findChild<QComboBox*>("languageComboBox");
        auto* acceleration = page->findChild<QCheckBox*>("dxva20CheckBox");
        ASSERT_NE(languages, nullptr);
        ASSERT_NE(acceleration, nullptr);
        EXPECT_EQ(languages->currentText(), "English (US)");
        EXPECT_EQ(acceleration->text(), "Use hardware accelerated decoding when possible");
        EXPECT_FALSE(acceleration->toolTip().contains("NVIDIA"));
        EXPECT_FALSE(acceleration->isChecked());
        // The initial selection stored nothing.
        EXPECT_FALSE(stored("hardwareAcceleration").isValid());
        languages->setCurrentIndex(languages->findText("Deutsch"));
        acceleration->click();
    }
    EXPECT_EQ(stored("language").toString(), "de");
    EXPECT_EQ(stored("hardwareAcceleration").toBool(), true);
    EXPECT_TRUE(root.texts().contains("Hardware acceleration set to 1"));

    QCoreLanguage nextLanguage(program.path());
    ASSERT_TRUE(nextLanguage.init(settings.coreSettings()));
    root.app.setLanguage(&nextLanguage);
    restartCodecs();
    auto page = makePage();
    EXPECT_EQ(page->findChild<QComboBox*>("languageComboBox")->currentText(), "Deutsch");
    EXPECT_TRUE(page->findChild<QCheckBox*>("dxva20CheckBox")->isChecked());
    root.app.setLanguage(&language);
}

TEST_F(GeneralConfigTest, StyleEntryShowsTheDarkStyleOnlyAndSetsOnlyWhenChosen)
{
    QDir(home.path()).mkpath("styles");
    for (const char* name : { "styles/hux_style.qss", "styles/win_style.qss" }) {
        QFile file(QDir(home.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("QWidget {}\n");
    }
    struct Case
    {
        const char* current;
        const char* shown;
    } cases[] = { { "hux", "Dark" }, { "win", "Light" }, { "oem", "Light" }, { "default", "Light" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        hux.reset();
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        ASSERT_TRUE(hux->style()->setAppStyle(c.current));
        QHuxGeneralConfigurationView page(hux.get(), "GeneralConfigView", nullptr, nullptr, QContextData(), nullptr);
        auto* styles = page.findChild<QComboBox*>("styleComboBox");
        ASSERT_NE(styles, nullptr);
        EXPECT_EQ(styles->currentText(), c.shown);
        EXPECT_EQ(hux->style()->currentStyle(), c.current);
        const int other = 1 - styles->currentIndex();
        styles->setCurrentIndex(other);
        EXPECT_EQ(hux->style()->currentStyle(), other == 0 ? "hux" : "win");
        EXPECT_EQ(QSettingsLocal("styleSettings").value("styleSheet").toString(), other == 0 ? "hux" : "win");
    }
    // The style is application-wide: leave the light default and no style sheet for later tests.
    hux->style()->setAppStyle("default");
    qApp->setStyleSheet(QString());
}

TEST_F(GeneralConfigTest, ErrorReportsAreStoredAndWaitingOnesSentOnlyWhenOn)
{
    auto page = makePage();
    auto* box = page->findChild<QCheckBox*>("sendErrorReportsCheckBox");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_EQ(stored("reportErrors").toBool(), true);
    EXPECT_EQ(pool.queuedCount(), 1);
    box->click();
    EXPECT_TRUE(stored("reportErrors").isValid());
    EXPECT_EQ(stored("reportErrors").toBool(), false);
    EXPECT_EQ(pool.queuedCount(), 1);
    pool.clear();
    auto next = makePage();
    EXPECT_FALSE(next->findChild<QCheckBox*>("sendErrorReportsCheckBox")->isChecked());
}

TEST_F(GeneralConfigTest, FixedFoldersTakeOverAllThreePresets)
{
    auto page = makePage();
    auto* exportEdit = page->findChild<QLineEdit*>("exportPathLineEdit");
    auto* videoEdit = page->findChild<QLineEdit*>("videoPathLineEdit");
    ASSERT_NE(exportEdit, nullptr);
    EXPECT_EQ(exportEdit->text(), "/e");
    EXPECT_EQ(videoEdit->text(), "/v");
    EXPECT_EQ(page->findChild<QLineEdit*>("backupPathLineEdit")->text(), "/b");

    // A cancelled dialog changes nothing, neither the line edit nor what is stored.
    chosenFolder.clear();
    button(page.get(), "videoPathButton")->click();
    EXPECT_EQ(videoEdit->text(), "/v");
    EXPECT_FALSE(QSettingsLocal("huxFileDialog").value("exportVideosPath").isValid());

    chosenFolder = "/chosen/videos";
    button(page.get(), "videoPathButton")->click();
    EXPECT_EQ(videoEdit->text(), "/chosen/videos");
    EXPECT_EQ(QHuxFileDialog::presetPath(1), "/chosen/videos");

    exportEdit->setText("/typed//exports");
    emit exportEdit->editingFinished();
    EXPECT_EQ(QHuxFileDialog::presetPath(0), QDir::toNativeSeparators("/typed//exports"));
    QSettingsLocal stored("huxFileDialog");
    EXPECT_EQ(stored.value("exportPath").toString(), "/typed//exports");
    EXPECT_EQ(stored.value("exportVideosPath").toString(), "/chosen/videos");
    EXPECT_EQ(stored.value("backupPath").toString(), "/b");
}

// Seconds to milliseconds: the nearest whole one, halves up.
TEST(GeneralConfigDelay, SecondsBecomeWholeMilliseconds)
{
    const struct
    {
        double seconds;
        int milliseconds;
    } cases[] = { { 1.25, 1250 }, { 0.0005, 1 }, { 0.0004, 0 }, { 0.0015, 2 }, { 2.0, 2000 }, { 0.0, 0 },
        { 10000.0, 10000000 }, { 0.1, 100 } };
    for (const auto& c : cases)
        EXPECT_EQ(QHuxGeneralConfigurationView::delayMilliseconds(c.seconds), c.milliseconds) << c.seconds;
}

// The quick-access timeout goes to the root's real manager and into "quickAccessDialog"; a change
// made elsewhere shows on the page without being sent back.
TEST_F(GeneralConfigTest, QuickAccessDelayReachesTheManagerAndFollowsIt)
{
    auto page = makePage();
    auto* manager = qobject_cast<QQuickAccessManager*>(hux->plugins()->object("QuickAccessManager"));
    ASSERT_NE(manager, nullptr);
    auto* spin = page->findChild<QDoubleSpinBox*>("quickActionDelaySpinBox");
    ASSERT_NE(spin, nullptr);
    EXPECT_DOUBLE_EQ(spin->value(), 1.0) << "the manager's default of 1000 ms";
    EXPECT_EQ(spin->decimals(), 1);
    EXPECT_EQ(spin->suffix(), " s");

    QSignalSpy changes(manager, &QQuickAccessManager::delayChanged);
    page->quickActionDelayChanged(1.25);
    EXPECT_EQ(manager->delay(), 1250);
    EXPECT_EQ(QSettingsLocal("quickAccessDialog").value("delay").toInt(), 1250);
    EXPECT_EQ(changes.count(), 1) << "the echo into the spin box is not sent again";

    spin->setValue(2.4);
    EXPECT_EQ(manager->delay(), 2400);
    EXPECT_EQ(QSettingsLocal("quickAccessDialog").value("delay").toInt(), 2400);

    changes.clear();
    manager->setDelay(3500);
    EXPECT_DOUBLE_EQ(spin->value(), 3.5);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(manager->delay(), 3500);

    // A second page starts from the manager's delay.
    auto next = std::make_unique<QHuxGeneralConfigurationView>(
        hux.get(), "GeneralConfigView", nullptr, nullptr, QContextData(), nullptr);
    EXPECT_DOUBLE_EQ(next->findChild<QDoubleSpinBox*>("quickActionDelaySpinBox")->value(), 3.5);
}

// Without the root's audio services (here none answers) the audio rows are there but disabled.
TEST_F(GeneralConfigTest, AudioRowsWithoutDevicesAreDisabled)
{
    auto page = makePage();
    EXPECT_EQ(page->findChild<QComboBox*>("audioComboBox")->count(), 0);
    EXPECT_FALSE(button(page.get(), "testButton")->isEnabled());
    EXPECT_FALSE(page->findChild<QWidget*>("audioVolumeSlider")->isEnabled());
    EXPECT_EQ(page->findChild<QComboBox*>("microphoneComboBox")->count(), 0);
    EXPECT_FALSE(page->findChild<QWidget*>("microphoneVolumeSlider")->isEnabled());
}

// The snapshot folder row shows the plugin's folder and hands it a chosen or typed one; without the
// plugin the row is hidden.
TEST_F(GeneralConfigTest, SnapshotFolderRowFollowsTheSnapshotsPlugin)
{
    {
        auto page = makePage();
        page->show();
        EXPECT_TRUE(page->findChild<QLineEdit*>("snapshotLineEdit")->isHidden());
        EXPECT_TRUE(button(page.get(), "snapshotButton")->isHidden());
        EXPECT_TRUE(page->findChild<QWidget*>("snapshotLabel")->isHidden());
    }
    hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home, {}), home.path());
    auto* snapshots = new PageSnapshots;
    snapshots->setObjectName("Snapshots");
    ASSERT_TRUE(hux->plugins()->add(snapshots));
    QHuxGeneralConfigurationView page(hux.get(), "GeneralConfigView", nullptr, nullptr, QContextData(), nullptr);
    page.show();
    auto* edit = page.findChild<QLineEdit*>("snapshotLineEdit");
    EXPECT_FALSE(edit->isHidden());
    EXPECT_FALSE(button(&page, "snapshotButton")->isHidden());
    EXPECT_EQ(edit->text(), "/data/HUXData/Snapshots");
    EXPECT_EQ(edit->statusTip(), "Directory where the camera snapshots will be saved.");

    chosenFolder.clear();
    button(&page, "snapshotButton")->click();
    EXPECT_TRUE(snapshots->paths.isEmpty());
    chosenFolder = "/chosen/snaps";
    button(&page, "snapshotButton")->click();
    EXPECT_EQ(edit->text(), "/chosen/snaps");
    edit->setText("typed/snaps");
    emit edit->editingFinished();
    EXPECT_EQ(snapshots->paths, QStringList({ "/chosen/snaps", "typed/snaps" }));
}

} // namespace

#include "qhuxgeneralconfigurationview_test.moc"
