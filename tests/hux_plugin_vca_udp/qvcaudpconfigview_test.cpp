// The configuration view of a server's analysed cameras against the fake UDP analytics manager:
// the listing and its check boxes, checking a camera (the whole set sent in camera order, the
// configuration opened, the set read again), a failed send, unchecking and Apply, a failed read,
// the double click, and a view without its manager object.

#include "qvcaudpconfigview.h"
#include "vcaudpkit.h"

#include <QtTest/QTest>

#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionViewItem>
#include <algorithm>

namespace {

QVcaUdpVideoChannel camera(int number, const QString& name)
{
    QVcaUdpVideoChannel c;
    c.number = number;
    c.name = name;
    return c;
}

QVcaUdpChannelInfo analysed(int number, int engineId)
{
    QVcaUdpChannelInfo info;
    info.videoChannel = number;
    info.engineId = engineId;
    info.configuration = QStringLiteral("kept %1").arg(number);
    return info;
}

QStringList itemTexts(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QList<int> checkedNumbers(QListWidget* list)
{
    QList<int> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out << list->item(i)->data(Qt::UserRole).toInt();
    return out;
}

QList<int> numbersOf(const QList<QVcaUdpChannelInfo>& channels)
{
    QList<int> out;
    for (const QVcaUdpChannelInfo& c : channels)
        out << c.videoChannel;
    return out;
}

QListWidgetItem* itemOf(QListWidget* list, int number)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == number)
            return list->item(i);
    return nullptr;
}

// What the configurator was asked to open.
struct Opened
{
    QString channel;
    QVcaUdpChannelInfo info;
    QWidget* parent = nullptr;
};

class ConfigViewTest : public VcaUdpTest
{
protected:
    void SetUp() override
    {
        VcaUdpTest::SetUp();
        manager().setAvailable({ camera(0, "Gate"), camera(1, "Yard"), camera(2, "Dock") });
    }
    std::unique_ptr<QVcaUdpConfigView> makeView(const QString& name = "VcaUdpConfigView." + vcaManager(1))
    {
        auto view = std::make_unique<QVcaUdpConfigView>(
            controller.get(), &hux, name, nullptr, nullptr, QContextData(), &host);
        view->setConfigurator([this](QVcaUdpChannelController* c, HuxInterface* app, const QString& channel,
                                  QVcaUdpChannelInfo& info, QWidget* parent) {
            EXPECT_EQ(c, controller.get());
            EXPECT_EQ(app, &hux);
            opened << Opened { channel, info, parent };
            info.configuration = QStringLiteral("edited in the dialog");
            return accept;
        });
        return view;
    }

    VcaUdpHost host;
    QList<Opened> opened;
    bool accept = true;
};

} // namespace

