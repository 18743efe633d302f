// The alarm combo box against in-process alarm objects on "object.alarms..hux" and
// "object.alarms..centralServer" inside a running engine.

#include "widgets/qdvralarmcombobox.h"
#include "dialogs/qviewhostdialog.h"

#include "fakehux.h"
#include "assertcapture.h"
#include "fakealarmobject.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifobjectproxy.h"
#include "app/qapp.h"
#include "dialogs/qcmddialog.h"
#include "tasks/qcoretaskscheduler2.h"
#include "objects/qiomanager.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <functional>
#include <memory>

namespace {

class Icons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString& name, int overlay = 0) override { return icon(name, 0, overlay); }
    QIcon icon(const QString& name, int state, int overlay) override
    {
        asked << QStringLiteral("%1/%2/%3").arg(name).arg(state).arg(overlay);
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::yellow);
        return QIcon(pixmap);
    }
    QPixmap pixmap(const QString&, int = 0, int = 0) override { return {}; }
    QStringList asked;
};

class AlarmHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    IconManagerInterface* icons() override { return &iconManager; }
    IfApp* coreApp = nullptr;
    QCoreTaskScheduler2 gui;
    Icons iconManager;
};

QDvrAlarmConfiguration alarm(const QString& id, const QString& name, int severity)
{
    QDvrAlarmConfiguration c;
    c.id = id;
    c.name = name;
    c.severity = severity;
    return c;
}

const QDvrAlarmCause kCause { 40, QStringLiteral("srv1"), QStringLiteral("input"), 2 };

std::function<void(QDialog*)> g_inDialog;
void runInDialog(QDialog* dialog)
{
    if (g_inDialog)
        g_inDialog(dialog);
}

bool sameCause(const QDvrAlarmCause& a, const QDvrAlarmCause& b)
{
    return a.eventType == b.eventType && a.dvrId == b.dvrId && a.sourceType == b.sourceType
        && a.sourceNumber == b.sourceNumber;
}

class AlarmComboTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QCmdDialog::setDelays(30000, 100);
        m_app.reset(new QApp(m_dir.path(),
            { QStringLiteral("hux"), QStringLiteral("-settings_path"), m_dir.path() + "/settings",
                QStringLiteral("-log_path"), m_dir.path() + "/logs" },
            QStringLiteral("hux"), false, false));
        registerDvrAlarmMessages(m_app->ioManager());
        m_app->init();
        m_hux.coreApp = m_app.get();
        local.reset(new FakeAlarmObject(m_app.get(), m_app->mainThread(), QStringLiteral("hux")));
        central.reset(new FakeAlarmObject(m_app.get(), m_app->mainThread(), QStringLiteral("centralServer")));
        const QList<QDvrAlarmConfiguration> list { alarm(QStringLiteral("a1"), QStringLiteral("Fire"), 3),
            alarm(QStringLiteral("a2"), QStringLiteral("Door"), 1), alarm(QStringLiteral("a3"), QStringLiteral("Odd"), 7) };
        local->setConfigurations(list);
        central->setConfigurations({ alarm(QStringLiteral("c1"), QStringLiteral("Central fire"), 0) });
        QDvrAlarmComboBox::setDialogRunner(&runInDialog);
    }
    void TearDown() override
    {
        QDvrAlarmComboBox::setDialogRunner(nullptr);
        g_inDialog = nullptr;
        local.reset();
        central.reset();
        if (m_app)
            m_app->exit();
        m_app.reset();
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
    }
    std::unique_ptr<QDvrAlarmComboBox> combo(const QDvrAlarmCause& cause = kCause, bool sendOnChange = true)
    {
        std::unique_ptr<QDvrAlarmComboBox> c(new QDvrAlarmComboBox);
        c->setSendOnChange(sendOnChange);
        c->setup(&m_hux, cause);
        return c;
    }
    static QStringList texts(const QComboBox& c)
    {
        QStringList out;
        for (int i = 0; i < c.count(); ++i)
            out << c.itemText(i);
        return out;
    }
    static QStringList ids(const QComboBox& c)
    {
        QStringList out;
        for (int i = 0; i < c.count(); ++i)
            out << (c.itemData(i).isValid() ? c.itemData(i).toString() : QStringLiteral("<none>"));
        return out;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QApp> m_app;
    AlarmHux m_hux;
    std::unique_ptr<FakeAlarmObject> local;
    std::unique_ptr<FakeAlarmObject> central;
};

} // namespace

