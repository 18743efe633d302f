// The NumberOK page against a fake configuration object: switched off by port 0, the camera list
// within the channel limit, Apply on and off, and the three program starts recorded behind the
// desktop helpers' hook, offered only where the program's folder exists and the device is "kols".

#include "config/qnumberokconfigview.h"
#include "lprconfigkit.h"
#include "messageboxcloser.h"
#include "qwinhelpers.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

using namespace lprconfigkit;

namespace {

class Host : public QWidget
{
    Q_OBJECT

signals:
    void apply();

public:
    void pressApply() { emit apply(); }
};

struct Started
{
    QString program;
    QStringList arguments;
    bool elevated;
};

QLprGetNumberOkConfigRes numberOkConfig()
{
    QLprGetNumberOkConfigRes r;
    r.address = QStringLiteral("10.0.0.5");
    r.port = 7800;
    r.channels = { 2, 0 };
    r.availableChannels = { named(0, QStringLiteral("Entry")), named(2, QStringLiteral("Lane")),
        named(1, QStringLiteral("Yard")), named(3, QStringLiteral("Back")) };
    r.maxChannelCount = 3;
    return r;
}

struct NumberOkFixture : ::testing::Test
{
    ConfigBench bench;
    Host host;
    QTemporaryDir folder;
    QList<Started> started;

