#include "lprkit.h"
#include "qlprdetailswidget.h"
#include "qlprimagecache.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace lprkit;

namespace {

struct DetailsFixture : ::testing::Test
{
    LprBench bench;
    std::unique_ptr<QLprDetailsWidget> pane;

    void make(QLprImageCache* cache = nullptr, bool show = true)
    {
        bench.hux.current.setDevice(Device);
        pane = std::make_unique<QLprDetailsWidget>();
        pane->init(&bench.hux, cache);
        pane->setDevice(Device);
        if (show)
            pane->show();
    }
    template <class W> W* child(const char* name) const { return pane->findChild<W*>(QLatin1String(name)); }
    QListWidget* history() const { return child<QListWidget>("historyList"); }
};

const qint64 T = 1798000000000;

} // namespace

TEST_F(DetailsFixture, HistoryEntriesByDirection)
{
    bench.holdDetails = true;
    make();
    QLprEvent exitUnknown = plate("H1", T, 2);
    pane->setEvent(exitUnknown);
    EXPECT_EQ(history()->item(0)->text(), QStringLiteral("?"));
    EXPECT_FALSE(history()->item(0)->isHidden());
    EXPECT_FALSE(history()->item(1)->isHidden());
    EXPECT_FALSE(history()->item(1)->text().isEmpty());

    QLprEvent entrance = plate("H2", T, 1);
    pane->setEvent(entrance);
    EXPECT_FALSE(history()->item(0)->isHidden());
    EXPECT_NE(history()->item(0)->text(), QStringLiteral("?"));
    EXPECT_TRUE(history()->item(1)->isHidden());

    entrance.time2 = T + 3600000;
    pane->setEvent(entrance);
    EXPECT_FALSE(history()->item(1)->isHidden());
    EXPECT_TRUE(child<QLabel>("dirIconLabel")->isVisibleTo(pane.get()));
    EXPECT_EQ(child<QLabel>("dirIconLabel")->toolTip(), QStringLiteral("Entrance"));
    pane->setEvent(plate("H3", T, 0));
    EXPECT_FALSE(child<QLabel>("dirIconLabel")->isVisibleTo(pane.get()));
}

TEST_F(DetailsFixture, StatusIcons)
{
    bench.holdDetails = true;
    make();
    const struct
    {
        int status;
        qint64 owner;
        QString icon;
    } cases[] = { { 0, 0, QString() }, { 0, 5, QStringLiteral("icons:ignore.png") },
        { 1, 0, QStringLiteral("icons:ok.png") }, { 2, 0, QStringLiteral("icons:warning.png") } };
    for (const auto& c : cases) {
        QLprEvent e = plate("ST", T);
        e.status = c.status;
        e.owner = c.owner;
        pane->setEvent(e);
        auto* state = child<QLabel>("stateLabel");
        EXPECT_EQ(state->property("iconName").toString(), c.icon);
        EXPECT_EQ(state->isVisibleTo(pane.get()), !c.icon.isEmpty());
    }
}