TEST_F(ConfigViewTest, ListsTheAvailableCamerasAndChecksTheAnalysedOnes)
{
    struct Case
    {
        const char* what;
        QList<QVcaUdpChannelInfo> channels;
        QList<int> checked;
    };
    const Case cases[] = {
        { "camera 1 analysed", { analysed(1, 0) }, { 1 } },
        { "none analysed", {}, {} },
        { "two analysed, one not available", { analysed(2, 0), analysed(7, 1), analysed(0, 2) }, { 0, 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().setChannels(c.channels);
        const int reads = manager().configurationReads();
        auto view = makeView();
        EXPECT_EQ(manager().configurationReads(), reads + 1);
        QListWidget* list = view->channelsWidget();
        EXPECT_EQ(itemTexts(list), (QStringList { "C1 Gate", "C2 Yard", "C3 Dock" }));
        EXPECT_EQ(checkedNumbers(list), c.checked);
        EXPECT_TRUE(list->isEnabled());
        for (int i = 0; i < list->count(); ++i) {
            EXPECT_EQ(list->item(i)->data(Qt::UserRole).toInt(), i);
            EXPECT_EQ(list->item(i)->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        }
        // Every analysed record is kept, also one of a camera the list does not show.
        QList<int> numbers = numbersOf(c.channels);
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(view->activeChannels().keys(), numbers);
        EXPECT_TRUE(host.property("applyButton").toBool());
        EXPECT_EQ(view->device(), vcaDevice(1));
        // Filling the list sends nothing.
        EXPECT_TRUE(manager().sets().isEmpty());
    }
    auto view = makeView();
    EXPECT_EQ(view->objectName(), "QVcaUdpConfigView");
    EXPECT_EQ(view->findChild<QLabel*>("configLabel_3")->text(), "VCA channels");
    EXPECT_EQ(view->findChild<QLabel*>("label")->text(),
        "Double click selected camera to configure its VCA settings.");
    EXPECT_LE(view->channelsWidget()->maximumWidth(), 500);
}

TEST_F(ConfigViewTest, CheckingACameraSendsTheWholeSetInCameraOrderAndOpensIt)
{
    struct Case
    {
        const char* what;
        QList<QVcaUdpChannelInfo> before;
        int checked;
        QList<int> sent;
        int engineId;
    };
    const Case cases[] = {
        { "a third camera after two", { analysed(0, 0), analysed(1, 1) }, 2, { 0, 1, 2 }, 2 },
        { "the first camera before two", { analysed(2, 0), analysed(1, 1) }, 0, { 0, 1, 2 }, 2 },
        { "the only camera", {}, 1, { 1 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().setChannels(c.before);
        auto view = makeView();
        const int sets = manager().sets().size();
        const int reads = manager().configurationReads();
        opened.clear();
        itemOf(view->channelsWidget(), c.checked)->setCheckState(Qt::Checked);

        ASSERT_EQ(manager().sets().size(), sets + 1);
        const QList<QVcaUdpChannelInfo> sent = manager().sets().last().channels;
        EXPECT_EQ(numbersOf(sent), c.sent);
        const QVcaUdpChannelInfo added = sent.at(c.sent.indexOf(c.checked));
        EXPECT_EQ(added.engineId, c.engineId);
        // The others go as the server gave them.
        for (const QVcaUdpChannelInfo& info : sent)
            if (info.videoChannel != c.checked) {
                EXPECT_EQ(info.configuration, QStringLiteral("kept %1").arg(info.videoChannel));
            }
        ASSERT_EQ(added.classes.size(), 4);
        const QStringList names = { "Person", "Vehicle", "Clutter", "Group of People" };
        const int bounds[4][4]
            = { { 5, 20, 0, 20 }, { 40, 1000, 0, 200 }, { 0, 4, 0, 50 }, { 21, 39, 0, 20 } };
        for (int i = 0; i < 4; ++i) {
            const QVcaUdpClass& k = added.classes.at(i);
            EXPECT_EQ(k.id, i);
            EXPECT_EQ(k.name, names.at(i));
            EXPECT_EQ(QList<int>({ k.minArea, k.maxArea, k.minSpeed, k.maxSpeed }),
                QList<int>({ bounds[i][0], bounds[i][1], bounds[i][2], bounds[i][3] }));
        }
        EXPECT_EQ(added.calibration.height, 1000);
        EXPECT_TRUE(added.exData.bMovObjEnabled);

        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first().channel, vcaChannel(c.checked));
        EXPECT_EQ(opened.first().info.engineId, c.engineId);
        EXPECT_EQ(opened.first().parent, view.get());
        // Read again after the dialog: the list shows the server's set.
        EXPECT_EQ(manager().configurationReads(), reads + 1);
        EXPECT_EQ(checkedNumbers(view->channelsWidget()), c.sent);
    }
}

TEST_F(ConfigViewTest, ACancelledDialogReReadsTheChannelAndTheCameraStaysAnalysed)
{
    for (bool accepted : { true, false }) {
        SCOPED_TRACE(accepted);
        manager().setChannels({ analysed(0, 0) });
        accept = accepted;
        auto view = makeView();
        const QList<int> reads = manager().channelReads();
        itemOf(view->channelsWidget(), 1)->setCheckState(Qt::Checked);
        ASSERT_EQ(opened.size(), 1);
        opened.clear();
        EXPECT_EQ(manager().channelReads(), accepted ? reads : reads + QList<int> { 1 });
        EXPECT_EQ(numbersOf(manager().channels()), (QList<int> { 0, 1 }));
        EXPECT_EQ(checkedNumbers(view->channelsWidget()), (QList<int> { 0, 1 }));
    }
}

TEST_F(ConfigViewTest, AFailedSendWhileCheckingUnchecksTheCameraAndOpensNothing)
{
    manager().setChannels({ analysed(0, 0) });
    auto view = makeView();
    manager().setFailure(FakeVcaUdpManager::SetChannels, 3);
    QListWidgetItem* item = itemOf(view->channelsWidget(), 2);
    item->setCheckState(Qt::Checked);
    EXPECT_EQ(item->checkState(), Qt::Unchecked);
    EXPECT_EQ(view->activeChannels().keys(), QList<int> { 0 });
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(manager().configurationReads(), 1);
    EXPECT_EQ(numbersOf(manager().channels()), QList<int> { 0 });
    ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.isEmpty(); }));
    EXPECT_TRUE(boxes.boxes.first().startsWith("VcaUdpSetChannels")) << boxes.boxes.first().toStdString();
    EXPECT_FALSE(boxes.boxes.first().contains("DEFAULT_MESSAGE"));
}

TEST_F(ConfigViewTest, UncheckingSendsNothingUntilApplyWhichReadsTheSetAgain)
{
    manager().setChannels({ analysed(0, 0), analysed(1, 1), analysed(2, 2) });
    auto view = makeView();
    itemOf(view->channelsWidget(), 1)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(manager().sets().isEmpty());
    EXPECT_EQ(view->activeChannels().keys(), (QList<int> { 0, 2 }));
    EXPECT_EQ(numbersOf(manager().channels()), (QList<int> { 0, 1, 2 }));

    // A failed Apply keeps the operator's set and reads nothing.
    manager().setFailure(FakeVcaUdpManager::SetChannels, 9);
    host.pressApply();
    EXPECT_EQ(manager().sets().size(), 1);
    EXPECT_EQ(manager().configurationReads(), 1);
    EXPECT_EQ(view->activeChannels().keys(), (QList<int> { 0, 2 }));

    manager().setFailure(FakeVcaUdpManager::SetChannels, 1);
    host.pressApply();
    ASSERT_EQ(manager().sets().size(), 2);
    EXPECT_EQ(numbersOf(manager().sets().last().channels), (QList<int> { 0, 2 }));
    EXPECT_EQ(manager().sets().last().channels.at(1).configuration, "kept 2");
    EXPECT_EQ(manager().configurationReads(), 2);
    EXPECT_EQ(checkedNumbers(view->channelsWidget()), (QList<int> { 0, 2 }));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ConfigViewTest, AFailedReadLeavesListAndSetAsTheyWere)
{
    // At opening: an empty, disabled list, and the view's own text in the box.
    manager().setFailure(FakeVcaUdpManager::GetConfiguration, 4);
    {
        auto view = makeView();
        EXPECT_EQ(view->channelsWidget()->count(), 0);
        EXPECT_FALSE(view->channelsWidget()->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return !boxes.boxes.isEmpty(); }));
        EXPECT_TRUE(boxes.boxes.first().contains("Can't get configuration!"))
            << boxes.boxes.first().toStdString();
    }
    // After an Apply: the list stays, though the server's set changed.
    manager().setFailure(FakeVcaUdpManager::GetConfiguration, 1);
    manager().setChannels({ analysed(0, 0) });
    auto view = makeView();
    itemOf(view->channelsWidget(), 0)->setCheckState(Qt::Unchecked);
    manager().setFailure(FakeVcaUdpManager::GetConfiguration, 4);
    host.pressApply();
    EXPECT_TRUE(manager().channels().isEmpty());
    EXPECT_EQ(itemTexts(view->channelsWidget()), (QStringList { "C1 Gate", "C2 Yard", "C3 Dock" }));
    EXPECT_TRUE(view->activeChannels().isEmpty());
}

