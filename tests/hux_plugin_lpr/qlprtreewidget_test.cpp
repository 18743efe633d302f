#include "lprkit.h"
#include "qlprpictures.h"
#include "qlprtreewidget.h"

#include <QtGui/QImageReader>

#include <QtWidgets/QAction>
#include <QtWidgets/QHeaderView>
#include <gtest/gtest.h>

using namespace lprkit;

namespace {

struct TreeFixture : ::testing::Test
{
    LprBench bench;
    QHash<QString, QVariant>& store = bench.hux.settings.stores["LprLiveView"];
    std::unique_ptr<MemoryLocal> settings = std::make_unique<MemoryLocal>(&store);
    std::unique_ptr<QLprTreeWidget> tree;

    void make(const QString& current = Device)
    {
        bench.hux.current.setDevice(current);
        tree = std::make_unique<QLprTreeWidget>();
        tree->init(&bench.hux, settings.get());
        tree->setDevice(current);
    }
    QTreeWidgetItem* row(int i) const { return tree->topLevelItem(i); }
    QString iconOf(int i, int column) const { return bench.hux.icons.nameOf(row(i)->icon(column)); }
};

const qint64 T = 1798000000000;

} // namespace

TEST_F(TreeFixture, ArrivalColumnByDirectionAndTime2)
{
    make();
    const struct
    {
        int direction;
        qint64 time2;
        bool arrived;
    } cases[] = { { 1, T - 1000, false }, { 2, 0, false }, { 2, T - 60000, true }, { 0, T - 1, false } };
    for (const auto& c : cases) {
        QLprEvent e = plate("A1", T, c.direction);
        e.time2 = c.time2;
        tree->addEvent(e, false);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(!row(i)->text(QLprTreeWidget::Arrived).isEmpty(), cases[i].arrived) << i;
        EXPECT_EQ(row(i)->data(QLprTreeWidget::Arrived, Qt::UserRole).isValid(), cases[i].arrived) << i;
        EXPECT_EQ(tree->eventFromItem(row(i)).time2, cases[i].time2);
    }
    EXPECT_EQ(iconOf(0, QLprTreeWidget::Direction), QStringLiteral("entrance"));
    EXPECT_EQ(iconOf(2, QLprTreeWidget::Direction), QStringLiteral("exit"));
    EXPECT_EQ(iconOf(3, QLprTreeWidget::Direction), QString());
}

TEST_F(TreeFixture, OwnerColumnAndStatusIcons)
{
    QPersonData known;
    known.dbId = 7;
    known.firstName = QStringLiteral("Ann");
    known.lastName = QStringLiteral("Lee");
    QPersonData nameless;
    nameless.dbId = 8;
    bench.personsPlugin.persons.list = { known, nameless };
    make();
    const struct
    {
        qint64 owner;
        int status;
        QString text;
        QString icon;
        qint64 ownerBack;
    } cases[] = {
        { 7, 1, QStringLiteral("Ann Lee"), QStringLiteral("ok"), 7 },
        { 9, 2, QString(), QStringLiteral("warning"), 0 }, // unknown owner
        { 0, 0, QString(), QString(), 0 },
        { 7, 0, QStringLiteral("Ann Lee"), QStringLiteral("ignore"), 7 },
        { 8, 1, QStringLiteral("Authorized"), QStringLiteral("ok"), 8 },
    };
    for (const auto& c : cases) {
        QLprEvent e = plate("O1", T);
        e.owner = c.owner;
        e.status = c.status;
        tree->addEvent(e, false);
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(row(i)->text(QLprTreeWidget::Owner), cases[i].text) << i;
        EXPECT_EQ(iconOf(i, QLprTreeWidget::Owner), cases[i].icon) << i;
        EXPECT_EQ(tree->eventFromItem(row(i)).owner, cases[i].ownerBack) << i;
        EXPECT_EQ(tree->eventFromItem(row(i)).status, cases[i].status) << i;
    }
}

