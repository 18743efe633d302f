// The video wall's configuration view and monitor dialog over the real settings manager: the add
// dialog's first values and their reuse, the one-based monitor column, the empty-address warning,
// the cancelled removal, and each accepted change reaching the manager (and its stored group).

#include "qvideowallconfigurationview.h"
#include "qvideowallsettingsmanager.h"

#include "fakeapp.h"
#include "fakehux.h"
#include "gui/qguimessages.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "objects/qiomanager.h"
#include "services/settings/qsettingsglobal.h"
#include "services/settings/qsettingsmanager.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>

#include <deque>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Runs one step on each modal window as it opens, in order; what each box said is kept.
class ModalScript
{
public:
    using Step = std::function<void(QWidget*)>;
    explicit ModalScript(std::deque<Step> steps)
        : m_steps(std::move(steps))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                m_last = nullptr;
            if (!modal || modal == m_last || m_steps.empty())
                return;
            m_last = modal;
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            // Outside this timer's slot: a box the step opens must see the timer fire again.
            QTimer::singleShot(0, modal, [step, modal] { step(modal); });
        });
        m_timer.start(5);
    }
    // A dialog reopened after a box is the same widget: it may be stepped again.
    void forget() { m_last = nullptr; }
    QStringList boxes;

private:
    std::deque<Step> m_steps;
    QWidget* m_last = nullptr;
    QTimer m_timer;
};

class Options : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return {}; }
    QVariant value(const QString&, const QVariant& defaultValue) const override { return defaultValue; }
};

// A central-server connection, so that the monitor list is loaded and saved.
class Connections : public QObject, public ConnectionManagerInterface
{
    Q_OBJECT

public:
    bool isConnected() const override { return true; }
    ConnectionState state() const override { return Connected; }
    QString id() const override { return QString(); }
    bool isServerConnection() const override { return true; }
    int lastError() const override { return 0; }
    bool syncSettings() const override { return false; }
    bool isCentralServerAdmin() const override { return false; }
    int settingsLoadResult() const override { return 0; }
    bool saveSystemSettings(QWidget*) override { return false; }
    QString reason() const override { return QString(); }
    bool connect(const QString&, const QString&) override { return false; }
    bool connect(const QString&, const QString&, const QString&, int, const QString&, const QString&) override
    {
        return false;
    }
    bool disconnect() override { return false; }
    bool disconnect(const QString&) override { return false; }
    bool closeAllDialogsAndDisconnect() override { return false; }
    bool closeAllDialogsAndDisconnect(const QString&) override { return false; }

signals:
    void loadSettings();
    void saveSettings();
};

class Root : public FakeHux
{
public:
    CmdLineInterface* cmdLine() override { return &options; }
    ConnectionManagerInterface* connection() override { return &connections; }
    Options options;
    Connections connections;
};

template <class T> T* child(QWidget* w, const char* name) { return w->findChild<T*>(QLatin1String(name)); }

void fill(QWidget* dialog, const char* address, int port = 0, int monitor = 0, const char* name = nullptr)
{
    child<QLineEdit>(dialog, "addressLineEdit")->setText(QString::fromLatin1(address));
    if (port)
        child<QSpinBox>(dialog, "portSpinBox")->setValue(port);
    if (monitor)
        child<QSpinBox>(dialog, "monitorNumberSpinBox")->setValue(monitor);
    if (name)
        child<QLineEdit>(dialog, "nameLineEdit")->setText(QString::fromLatin1(name));
}

void ok(QWidget* dialog) { child<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click(); }

class VideoWallViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettingsGlobal::setSaveDelay(1);
        io.init(&app);
        app.setIoManager(&io);
        registerRemoteGuiMessages(&io);
        settings.init(dir.path());
        settings.connect("site");
        root.coreApp = &app;
        root.settingsManager = &settings;
        manager = std::make_unique<QVideoWallSettingsManager>(&root, QStringLiteral("hux"));
        manager->onConnectionLoadSettings();
        view = std::make_unique<QVideoWallConfigurationView>(
            manager.get(), &root, QStringLiteral("VideoWallConfigView"), nullptr, nullptr, QContextData());
    }
    void TearDown() override
    {
        view.reset();
        manager.reset();
        io.exit();
        QSettingsGlobal::setSaveDelay(QSettingsGlobal::DefaultSaveDelay);
    }
    QStringList row(int i) const
    {
        QTreeWidgetItem* item = view->tree()->topLevelItem(i);
        return { item->text(0), item->text(1), item->text(2), item->text(3) };
    }
    int storedCount()
    {
        std::unique_ptr<GlobalSettingsInterface> group(settings.globalSettings(QStringLiteral("VideoWall")));
        return group->value(QStringLiteral("monitorCount"), QVariant()).toInt();
    }

    QTemporaryDir dir;
    FakeApp app;
    QIoManager io;
    QSettingsManager settings;
    Root root;
    std::unique_ptr<QVideoWallSettingsManager> manager;
    std::unique_ptr<QVideoWallConfigurationView> view;
};

} // namespace