TEST_F(AlarmComboTest, TheConnectedLocalObjectIsUsedAndShowsTheBoundAlarm)
{
    ASSERT_TRUE(local->bind());
    ASSERT_TRUE(central->bind());
    local->setBinding(kCause, QStringLiteral("a2"));
    auto c = combo();
    EXPECT_TRUE(c->isEnabled());
    EXPECT_FALSE(c->isEditable());
    EXPECT_EQ(texts(*c), (QStringList { "No alarm", "Fire", "Door", "Odd", "<Edit alarms ...>" }));
    EXPECT_EQ(ids(*c), (QStringList { "", "a1", "a2", "a3", "edit" }));
    EXPECT_EQ(m_hux.iconManager.asked, (QStringList { "close/0/0", "error/0/0", "alarm/0/0", "question/0/0" }));
    EXPECT_TRUE(c->itemData(4, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(c->currentAlarmId(), QStringLiteral("a2"));
    EXPECT_EQ(c->currentText(), QStringLiteral("Door"));
    const FakeAlarmObject::Counts counts = local->counts();
    EXPECT_EQ(counts.list, 1);
    EXPECT_EQ(counts.get, 1);
    // Showing the bound alarm changed the current item outside the refill: the binding is sent again.
    ASSERT_EQ(local->setActions().size(), 1);
    EXPECT_EQ(local->setActions()[0].alarmId, QStringLiteral("a2"));
    EXPECT_TRUE(sameCause(local->setActions()[0].cause, kCause));
    const FakeAlarmObject::Counts none = central->counts();
    EXPECT_EQ(none.list + none.get + none.set, 0) << "the central server is never asked";
}

TEST_F(AlarmComboTest, WithoutAConnectedLocalObjectTheCentralServersIsUsed)
{
    ASSERT_TRUE(central->bind());
    central->setBinding(kCause, QStringLiteral("c1"));
    auto c = combo();
    EXPECT_TRUE(c->isEnabled());
    EXPECT_EQ(texts(*c), (QStringList { "No alarm", "Central fire", "<Edit alarms ...>" }));
    EXPECT_EQ(c->currentAlarmId(), QStringLiteral("c1"));
    EXPECT_EQ(central->counts().list, 1);
    EXPECT_EQ(local->counts().list, 0);

    // A local object that connects later is not taken up by this box, but by the next one.
    ASSERT_TRUE(local->bind());
    auto next = combo();
    EXPECT_EQ(texts(*next).value(1), QStringLiteral("Fire"));
    EXPECT_EQ(central->counts().list, 1);
}

TEST_F(AlarmComboTest, NoConnectedObjectDisablesTheBoxAndSendsNothing)
{
    auto c = combo();
    EXPECT_FALSE(c->isEnabled());
    ASSERT_EQ(c->count(), 1);
    EXPECT_EQ(c->itemText(0), QStringLiteral("This function requires the central server"));
    EXPECT_FALSE(c->itemData(0).isValid());
    c->setCurrentIndex(0);
    c->itemChanged(0);
    c->itemActivated(0);
    EXPECT_TRUE(c->currentAlarmId().isEmpty());
    EXPECT_EQ(local->counts().list + local->counts().get + local->counts().set, 0);
    EXPECT_EQ(central->counts().list + central->counts().get + central->counts().set, 0);
}

TEST_F(AlarmComboTest, ChoosingAnAlarmBindsItUnlessSendOnChangeIsOff)
{
    ASSERT_TRUE(local->bind());
    local->setBinding(kCause, QStringLiteral("a1"));
    {
        auto c = combo();
        c->show();
        const int sent = local->setActions().size();
        QTest::keyClick(c.get(), Qt::Key_Down); // Fire -> Door
        EXPECT_EQ(c->currentAlarmId(), QStringLiteral("a2"));
        EXPECT_EQ(local->binding(kCause), QStringLiteral("a2"));
        QTest::keyClick(c.get(), Qt::Key_Home); // "No alarm": an empty binding
        EXPECT_TRUE(c->currentAlarmId().isEmpty());
        ASSERT_EQ(local->setActions().size(), sent + 2);
        EXPECT_TRUE(local->setActions().last().alarmId.isEmpty());
        EXPECT_TRUE(local->binding(kCause).isEmpty());
    }
    {
        local->setBinding(kCause, QStringLiteral("a1"));
        const int sent = local->setActions().size();
        auto c = combo(kCause, false);
        EXPECT_EQ(c->currentAlarmId(), QStringLiteral("a1"));
        EXPECT_EQ(local->setActions().size(), sent) << "nothing sent while showing the stored choice";
        c->setCurrentIndex(3);
        EXPECT_EQ(c->currentAlarmId(), QStringLiteral("a3"));
        EXPECT_EQ(local->setActions().size(), sent);
        EXPECT_EQ(local->binding(kCause), QStringLiteral("a1"));
        c->selectAlarm(QStringLiteral("A3"));
        EXPECT_TRUE(c->currentAlarmId().isEmpty()) << "ids compare case-sensitively";
        EXPECT_EQ(c->currentIndex(), 0);
    }
}

TEST_F(AlarmComboTest, EventTypeZeroShowsTheListButNeverReadsOrWritesTheBinding)
{
    ASSERT_TRUE(local->bind());
    QDvrAlarmComboBox c;
    c.initialize(&m_hux, QStringLiteral("not a channel"), 40);
    EXPECT_EQ(c.cause().eventType, 0);
    EXPECT_EQ(c.cause().sourceNumber, -1);
    EXPECT_EQ(c.count(), 5);
    c.setCurrentIndex(2);
    EXPECT_EQ(c.currentAlarmId(), QStringLiteral("a2"));
    EXPECT_EQ(local->counts().get, 0);
    EXPECT_EQ(local->counts().set, 0);

    // A channel name gives the channel's device, type and number.
    QDvrAlarmComboBox input;
    input.initialize(&m_hux, QStringLiteral("input..live..0..srv1..2"), 40);
    EXPECT_TRUE(sameCause(input.cause(), kCause));
    EXPECT_EQ(local->counts().get, 1);
}

TEST_F(AlarmComboTest, AListChangeRefillsAndADeletedAlarmSelectsNoAlarm)
{
    ASSERT_TRUE(local->bind());
    local->setBinding(kCause, QStringLiteral("a2"));
    auto c = combo();
    const int sent = local->setActions().size();
    // Renamed: the selection stays on the same id.
    local->setConfigurations({ alarm(QStringLiteral("a1"), QStringLiteral("Fire"), 3),
        alarm(QStringLiteral("a2"), QStringLiteral("Front door"), 1) });
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->count() == 4 && c->itemText(2) == QStringLiteral("Front door"); }));
    EXPECT_EQ(c->currentAlarmId(), QStringLiteral("a2"));
    // Deleted: "No alarm", an empty id, and nothing sent for it.
    local->setConfigurations({ alarm(QStringLiteral("a1"), QStringLiteral("Fire"), 3) });
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->count() == 3; }));
    EXPECT_EQ(c->currentIndex(), 0);
    EXPECT_TRUE(c->currentAlarmId().isEmpty());
    EXPECT_EQ(local->setActions().size(), sent);
    EXPECT_EQ(local->binding(kCause), QStringLiteral("a2")) << "the server's binding is left alone";
}

