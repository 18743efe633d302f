#include "widgets/qdvreventsstatuslabel.h"

#include "fakehux.h"
#include "fakeapp.h"
#include "fakelog.h"
#include "fakeeventsobject.h"
#include "fakequeue.h"
#include "objects/qcoreobjectmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "dialogs/qviewhostdialog.h"
#include "interfaces/viewmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

namespace {

const QString kDevice = QStringLiteral("srv1");

class LabelHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    IfApp* coreApp = nullptr;
    QCoreTaskScheduler2 gui;
};

QDvrEvent event(int severity, const QString& sourceType, int source, const QString& message,
                const QString& sourceName = QStringLiteral("cam"))
{
    QDvrEvent e;
    e.severity = severity;
    e.sourceType = sourceType;
    e.source = source;
    e.message = message;
    e.sourceName = sourceName;
    return e;
}

QString g_openedView;
void recordDialog(QDialog* dialog)
{
    g_openedView = static_cast<QViewHostDialog*>(dialog)->viewName();
}

class DvrEventsStatusLabelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerDvrEventsMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        ASSERT_TRUE(registry.registerObject(
            "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get()));
        hux.coreApp = &app;
        ASSERT_TRUE(events.bind());
    }
    void TearDown() override
    {
        events.observer.disconnect();
        messages.exit();
    }
    // Runs the events object's work and the GUI callbacks until both are idle.
    void pump()
    {
        for (int i = 0; i < 20; ++i) {
            const int ran = queue.runAll();
            QCoreApplication::processEvents();
            if (ran == 0 && queue.pending() == 0 && i > 2)
                break;
        }
    }
    static int rows(const QString& html) { return html.count(QStringLiteral("<tr>")) - 1; }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeManualQueue queue;
    FakeEventsObject events { &app, &queue, kDevice };
    LabelHux hux;
};

} // namespace

TEST_F(DvrEventsStatusLabelTest, TwentyFiveProblemsShowTwentyRowsAndTheRest)
{
    QList<QDvrEvent> list;
    for (int i = 0; i < 25; ++i)
        list << event(2, QStringLiteral("video"), i, QStringLiteral("problem %1").arg(i));
    events.setErrors(list);
    QDvrEventsStatusLabel label(nullptr, &hux, kDevice);
    label.show();
    pump();
    EXPECT_TRUE(label.text().contains(QStringLiteral("25 problem(s) detected!")));
    EXPECT_TRUE(label.text().contains(QStringLiteral("<img src='icons:warning_small.png'/></td></tr><tr>")))
        << "mode 2: the icon above the text";
    EXPECT_TRUE(label.isVisible());
    const QString tip = label.toolTip();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("<html><table text-align=\"left\"")));
    EXPECT_EQ(rows(tip), 21);
    EXPECT_TRUE(tip.contains(QStringLiteral("5 more problem(s) ...")));

    // The events object announces a change: the label asks again.
    const int before = events.requests();
    events.setErrors(list.mid(0, 20));
    pump();
    EXPECT_EQ(events.requests(), before + 1);
    EXPECT_EQ(rows(label.toolTip()), 20);
    EXPECT_FALSE(label.toolTip().contains(QStringLiteral("more problem")));

    events.setErrors({});
    pump();
    EXPECT_TRUE(label.text().isEmpty());
    EXPECT_FALSE(label.isVisible()) << "auto visibility hides an empty label";
    EXPECT_TRUE(label.toolTip().isEmpty());
}

TEST_F(DvrEventsStatusLabelTest, ListIsSortedBySeverityThenSourceAndEscaped)
{
    const QString tip = QDvrEventsStatusLabel::problemList(
        { event(2, QStringLiteral("video"), 1, QStringLiteral("warn")),
          event(3, QStringLiteral("video"), 1, QStringLiteral("crit")),
          event(2, QStringLiteral("audio"), 4, QStringLiteral("<b>x</b>"), QStringLiteral("a&b")) });
    const int crit = tip.indexOf(QStringLiteral(">crit<"));
    const int audio = tip.indexOf(QStringLiteral("&lt;b&gt;x&lt;/b&gt;"));
    const int warn = tip.indexOf(QStringLiteral(">warn<"));
    ASSERT_GE(crit, 0);
    ASSERT_GE(audio, 0);
    EXPECT_LT(crit, audio);
    EXPECT_LT(audio, warn) << "audio before video";
    EXPECT_TRUE(tip.contains(QStringLiteral("a&amp;b")));
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>x")));
    const QRegularExpression icon(QStringLiteral("icons:(\\w+)\\.png'/></td><td><p style='white-space:pre'>crit"));
    const QRegularExpressionMatch m = icon.match(tip);
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1), QStringLiteral("error_small"));
    EXPECT_TRUE(QDvrEventsStatusLabel::problemList({}).isEmpty());
}