    NumberOkFixture()
    {
        bench.numberOk = numberOkConfig();
        QWinHelpers::setNumberOkFolder(folder.path());
        QWinHelpers::setShellExecutor([this](const QString& p, const QStringList& a, bool e) {
            started << Started { p, a, e };
            return true;
        });
    }
    ~NumberOkFixture() override
    {
        QWinHelpers::setShellExecutor({});
        QWinHelpers::setNumberOkFolder(QString());
    }
    std::unique_ptr<QNumberOkConfigView> open(const QString& object = ConfigObject)
    {
        return std::make_unique<QNumberOkConfigView>(
            &bench.hux, QStringLiteral("NumberOkConfigView.") + object, nullptr, nullptr, QContextData(), &host);
    }
    static QStringList texts(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static QStringList texts(const QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    QLprSetNumberOkConfigReq applied()
    {
        host.pressApply();
        const QList<QLprSetNumberOkConfigReq> sent = bench.take(bench.numberOkSets);
        EXPECT_EQ(sent.size(), 1);
        return sent.value(0);
    }
};

} // namespace

TEST_F(NumberOkFixture, ReadShowsTheLinkAndTheCameras)
{
    auto view = open();
    EXPECT_TRUE(host.property("applyButton").toBool());
    EXPECT_TRUE(view->enabledCheckBox()->isChecked());
    EXPECT_TRUE(view->addressEdit()->isEnabled());
    EXPECT_EQ(view->addressEdit()->text(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(view->portSpinBox()->value(), 7800);
    EXPECT_EQ(texts(view->channelsWidget()), (QStringList { "1.  Lane", "2.  Entry" }));
    EXPECT_EQ(texts(view->availableChannelsBox()), (QStringList { "Yard", "Back" })) << "ascending numbers";
    const QLprSetNumberOkConfigReq sent = applied();
    EXPECT_EQ(sent.address, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(sent.port, 7800);
    EXPECT_EQ(sent.channels, (QList<qint32> { 2, 0 }));
}

TEST_F(NumberOkFixture, PortZeroIsSwitchedOff)
{
    bench.numberOk.port = 0;
    bench.numberOk.address = QStringLiteral("10.9.9.9");
    auto view = open();
    EXPECT_FALSE(view->enabledCheckBox()->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*> { view->addressEdit(), view->portSpinBox(),
             view->channelsWidget(), view->availableChannelsBox(), view->addButton(), view->removeButton() })
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(view->enabledCheckBox()->isEnabled());
    // Applied off: an empty address, port 0 and no cameras.
    const QLprSetNumberOkConfigReq off = applied();
    EXPECT_TRUE(off.address.isEmpty());
    EXPECT_EQ(off.port, 0);
    EXPECT_TRUE(off.channels.isEmpty());
    view->enabledCheckBox()->setChecked(true);
    EXPECT_TRUE(view->addressEdit()->isEnabled());
    EXPECT_EQ(view->addressEdit()->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(view->portSpinBox()->value(), 7700);
    EXPECT_EQ(applied().port, 7700);
}

TEST_F(NumberOkFixture, CameraListKeepsToTheLimit)
{
    AssertCounter asserts;
    bench.numberOk.maxChannelCount = 2;
    bench.numberOk.channels = { 3, 1, 0, 2, 9 };
    auto view = open();
    EXPECT_EQ(texts(view->channelsWidget()), (QStringList { "1.  Back", "2.  Yard" }));
    EXPECT_EQ(asserts.count(), 3) << "one warning for each camera past the limit";
    view->availableChannelsBox()->setCurrentIndex(0);
    view->addButton()->click();
    EXPECT_EQ(view->channelsWidget()->count(), 2) << "full";
    // Removing makes room; the removed camera is offered again.
    view->channelsWidget()->setCurrentRow(0);
    view->removeButton()->click();
    EXPECT_EQ(texts(view->availableChannelsBox()), (QStringList { "Entry", "Lane", "Back" }));
    view->availableChannelsBox()->setCurrentIndex(1);
    view->addButton()->click();
    EXPECT_EQ(texts(view->channelsWidget()), (QStringList { "2.  Yard", "2.  Lane" }))
        << "an entry keeps the position it was added at";
    EXPECT_EQ(applied().channels, (QList<qint32> { 1, 2 }));
    // No current entry: nothing removed.
    view->channelsWidget()->setCurrentRow(-1);
    view->removeButton()->click();
    EXPECT_EQ(view->channelsWidget()->count(), 2);
}

TEST_F(NumberOkFixture, UnknownCameraIsNamedByItsNumber)
{
    bench.numberOk.channels = { 7, 2147483647 };
    auto view = open();
    EXPECT_EQ(texts(view->channelsWidget()), (QStringList { "1.  C8", "2.  C2147483648" }));
}

TEST_F(NumberOkFixture, HostilePortAndAddressStayInSight)
{
    bench.numberOk.port = 70000;
    bench.numberOk.address = QString(10000, QLatin1Char('a'));
    bench.numberOk.maxChannelCount = -1;
    AssertCounter asserts;
    auto view = open();
    EXPECT_EQ(view->portSpinBox()->value(), 65535) << "clipped where the user sees it";
    EXPECT_EQ(view->addressEdit()->text().size(), 10000);
    EXPECT_EQ(view->channelsWidget()->count(), 0);
    EXPECT_EQ(asserts.count(), 2);
    view->addButton()->click();
    EXPECT_EQ(view->channelsWidget()->count(), 0);
    const QLprSetNumberOkConfigReq sent = applied();
    EXPECT_EQ(sent.port, 65535);
    EXPECT_EQ(sent.address.size(), 10000);
}

TEST_F(NumberOkFixture, CommandsOnlyForAnInstalledProgramOnKols)
{
    auto notKols = open();
    EXPECT_TRUE(notKols->commandsWidget()->isHidden());
    EXPECT_TRUE(notKols->commandsLabel()->isHidden());
    auto kolsProvider = std::make_unique<FakeIoProvider>(&bench.providerQueue, QStringLiteral("kols"));
    kolsProvider->bind(&bench.registry, QStringLiteral("object.lpr.config..kols"));
    kolsProvider->setReply([this](IfMsgBase* m) { bench.answerConfig(m); });
    bench.settle();
    auto kols = open(QStringLiteral("object.lpr.config..kols"));
    EXPECT_FALSE(kols->commandsWidget()->isHidden());
    EXPECT_FALSE(kols->commandsLabel()->isHidden());
    EXPECT_EQ(kols->programFolder(), QDir(folder.path()).absolutePath());

    kols->numberOkButton()->click();
    kols->startServiceButton()->click();
    kols->stopServiceButton()->click();
    ASSERT_EQ(started.size(), 3);
    EXPECT_EQ(started[0].program, folder.path() + QStringLiteral("/NumberOk3.exe"));
    EXPECT_EQ(started[0].arguments, QStringList { "-exec" });
    EXPECT_FALSE(started[0].elevated);
    EXPECT_EQ(started[1].program, folder.path() + QStringLiteral("/start_LPR_service.cmd"));
    EXPECT_TRUE(started[1].arguments.isEmpty());
    EXPECT_TRUE(started[1].elevated);
    EXPECT_EQ(started[2].program, QStringLiteral("net.exe"));
    EXPECT_EQ(started[2].arguments, (QStringList { "stop", "LPR service" }));
    EXPECT_TRUE(started[2].elevated);
    kols.reset();

    // Without the program's folder the buttons are hidden on "kols" too.
    QWinHelpers::setNumberOkFolder(folder.path() + QStringLiteral("/missing"));
    auto uninstalled = open(QStringLiteral("object.lpr.config..kols"));
    EXPECT_TRUE(uninstalled->commandsWidget()->isHidden());
    EXPECT_TRUE(uninstalled->programFolder().isEmpty());
    uninstalled.reset();
    kolsProvider.reset();
}

TEST_F(NumberOkFixture, FailuresShowTheirTexts)
{
    bench.numberOkGetStatus = IfCmdBase::Failed;
    bench.numberOkSetStatus = IfCmdBase::Failed;
    BoxCloser closer;
    auto view = open();
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_EQ(closer.boxes[0], QStringLiteral("LprGetNumberOkConfig: Can't get LPR configuration!\r\nUnknown error!"));
    EXPECT_FALSE(view->addressEdit()->isEnabled()) << "the fields stay disabled";
    applied();
    ASSERT_EQ(closer.boxes.size(), 2);
    EXPECT_EQ(closer.boxes[1], QStringLiteral("LprSetNumberOkConfig: Unknown error!")) << "the status text only";
    // No object: nothing read, nothing sent.
    auto none = open(QStringLiteral("nothing..srv.1"));
    host.pressApply();
    EXPECT_EQ(bench.take(bench.numberOkSets).size(), 1) << "only the first page's";
}

#include "qnumberokconfigview_test.moc"