// Quick selections while the first request is out: no second request; the late answer is dropped
// and one request for the event now shown follows.
TEST_F(DetailsFixture, ThreeQuickSelectionsOneRequestOutstanding)
{
    bench.holdDetails = true;
    bench.details.plateImg = jpeg(30, 8, Qt::yellow);
    bench.details.screenshots = { jpeg(20, 20, Qt::red), jpeg(20, 20, Qt::blue) };
    make();
    pane->setEvent(plate("Q1", T));
    pane->setEvent(plate("Q2", T + 1));
    pane->setEvent(plate("Q3", T + 2));
    bench.pump();
    auto asked = bench.takeDetailRequests();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().licenceNo, QStringLiteral("Q1"));
    bench.releaseDetails();
    asked = bench.takeDetailRequests();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().licenceNo, QStringLiteral("Q3"));
    EXPECT_EQ(asked.first().time, T + 2);
    EXPECT_TRUE(pane->details().screenshots.isEmpty());
    bench.releaseDetails();
    EXPECT_EQ(pane->details().screenshots.size(), 2);
    EXPECT_FALSE(child<QLabel>("imgLabel_1")->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_FALSE(child<QLabel>("plateLabel")->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(bench.takeDetailRequests().isEmpty());
}

TEST_F(DetailsFixture, HiddenPaneAsksNothing)
{
    make(nullptr, false);
    pane->setEvent(plate("HID", T));
    bench.pump();
    EXPECT_TRUE(bench.takeDetailRequests().isEmpty());
}

TEST_F(DetailsFixture, AnswerGoesToTheCache)
{
    QTemporaryDir root;
    bench.coreCmdLine.set(QStringLiteral("lpr.cache_path"), root.path());
    QLprImageCache cache(&bench.app);
    bench.details.plateImg = jpeg(30, 8, Qt::yellow);
    bench.details.screenshots = { jpeg(20, 20, Qt::red) };
    make(&cache);
    pane->setEvent(plate("CA 1", T));
    bench.pump();
    QLprEvent back = plate("CA 1", T);
    cache.loadImages(Device, back);
    EXPECT_EQ(back.plateImg, bench.details.plateImg);
    EXPECT_EQ(back.screenshots.size(), 1);
}

// A server that answers without pictures, or fails, leaves the pane to the cache's pictures of the
// event; an answer with pictures is shown as it came.
TEST_F(DetailsFixture, PicturesTheServerNoLongerHoldsComeFromTheCache)
{
    QTemporaryDir root;
    bench.coreCmdLine.set(QStringLiteral("lpr.cache_path"), root.path());
    QLprImageCache cache(&bench.app);
    bench.details.plateImg = jpeg(30, 8, Qt::yellow);
    bench.details.screenshots = { jpeg(20, 20, Qt::red), jpeg(20, 20, Qt::blue) };
    make(&cache);
    pane->setEvent(plate("CA 2", T));
    bench.pump();
    const QLprGetDetailsRes kept = pane->details();
    ASSERT_EQ(kept.screenshots.size(), 2);

    struct Case
    {
        const char* name;
        bool fails;
    } cases[] = { { "empty answer", false }, { "failed answer", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench.details = QLprGetDetailsRes();
        bench.holdDetails = c.fails;
        pane->setEvent(plate("OTHER", T + 5));
        bench.pump();
        if (c.fails) {
            std::lock_guard<std::mutex> lock(bench.mutex);
            for (auto& held : bench.held)
                held->setError(IfCmdBase::Failed);
            bench.held.clear();
        }
        bench.pump();
        bench.holdDetails = c.fails;
        pane->setEvent(plate("CA 2", T));
        bench.pump();
        if (c.fails) {
            std::lock_guard<std::mutex> lock(bench.mutex);
            for (auto& held : bench.held)
                held->setError(IfCmdBase::Failed);
            bench.held.clear();
        }
        bench.pump();
        bench.holdDetails = false;
        EXPECT_EQ(pane->details().plateImg, kept.plateImg);
        EXPECT_EQ(pane->details().screenshots, kept.screenshots);
        EXPECT_FALSE(child<QLabel>("plateLabel")->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_FALSE(child<QLabel>("imgLabel_2")->pixmap(Qt::ReturnByValue).isNull());
    }

    // The server's own pictures win over the cache's.
    bench.details.plateImg = jpeg(30, 8, Qt::green);
    bench.details.screenshots = { jpeg(20, 20, Qt::green) };
    pane->setEvent(plate("OTHER", T + 5));
    bench.pump();
    pane->setEvent(plate("CA 2", T));
    bench.pump();
    EXPECT_EQ(pane->details().plateImg, bench.details.plateImg);
    EXPECT_EQ(pane->details().screenshots.size(), 1);
}

// Pictures from the peer that are not pictures or claim 100000 x 100000 pixels are drawn empty;
// more than four snapshots keep four.
TEST_F(DetailsFixture, BadPicturesDrawNothing)
{
    bench.details.plateImg = hugePng();
    bench.details.screenshots = { QByteArray("junk"), hugePng(), jpeg(4, 4, Qt::red), jpeg(4, 4, Qt::red),
        jpeg(4, 4, Qt::red), jpeg(4, 4, Qt::red) };
    make();
    pane->setEvent(plate("BAD", T));
    bench.pump();
    EXPECT_EQ(pane->details().screenshots.size(), 4);
    EXPECT_TRUE(child<QLabel>("plateLabel")->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(child<QLabel>("imgLabel_1")->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(child<QLabel>("imgLabel_2")->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(child<QLineEdit>("plateLineEdit")->text(), QStringLiteral("BAD"));
}

TEST_F(DetailsFixture, OwnerAndButtons)
{
    QPersonData p;
    p.dbId = 4;
    p.firstName = QStringLiteral("Bo");
    p.lastName = QStringLiteral("Ek");
    p.description = QStringLiteral("blue van");
    bench.personsPlugin.persons.list = { p };
    bench.personsPlugin.persons.reports = false;
    bench.holdDetails = true;
    make();
    EXPECT_FALSE(child<QPushButton>("editOwnerButton")->isVisibleTo(pane.get()));
    QLprEvent e = plate("OW", T);
    e.owner = 4;
    pane->setEvent(e);
    EXPECT_EQ(child<QLabel>("ownerName")->text(), QStringLiteral("Bo Ek"));
    EXPECT_EQ(child<QLabel>("ownerDescription")->text(), QStringLiteral("blue van"));
    EXPECT_EQ(bench.personsPlugin.persons.withImage, (QList<qint64> { 4 }));
    // No picture: the unknown-user picture, and a double click opens nothing.
    EXPECT_FALSE(child<QLabel>("ownerPhoto")->pixmap(Qt::ReturnByValue).isNull());
    int opened = 0;
    QLprDetailsWidget::setPhotoOpener([&opened](QWidget*, const QByteArray&, const QString&) { ++opened; });
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(child<QLabel>("ownerPhoto"), &dbl);
    EXPECT_EQ(opened, 0);
    QLprDetailsWidget::setPhotoOpener({});
    EXPECT_TRUE(child<QPushButton>("editOwnerButton")->isVisibleTo(pane.get()));
    EXPECT_FALSE(child<QPushButton>("reportIncidentButton")->isVisibleTo(pane.get()));
    pane->editOwnerData();
    ASSERT_EQ(bench.personsPlugin.persons.edited.size(), 1);
    EXPECT_EQ(bench.personsPlugin.persons.edited.first().lprPlate, QStringLiteral("OW"));
}

TEST_F(DetailsFixture, IncidentReportCarriesDeviceAndSnapshot)
{
    bench.details.screenshots = { jpeg(8, 8, Qt::red) };
    make();
    QLprEvent e = plate("IN 9", T, 1, 2);
    pane->setEvent(e);
    bench.pump();
    pane->reportIncident();
    ASSERT_EQ(bench.personsPlugin.persons.incidents.size(), 1);
    const QNotAcceptedPersonReport r = bench.personsPlugin.persons.incidents.first();
    EXPECT_EQ(r.number, QStringLiteral("IN 9"));
    EXPECT_EQ(r.dvrId, Device);
    EXPECT_EQ(r.time, T);
    EXPECT_EQ(r.source, 2);
    EXPECT_EQ(r.photo, bench.details.screenshots.first());
}

TEST_F(DetailsFixture, WithoutPersonsButtonsStayHidden)
{
    bench.hux.plugins.objects.clear();
    bench.holdDetails = true;
    make();
    QLprEvent e = plate("NP", T);
    e.owner = 4;
    pane->setEvent(e);
    EXPECT_FALSE(child<QPushButton>("editOwnerButton")->isVisibleTo(pane.get()));
    EXPECT_FALSE(child<QPushButton>("reportIncidentButton")->isVisibleTo(pane.get()));
    EXPECT_EQ(child<QLabel>("ownerName")->text(), QString());
    pane->reportIncident();
    pane->editOwnerData();
}

TEST_F(DetailsFixture, EmptyDeviceStillAsksForAController)
{
    make();
    bench.personsPlugin.asked.clear();
    pane->setDevice(QString());
    EXPECT_EQ(bench.personsPlugin.asked, QStringList { QString() });
    pane->setEvent(plate("E", T));
    bench.pump();
    EXPECT_TRUE(bench.takeDetailRequests().isEmpty());
}
