#include "app/qadminmanager.h"
#include "app/qpluginmanager.h"
#include "dialogs/qmodalloops.h"
#include "fakescriptmanager.h"
#include "interfaces/apploginterface.h"
#include "fakehux.h"
#include "interfaces/huxplugininterface.h"
#include "services/qactionmanager.h"
#include "services/qmainmenu.h"
#include "services/qviewmanager.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QPluginLoader>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

namespace {

class LineLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString& category) override
    {
        lines << text + QLatin1Char(' ') + category;
    }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString& category) override
    {
        lines << text + QLatin1Char(' ') + category;
    }
    QStringList lines;
};

// The GUI root's services that Quillpad uses, the real ones of hux_base.
class LibraryHux : public FakeHux
{
public:
    LibraryHux()
        : menuService(this)
    {
        pluginService.setLog(&appLog);
        viewService.init();
    }
    AppLogInterface* log() override { return &appLog; }
    ActionManagerInterface* actions() override { return &actionService; }
    ViewManagerInterface* views() override { return &viewService; }
    AdminManagerInterface* admin() override { return &adminService; }
    MainMenuInterface* menu() override { return &menuService; }
    PluginManagerInterface* plugins() override { return &pluginService; }
    ModalLoopsInterface* modalLoops() override { return QModalLoops::service(); }

    LineLog appLog;
    QActionManager actionService;
    QViewManager viewService;
    QAdminManager adminService;
    QMainMenu menuService;
    QPluginManager pluginService;
};

// A plugins folder holding a copy of the built library, as hux's "huxplugins" folder does.
class PluginFolder
{
public:
    PluginFolder() { EXPECT_TRUE(QFile::copy(QStringLiteral(QUILLPAD_PLUGIN_PATH), path())); }
    QString folder() const { return m_dir.path(); }
    QString path() const { return m_dir.filePath(QStringLiteral("libquillpad_plugin.so")); }

private:
    QTemporaryDir m_dir;
};

QWidget* editorWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("ScriptEditorWindow"))
            return widget;
    return nullptr;
}

QStringList categories(ActionManagerInterface& actions)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("root"));
    document.appendChild(root);
    actions.listCategories(root);
    QStringList names;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.attribute(QStringLiteral("category"));
    return names;
}