TEST_F(DvrEventsStatusLabelTest, DeviceChangesFailuresModesAndTheClick)
{
    events.setErrors({ event(1, QStringLiteral("video"), 0, QStringLiteral("one")) });
    QDvrEventsStatusLabel label(nullptr, &hux);
    label.setMode(1);
    label.setDevice(kDevice);
    pump();
    EXPECT_TRUE(label.text().contains(QStringLiteral("<th align=center valign=middle>1 problem(s) detected!</th>")));
    const int asked = events.requests();
    label.setDevice(kDevice);
    pump();
    EXPECT_EQ(events.requests(), asked) << "the same device again does nothing";

    label.setDevice(QString());
    events.setErrors({});
    pump();
    EXPECT_EQ(events.requests(), asked) << "no subscription after an empty device";
    EXPECT_FALSE(label.text().isEmpty()) << "the text is kept";

    label.setDevice(kDevice);
    pump();
    EXPECT_TRUE(label.text().isEmpty());
    label.setAutoVisible(false);
    label.show();
    events.setFailure(6);
    events.setErrors({ event(1, QStringLiteral("video"), 0, QStringLiteral("one")) });
    pump();
    EXPECT_TRUE(label.text().isEmpty());
    EXPECT_TRUE(label.isVisible()) << "without auto visibility the label stays as it is";

    QDvrEventsStatusLabel::setDialogRunner(&recordDialog);
    QTest::mouseClick(&label, Qt::LeftButton);
    QDvrEventsStatusLabel::setDialogRunner(nullptr);
    EXPECT_EQ(g_openedView, QStringLiteral("DvrEventsStatusView.app..srv1"));
}

// The workstation's own device without an events object is never asked (each ask would fail and be
// logged); with one it is asked as any device.
TEST_F(DvrEventsStatusLabelTest, TheLocalDeviceIsAskedOnlyWhenItRunsAnEventsObject)
{
    FakeLog log;
    app.setLog(&log);
    app.setName(QStringLiteral("hux"));
    {
        QDvrEventsStatusLabel label(nullptr, &hux);
        label.setDevice(QStringLiteral("hux"));
        pump();
        EXPECT_EQ(log.commandCount(), 0);
        EXPECT_FALSE(log.contains(QStringLiteral("does not exist")));
        EXPECT_TRUE(label.text().isEmpty());
    }
    // Another view asked for the object first, so the registry holds it without a provider.
    IfObjectProxy* unbound = nullptr;
    ASSERT_TRUE(registry.object(QStringLiteral("object.events..hux"), &unbound) && unbound);
    {
        QDvrEventsStatusLabel label(nullptr, &hux);
        label.setDevice(QStringLiteral("hux"));
        pump();
        EXPECT_EQ(log.commandCount(), 0);
        EXPECT_FALSE(log.contains(QStringLiteral("does not exist")));
    }
    unbound->release();
    app.setName(kDevice);
    events.setErrors({ event(1, QStringLiteral("video"), 0, QStringLiteral("one")) });
    const int asked = events.requests();
    QDvrEventsStatusLabel label(nullptr, &hux);
    label.setDevice(kDevice);
    pump();
    EXPECT_GT(events.requests(), asked);
    EXPECT_FALSE(label.text().isEmpty());
    app.setLog(nullptr);
}

// A server's events object without a provider yet (its server still connecting): nothing is asked
// until the provider binds, and then the label asks at once.
TEST_F(DvrEventsStatusLabelTest, AnObjectWithoutAProviderIsAskedOnceOneBinds)
{
    FakeLog log;
    app.setLog(&log);
    FakeEventsObject later(&app, &queue, QStringLiteral("srv2"));
    later.setErrors({ event(1, QStringLiteral("video"), 0, QStringLiteral("late")) });
    QDvrEventsStatusLabel label(nullptr, &hux);
    label.setDevice(QStringLiteral("srv2"));
    pump();
    EXPECT_EQ(later.requests(), 0);
    EXPECT_EQ(log.commandCount(), 0);
    EXPECT_TRUE(label.text().isEmpty());

    ASSERT_TRUE(later.bind());
    pump();
    EXPECT_EQ(later.requests(), 1);
    EXPECT_FALSE(label.text().isEmpty());
    app.setLog(nullptr);
}
