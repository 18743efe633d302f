#pragma once

// The settings store's plugin in a small engine: a message registry with the settings family, an
// object registry with the fake store bound as "object.systemSettings..centralServer", the real
// engine settings manager and the real GUI settings manager on one temporary settings root, and a
// GUI root handing them out. Loading an engine data file can be made to fail by name.

#include "fakeapp.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "fakesystemsettingsobject.h"
#include "userstestkit.h"

#include "app/qcoresettingsmanager.h"
#include "dialogs/qcmddialog.h"
#include "interfaces/apploginterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "qhuxpluginsystemsettings.h"
#include "services/settings/qsettingsmanager.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

class FailingCoreSettings : public QCoreSettingsManager
{
public:
    bool loadGlobalDataFile(const QString& fileName, QByteArray* data) override
    {
        if (unreadable.contains(fileName))
            return false;
        return QCoreSettingsManager::loadGlobalDataFile(fileName, data);
    }
    QSet<QString> unreadable;
};

class SettingsHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

class LineLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

class SettingsEngine
{
public:
    SettingsEngine()
    {
        QCmdDialog::setDelays(20, 5);
        registerSystemSettingsMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        registry.registerObject("object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        core.setRoot(root.path());
        app.setSettings(&core);
        gui.init(root.filePath(QStringLiteral("gui")));
        hux.coreApp = &app;
        hux.settingsManager = &gui;
        hux.appLog = &log;
    }
    ~SettingsEngine()
    {
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        store.unbind();
        queue.waitIdle();
        messages.exit();
    }
    // The plugin after initialize, with the store bound first.
    QHuxPluginSystemSettings* start()
    {
        EXPECT_TRUE(store.bind(&registry));
        EXPECT_TRUE(plugin.initialize(QString(), &hux));
        return &plugin;
    }
    QString coreDataFolder(const QString& id) const { return root.path() + QStringLiteral("/globalData/") + id; }
    QString coreGlobalFolder(const QString& id) const { return root.path() + QStringLiteral("/core/global/") + id; }
    QString guiFolder(const QString& id) const { return root.path() + QStringLiteral("/gui/") + id; }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QFile::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QFile::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QStringList files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir root;
    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeThreadQueue queue;
    FakeSystemSettingsObject store { &queue };
    FailingCoreSettings core;
    QSettingsManager gui;
    LineLog log;
    SettingsHux hux;
    QHuxPluginSystemSettings plugin;
};

// The signals of one run: ("file", name, operation) and ("progress", percentage, direction).
struct SignalTrace
{
    explicit SignalTrace(QHuxPluginSystemSettings* plugin)
        : files(plugin, &QHuxPluginSystemSettings::processingFile)
        , progress(plugin, &QHuxPluginSystemSettings::progress)
    {
    }
    QList<int> percentages() const
    {
        QList<int> out;
        for (const QList<QVariant>& args : progress)
            out << args.at(0).toInt();
        return out;
    }
    QStringList fileNames() const
    {
        QStringList out;
        for (const QList<QVariant>& args : files)
            out << args.at(0).toString() + QLatin1Char('/') + QString::number(args.at(1).toInt());
        return out;
    }
    QSignalSpy files;
    QSignalSpy progress;
};