TEST_F(ConfigViewTest, ADoubleClickOpensOnlyACheckedCamera)
{
    manager().setChannels({ analysed(1, 0) });
    auto view = makeView();
    QListWidget* list = view->channelsWidget();
    host.resize(view->size());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    for (int number : { 0, 2, 1 }) {
        const QRect rect = list->visualItemRect(itemOf(list, number));
        // What a mouse sends: a click, then the second press as a double click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().channel, vcaChannel(1));
    EXPECT_EQ(opened.first().info.configuration, "kept 1");
    // The dialog updates the view's own record, which the next send carries.
    host.pressApply();
    ASSERT_EQ(manager().sets().size(), 1);
    EXPECT_EQ(manager().sets().first().channels.first().configuration, "edited in the dialog");
    EXPECT_TRUE(manager().sets().size() == 1 && checkedNumbers(list) == QList<int> { 1 });
}

TEST_F(ConfigViewTest, AClickOnTheCheckBoxActivatesTheCamera)
{
    // The list is rebuilt while its own click is being handled.
    manager().setChannels({});
    auto view = makeView();
    QListWidget* list = view->channelsWidget();
    host.resize(view->size());
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualItemRect(itemOf(list, 2));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    ASSERT_EQ(manager().sets().size(), 1);
    EXPECT_EQ(numbersOf(manager().sets().first().channels), QList<int> { 2 });
    EXPECT_EQ(checkedNumbers(list), QList<int> { 2 });
    ASSERT_EQ(opened.size(), 1);
}

TEST_F(ConfigViewTest, WithoutItsManagerObjectTheViewSendsNothing)
{
    auto view = makeView(QStringLiteral("VcaUdpConfigView"));
    EXPECT_FALSE(view->hasProxy());
    EXPECT_FALSE(view->channelsWidget()->isEnabled());
    EXPECT_EQ(view->channelsWidget()->count(), 0);
    EXPECT_TRUE(hux.logLines.lines.join("\n").contains("qvcaudpconfigview line 38"));
    host.pressApply();
    for (int server : { 1, 2 })
        EXPECT_TRUE(manager(server).log().isEmpty());
}