TEST_F(VideoWallViewTest, AddShowsDefaultsFirstThenTheLastValues)
{
    int shownPort = 0;
    int shownMonitor = 0;
    QString secondAddress;
    ModalScript script({
        [&](QWidget* d) {
            shownPort = child<QSpinBox>(d, "portSpinBox")->value();
            shownMonitor = child<QSpinBox>(d, "monitorNumberSpinBox")->value();
            fill(d, "10.1.1.1");
            ok(d);
        },
        [&](QWidget* d) {
            secondAddress = child<QLineEdit>(d, "addressLineEdit")->text();
            fill(d, "10.1.1.2", 0, 2, "Right");
            ok(d);
        },
    });
    view->addMonitor();
    EXPECT_EQ(shownPort, 54321);
    EXPECT_EQ(shownMonitor, 1);
    ASSERT_EQ(view->tree()->topLevelItemCount(), 1);
    EXPECT_EQ(row(0), (QStringList { "10.1.1.1", "54321", "1", "" }));
    EXPECT_EQ(manager->monitor(0).monitor, 0) << "stored zero-based";
    EXPECT_EQ(manager->monitor(0).port, 54321);
    EXPECT_EQ(storedCount(), 1) << "saved at once";

    script.forget(); // the same add dialog opens again
    view->addMonitor();
    EXPECT_EQ(secondAddress, QStringLiteral("10.1.1.1")) << "the add dialog keeps the last values";
    EXPECT_EQ(row(1), (QStringList { "10.1.1.2", "54321", "2", "Right" }));
    EXPECT_EQ(manager->monitor(1).monitor, 1);
    EXPECT_EQ(view->tree()->topLevelItem(1)->textAlignment(1), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(storedCount(), 2);
}

TEST_F(VideoWallViewTest, EmptyAddressWarnsAndKeepsTheDialogOpen)
{
    ModalScript* handle = nullptr;
    ModalScript script({
        [](QWidget* d) { ok(d); },
        [&](QWidget* box) {
            static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
            handle->forget();
        },
        [](QWidget* d) {
            fill(d, "wall-host");
            ok(d);
        },
    });
    handle = &script;
    view->addMonitor();
    EXPECT_EQ(script.boxes, QStringList { "Warning!: Address cannot be empty!" });
    EXPECT_EQ(manager->monitorCount(), 1);
    EXPECT_EQ(manager->monitor(0).address, QStringLiteral("wall-host"));
}

TEST_F(VideoWallViewTest, EditReadsTheOneBasedColumnAndRemoveAsksFirst)
{
    manager->addMonitor({ QStringLiteral("10.0.0.1"), 54321, 0, QString() });
    manager->addMonitor({ QStringLiteral("10.0.0.2"), 4000, 2, QStringLiteral("Wall") });
    view = std::make_unique<QVideoWallConfigurationView>(
        manager.get(), &root, QStringLiteral("VideoWallConfigView"), nullptr, nullptr, QContextData());
    ASSERT_EQ(view->tree()->topLevelItemCount(), 2);
    EXPECT_EQ(row(1), (QStringList { "10.0.0.2", "4000", "3", "Wall" }));

    int shown = 0;
    QString shownName;
    ModalScript edit({ [&](QWidget* d) {
        shown = child<QSpinBox>(d, "monitorNumberSpinBox")->value();
        shownName = child<QLineEdit>(d, "nameLineEdit")->text();
        child<QLineEdit>(d, "nameLineEdit")->setText(QStringLiteral("Wall 2"));
        ok(d);
    } });
    view->tree()->setCurrentItem(view->tree()->topLevelItem(1));
    view->editMonitor();
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(shownName, QStringLiteral("Wall"));
    EXPECT_EQ(manager->monitor(1).monitor, 2);
    EXPECT_EQ(manager->monitor(1).title, QStringLiteral("Wall 2"));
    EXPECT_EQ(row(1)[3], QStringLiteral("Wall 2"));

    {
        ModalScript cancel({ [](QWidget* box) { static_cast<QMessageBox*>(box)->button(QMessageBox::Cancel)->click(); } });
        view->tree()->setCurrentItem(view->tree()->topLevelItem(0));
        view->delMonitor();
        EXPECT_EQ(cancel.boxes, QStringList { "Remove monitor: Are you sure you want to remove this item?" });
    }
    EXPECT_EQ(view->tree()->topLevelItemCount(), 2);
    EXPECT_EQ(manager->monitorCount(), 2);

    ModalScript confirm({ [](QWidget* box) { static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click(); } });
    view->tree()->setCurrentItem(view->tree()->topLevelItem(0));
    view->delMonitor();
    EXPECT_EQ(confirm.boxes.size(), 1);
    EXPECT_EQ(view->tree()->topLevelItemCount(), 1);
    ASSERT_EQ(manager->monitorCount(), 1);
    EXPECT_EQ(manager->monitor(0).address, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(storedCount(), 1);

    // Nothing current: nothing happens.
    view->tree()->setCurrentItem(nullptr);
    view->editMonitor();
    view->delMonitor();
    EXPECT_EQ(manager->monitorCount(), 1);
}

#include "qvideowallconfigurationview_test.moc"