TEST_F(AlarmComboTest, TheEditEntryOpensTheEditorAndGoesBackToTheBoundAlarm)
{
    ASSERT_TRUE(local->bind());
    local->setBinding(kCause, QStringLiteral("a1"));
    auto c = combo();
    const int sent = local->setActions().size();
    QAssertCapture asserts; // no view manager here: the host dialog has no view to show
    QString view;
    QString title;
    g_inDialog = [&](QDialog* d) {
        view = static_cast<QViewHostDialog*>(d)->viewName();
        title = d->windowTitle();
        EXPECT_EQ(c->currentIndex(), c->count() - 1) << "the edit entry is current while the editor runs";
    };
    c->show();
    QTest::keyClick(c.get(), Qt::Key_End);
    EXPECT_EQ(view, QStringLiteral("DvrAlarmManagerView"));
    EXPECT_EQ(title, QStringLiteral("Edit alarms"));
    EXPECT_EQ(c->currentAlarmId(), QStringLiteral("a1"));
    EXPECT_EQ(c->currentText(), QStringLiteral("Fire"));
    // Nothing was bound to "edit"; going back sends the same binding once more.
    ASSERT_EQ(local->setActions().size(), sent + 1);
    EXPECT_EQ(local->setActions().last().alarmId, QStringLiteral("a1"));
}

TEST_F(AlarmComboTest, FailingCommandsShowTheStandardBoxAndKeepTheSelection)
{
    ASSERT_TRUE(local->bind());
    local->setBinding(kCause, QStringLiteral("a1"));
    QStringList boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->windowTitle();
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(0);
    local->setFailure(QStringLiteral("DvrAlarmGetConfigList"), 10);
    {
        auto c = combo();
        EXPECT_EQ(texts(*c), (QStringList { "No alarm", "<Edit alarms ...>" }));
        EXPECT_EQ(boxes, QStringList { QStringLiteral("DvrAlarmGetConfigList") });
    }
    boxes.clear();
    local->setFailure(QStringLiteral("DvrAlarmGetConfigList"), 0);
    local->setFailure(QStringLiteral("DvrAlarmGetAction"), 10);
    auto c = combo();
    EXPECT_EQ(boxes, QStringList { QStringLiteral("DvrAlarmGetAction") });
    EXPECT_EQ(c->currentIndex(), 0);
    local->setFailure(QStringLiteral("DvrAlarmGetAction"), 0);
    local->setFailure(QStringLiteral("DvrAlarmSetAction"), 10);
    boxes.clear();
    c->setCurrentIndex(2);
    closer.stop();
    EXPECT_EQ(boxes, QStringList { QStringLiteral("DvrAlarmSetAction") });
    EXPECT_EQ(c->currentIndex(), 2) << "the selection stays";
    EXPECT_EQ(local->binding(kCause), QStringLiteral("a1"));
}

TEST(AlarmIconNames, SeveritiesAndActions)
{
    const struct {
        int value;
        const char* severity;
        const char* action;
    } cases[] = {
        { -1, "question", "question" }, { 0, "info", "question" }, { 1, "alarm", "user" }, { 2, "warning", "view" },
        { 3, "error", "message" }, { 4, "question", "yes" }, { 5, "question", "no" }, { 6, "question", "close" },
        { 7, "question", "ok" }, { 8, "question", "question" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alarmSeverityIconName(c.value), QLatin1String(c.severity)) << c.value;
        EXPECT_EQ(alarmActionIconName(c.value), QLatin1String(c.action)) << c.value;
    }
}