TEST_F(TreeFixture, WantedRowsKeepThePlateColumns)
{
    make();
    QLprEvent e = plate("W1", T);
    e.status = 2;
    e.plateImg = jpeg(30, 8, Qt::yellow);
    tree->addEvent(e, false);
    const QColor wanted = QColor(Qt::darkRed).darker(200);
    EXPECT_EQ(wanted, QColor(0x40, 0, 0));
    for (int c = QLprTreeWidget::Time; c <= QLprTreeWidget::Snapshot; ++c)
        EXPECT_EQ(row(0)->background(c).color(), wanted) << c;
    EXPECT_EQ(row(0)->background(QLprTreeWidget::Plate).style(), Qt::TexturePattern);
    EXPECT_EQ(row(0)->background(QLprTreeWidget::PlatePhoto).style(), Qt::NoBrush);
    EXPECT_EQ(row(0)->sizeHint(QLprTreeWidget::Plate), QSize(184, 36));
}

TEST_F(TreeFixture, CameraNamesFallBack)
{
    make();
    for (int source : { 0, 1, 3 })
        tree->addEvent(plate("C", T, 1, source), false);
    EXPECT_EQ(row(0)->text(QLprTreeWidget::Source), QStringLiteral("Gate"));
    EXPECT_EQ(row(1)->text(QLprTreeWidget::Source), QStringLiteral("Camera 2")); // "(no name)"
    EXPECT_EQ(row(2)->text(QLprTreeWidget::Source), QStringLiteral("Camera 4"));
    tree->setDevice(QStringLiteral("unknown"));
    tree->addEvent(plate("C", T, 1, 0), false);
    EXPECT_EQ(row(3)->text(QLprTreeWidget::Source), QStringLiteral("Camera 1"));
}

TEST_F(TreeFixture, StoredColumnSwitches)
{
    store.insert(QStringLiteral("snapshot"), false);
    store.insert(QStringLiteral("region"), false);
    make();
    EXPECT_TRUE(tree->isColumnHidden(QLprTreeWidget::PhotoStatus));
    EXPECT_TRUE(tree->isColumnHidden(QLprTreeWidget::Region));
    EXPECT_FALSE(tree->isColumnHidden(QLprTreeWidget::Owner));
    ASSERT_EQ(tree->actions().size(), 7);
    EXPECT_FALSE(tree->actions().at(1)->isChecked()); // "Show photo"
    EXPECT_TRUE(tree->actions().at(0)->isChecked());
    EXPECT_FALSE(tree->snapshotFlag());
    tree->setPrintLayout(true);
    EXPECT_TRUE(tree->isColumnHidden(QLprTreeWidget::PhotoStatus));
    EXPECT_TRUE(tree->isColumnHidden(QLprTreeWidget::Snapshot));
    EXPECT_TRUE(tree->isColumnHidden(QLprTreeWidget::Filler));
    tree->actions().at(4)->trigger(); // "Show owner"
    EXPECT_TRUE(tree->isColumnHidden(QLprTreeWidget::Owner));
    EXPECT_EQ(store.value(QStringLiteral("owner")), QVariant(false));
    tree->showHideOwner();
    EXPECT_EQ(store.value(QStringLiteral("owner")), QVariant(true));
}

TEST_F(TreeFixture, KolsAtInitHasNoSnapshotColumns)
{
    make(QStringLiteral("kols"));
    EXPECT_TRUE(tree->isColumnHidden(QLprTreeWidget::PhotoStatus));
    EXPECT_TRUE(tree->isColumnHidden(QLprTreeWidget::Snapshot));
    EXPECT_FALSE(tree->isColumnHidden(QLprTreeWidget::Filler));
    EXPECT_EQ(tree->actions().size(), 6);
    tree->setPrintLayout(true);
    EXPECT_TRUE(tree->isColumnHidden(QLprTreeWidget::Snapshot));
}