TEST(QuillpadLibrary, ExportsOnlyQtsTwoPluginEntryPoints)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"),
        { QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(QUILLPAD_PLUGIN_PATH) });
    ASSERT_TRUE(nm.waitForFinished(30000));
    QStringList symbols;
    for (const QString& line :
        QString::fromLatin1(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        symbols << line.section(QLatin1Char(' '), -1);
    symbols.sort();
    EXPECT_EQ(symbols, (QStringList { "qt_plugin_instance", "qt_plugin_query_metadata" }));
}

TEST(QuillpadLibrary, MetadataNamesTheInterfaceAndClass)
{
    QPluginLoader loader(QStringLiteral(QUILLPAD_PLUGIN_PATH));
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(
        meta.value(QStringLiteral("IID")).toString(), QStringLiteral("com.vesko.Hux.HuxPluginInterface/1.0"));
    EXPECT_EQ(meta.value(QStringLiteral("className")).toString(), QStringLiteral("HuxPluginScript"));
    EXPECT_FALSE(meta.value(QStringLiteral("debug")).toBool());
}

TEST(QuillpadLibrary, OneInstancePerLoadAndExitWithoutInitializeIsHarmless)
{
    PluginFolder folder;
    QPluginLoader loader(folder.path());
    QObject* first = loader.instance();
    ASSERT_NE(first, nullptr) << loader.errorString().toStdString();
    EXPECT_EQ(loader.instance(), first);
    EXPECT_EQ(first->objectName(), QStringLiteral("ScriptEditor"));
    EXPECT_NE(first->qt_metacast("HuxPluginScript"), nullptr);
    auto* plugin = qobject_cast<HuxPluginInterface*>(first);
    ASSERT_NE(plugin, nullptr);
    plugin->exit();
    plugin->exit();
    EXPECT_EQ(editorWindow(), nullptr);
    loader.unload();
}

TEST(QuillpadLibrary, WithoutScriptCoreTheLibraryIsRefusedAndLeavesNothing)
{
    PluginFolder folder;
    LibraryHux hux;
    const QStringList before = categories(hux.actionService);
    hux.pluginService.load(folder.folder(), &hux);
    EXPECT_TRUE(hux.appLog.lines.contains(QStringLiteral("Unable to initialize plugin ScriptEditor")))
        << hux.appLog.lines.join('|').toStdString();
    EXPECT_FALSE(hux.pluginService.isRegistered(QStringLiteral("ScriptEditor")));
    EXPECT_FALSE(hux.viewService.hasFactory(QStringLiteral("scriptEditor")));
    EXPECT_FALSE(hux.actionService.hasFactory(QStringLiteral("scripts")));
    EXPECT_EQ(categories(hux.actionService), before);
    EXPECT_FALSE(before.contains(QStringLiteral("ScriptActions")));
    EXPECT_TRUE(hux.menuService.actions().isEmpty());
    EXPECT_EQ(editorWindow(), nullptr);
}

TEST(QuillpadLibrary, RegistersItsViewActionsAndMenuEntryOverScriptCore)
{
    PluginFolder folder;
    LibraryHux hux;
    auto* scripts = new FakeScriptManager;
    scripts->order = QStringList { QStringLiteral("doors"), QStringLiteral("alarm") };
    scripts->texts = { { QStringLiteral("doors"), QString() }, { QStringLiteral("alarm"), QString() } };
    ASSERT_TRUE(hux.pluginService.add(scripts));
    hux.pluginService.load(folder.folder(), &hux);
    EXPECT_TRUE(categories(hux.actionService).contains(QStringLiteral("ScriptActions")));
    EXPECT_TRUE(hux.appLog.lines.contains(QStringLiteral("Plugin was successfully loaded ScriptEditor")))
        << hux.appLog.lines.join('|').toStdString();

    // The view, made by the view manager as often as asked.
    EXPECT_TRUE(hux.viewService.hasFactory(QStringLiteral("scriptEditor")));
    QWidget host;
    std::unique_ptr<QWidget> view(
        hux.viewService.createView(&host, QStringLiteral("scriptEditor"), nullptr, nullptr, {}));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isWindow());

    // The main-menu entry follows the administrator login.
    ASSERT_EQ(hux.menuService.actions().size(), 1);
    QAction* show = hux.menuService.actions().first();
    EXPECT_EQ(show->text(), QStringLiteral("Script editor"));
    EXPECT_FALSE(show->isEnabled());
    hux.adminService.logIn(QString());
    EXPECT_TRUE(show->isEnabled());
    hux.adminService.logOut();
    EXPECT_FALSE(show->isEnabled());
    hux.adminService.logIn(QString());

    // The plugin's own window: hidden until shown, a top-level window that stays on top.
    QWidget* window = editorWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    show->trigger();
    EXPECT_TRUE(window->isVisible());

    // The toolbox's action tree (mask 2) lists the scripts under "ScriptActions", in the manager's order.
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("root"));
    document.appendChild(root);
    hux.actionService.listActions(root, QString(), 2);
    QStringList items;
    for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        for (QDomElement e = c.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            items << c.attribute(QStringLiteral("category")) + QLatin1Char('/')
                    + c.attribute(QStringLiteral("text")) + QLatin1Char('/')
                    + e.attribute(QStringLiteral("object"));
    EXPECT_EQ(items,
        (QStringList {
            "ScriptActions/Script actions/scripts.doors", "ScriptActions/Script actions/scripts.alarm" }));
    std::unique_ptr<QAction> action(
        hux.actionService.createAction(nullptr, QStringLiteral("scripts.doors"), {}));
    ASSERT_NE(action, nullptr);
    action->trigger();
    EXPECT_EQ(scripts->runs, QStringList { QStringLiteral("doors") });

    // exit deletes the window.
    view.reset();
    hux.pluginService.exitAll();
    EXPECT_EQ(editorWindow(), nullptr);
}

// A prompt and a box of the library, opened by its buttons: each runs as a loop of the host's seam,
// known to QModalLoops until its loop returns (after the end has hidden it too), and ended by endAll.
TEST(QuillpadLibrary, ItsPromptsAndBoxesAreLoopsTheHostKnowsAndEnds)
{
    PluginFolder folder;
    LibraryHux hux;
    auto* scripts = new FakeScriptManager;
    scripts->texts = { { QStringLiteral("doors"), QString() } };
    ASSERT_TRUE(hux.pluginService.add(scripts));
    hux.pluginService.load(folder.folder(), &hux);
    hux.adminService.logIn(QString());
    QWidget* window = editorWindow();
    ASSERT_NE(window, nullptr);
    window->show();

    struct Row
    {
        const char* button;
        const char* title;
    };
    // The editor's "Save script" prompt and the manager's warning without a selection.
    const Row rows[] = { { "saveButton", "Save script" }, { "editButton", "Warning!" } };
    for (const Row& row : rows) {
        auto* button = window->findChild<QAbstractButton*>(QLatin1String(row.button));
        ASSERT_NE(button, nullptr) << row.button;
        QObject context;
        QString opened;
        bool knownOpen = false;
        bool knownEnded = false;
        bool done = false;
        QTimer::singleShot(0, &context, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            opened = dialog->windowTitle();
            knownOpen = QModalLoops::running();
            QObject::connect(dialog, &QDialog::finished, &context, [&] { knownEnded = QModalLoops::running(); });
            QModalLoops::endAll(&context, 10, [&] { done = true; });
        });
        button->click();
        QDeadlineTimer deadline(10000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(opened, QLatin1String(row.title)) << row.button;
        EXPECT_TRUE(knownOpen) << row.button;
        EXPECT_TRUE(knownEnded) << row.button;
        EXPECT_TRUE(done) << row.button;
        EXPECT_FALSE(QModalLoops::running()) << row.button;
    }
    // The ended prompt counts as cancelled: nothing stored.
    EXPECT_TRUE(scripts->calls.filter(QStringLiteral("setScript")).isEmpty()) << scripts->calls.join('|').toStdString();
    hux.pluginService.exitAll();
}

} // namespace