TEST_F(TreeFixture, PhotoStatusAndImages)
{
    make();
    QLprEvent e = plate("P", T);
    tree->addEvent(e, false);
    EXPECT_EQ(row(0)->text(QLprTreeWidget::PhotoStatus), QStringLiteral("No photo"));
    EXPECT_EQ(iconOf(0, QLprTreeWidget::PhotoStatus), QStringLiteral("warning"));
    EXPECT_FALSE(tree->hasImages(row(0)));
    tree->setItemImages(row(0), jpeg(30, 8, Qt::yellow), { jpeg(8, 8, Qt::red) });
    EXPECT_TRUE(tree->hasImages(row(0)));
    EXPECT_EQ(row(0)->text(QLprTreeWidget::PhotoStatus), QStringLiteral("OK"));
    tree->setItemError(row(0), QStringLiteral("failed"));
    EXPECT_EQ(iconOf(0, QLprTreeWidget::PhotoStatus), QStringLiteral("error"));
    tree->setPrintLayout(true);
    EXPECT_TRUE(tree->isColumnHidden(QLprTreeWidget::PhotoStatus));
    EXPECT_FALSE(tree->isColumnHidden(QLprTreeWidget::Snapshot));
    tree->setPrintLayout(false);
    EXPECT_FALSE(tree->isColumnHidden(QLprTreeWidget::PhotoStatus));
}

// Pictures and plates from a peer: undecodable or oversized pictures leave column 1 empty, a huge or
// control-laden plate is shown clipped while the row keeps the number for later requests.
TEST_F(TreeFixture, BadPeerInputIsRefusedOrClipped)
{
    make();
    const QString longPlate = QString(100000, QLatin1Char('Z')) + QStringLiteral("/../\x01\n");
    const QByteArray bad[] = { QByteArray("not a picture"), hugePng() };
    for (const QByteArray& bytes : bad) {
        QLprEvent e = plate(longPlate, T);
        e.plateImg = bytes;
        e.source = std::numeric_limits<qint32>::max();
        tree->addEvent(e, true);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(row(i)->data(QLprTreeWidget::PlatePhoto, Qt::DecorationRole).isNull()) << i;
        EXPECT_EQ(row(i)->text(QLprTreeWidget::Plate).size(), 64);
        EXPECT_EQ(tree->eventFromItem(row(i)).licenceNo, longPlate);
        EXPECT_EQ(row(i)->text(QLprTreeWidget::Source), QStringLiteral("Camera 2147483648"));
    }
    tree->setItemImages(row(0), hugePng(), { hugePng() });
    EXPECT_TRUE(row(0)->data(QLprTreeWidget::PlatePhoto, Qt::DecorationRole).isNull());
}

TEST_F(TreeFixture, SelectingIntoAnEmptyListFollowsTheEnd)
{
    make();
    tree->resize(400, 120);
    for (int i = 0; i < 20; ++i)
        tree->addEvent(plate(QStringLiteral("S%1").arg(i), T + i), true);
    EXPECT_EQ(tree->currentItem(), row(19));
    tree->setCurrentItem(row(2));
    tree->addEvent(plate("S20", T + 20), true);
    EXPECT_EQ(tree->currentItem(), row(20));
}

TEST_F(TreeFixture, WithoutPersonsNoMenuAndNoOwners)
{
    bench.hux.plugins.objects.clear();
    make();
    QLprEvent e = plate("N", T);
    e.owner = 3;
    e.status = 1;
    tree->addEvent(e, true);
    EXPECT_EQ(tree->personController(), nullptr);
    EXPECT_EQ(row(0)->text(QLprTreeWidget::Owner), QString());
    tree->editOwner(); // nothing happens
    EXPECT_TRUE(bench.personsPlugin.persons.edited.isEmpty());
}

TEST_F(TreeFixture, EditOwnerCarriesThePlate)
{
    make();
    QLprEvent e = plate("ED 1", T);
    e.owner = 42; // not known: the editor starts empty with the plate
    tree->addEvent(e, true);
    tree->editOwner();
    ASSERT_EQ(bench.personsPlugin.persons.edited.size(), 1);
    EXPECT_EQ(bench.personsPlugin.persons.edited.first().lprPlate, QStringLiteral("ED 1"));
    EXPECT_EQ(bench.personsPlugin.persons.withImage, (QList<qint64> { 0 }));
}

TEST(LprPictures, HugeHeaderIsReadButRefused)
{
    QBuffer buffer;
    buffer.setData(hugePng());
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.size(), QSize(100000, 100000));
    EXPECT_TRUE(QLprPictures::decode(hugePng()).isNull());
    EXPECT_FALSE(QLprPictures::decode(jpeg(10, 10, Qt::red)).isNull());
    EXPECT_EQ(QLprPictures::shownPlate(QStringLiteral("A\x01" "B\n")), QStringLiteral("A B "));
}
