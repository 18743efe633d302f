#include "qrtsptemplatemodel.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

namespace {

QList<QRtspManufacturer> acmeAndBolt()
{
    return QRtspTemplates::parse(
        "<rtsp><manufacturer name=\"Acme\"><uri comment=\"main\">/a</uri><uri>/b</uri>"
        "<uri>/a</uri></manufacturer><manufacturer name=\"Bolt\"/>"
        "<manufacturer name=\"Core\"><uri comment=\"sub\">/c</uri></manufacturer></rtsp>");
}

} // namespace

TEST(RtspTemplateModelTest, ManufacturersHoldTheirUrlsAndOnlyUrlsCanBeChosen)
{
    QRtspTemplateModel model;
    model.setTemplates(acmeAndBolt());
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.itemCount(), 7);
    const QModelIndex acme = model.index(0, 0);
    const QModelIndex core = model.index(2, 0);
    EXPECT_EQ(acme.data().toString(), "Acme");
    EXPECT_FALSE(acme.data(QRtspTemplateModel::ObjectRole).isValid());
    EXPECT_EQ(model.flags(acme), Qt::ItemIsEnabled);
    EXPECT_TRUE(qvariant_cast<QFont>(acme.data(Qt::FontRole)).bold());
    EXPECT_EQ(model.rowCount(acme), 3);
    EXPECT_EQ(model.rowCount(model.index(1, 0)), 0);
    EXPECT_EQ(model.rowCount(core), 1);
    // Only the first column has children.
    EXPECT_EQ(model.rowCount(model.index(0, 1)), 0);

    const QModelIndex a = model.index(0, 0, acme);
    const QModelIndex c = model.index(0, 0, core);
    EXPECT_EQ(a.data().toString(), "/a");
    EXPECT_EQ(a.data(QRtspTemplateModel::ObjectRole).toString(), "/a");
    EXPECT_EQ(model.index(0, 1, acme).data().toString(), "main");
    EXPECT_FALSE(model.index(1, 1, acme).data().isValid());
    EXPECT_EQ(model.index(0, 1, core).data().toString(), "sub");
    EXPECT_EQ(model.flags(c), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    EXPECT_EQ(model.parent(c), core);
    EXPECT_EQ(model.parent(model.index(0, 1, core)), core);
    EXPECT_FALSE(model.parent(core).isValid());
    EXPECT_FALSE(model.index(3, 0).isValid());
    EXPECT_FALSE(model.index(1, 0, core).isValid());
    EXPECT_FALSE(model.index(0, 2, acme).isValid());
    EXPECT_FALSE(model.index(0, 0, a).isValid());

    // The first of equal URLs; a manufacturer's name is no URL.
    EXPECT_EQ(model.findUrl("/a"), a);
    EXPECT_EQ(model.findUrl("/c"), c);
    EXPECT_FALSE(model.findUrl("Acme").isValid());
    EXPECT_FALSE(model.findUrl("/d").isValid());
}

TEST(RtspTemplateModelTest, NewTemplatesResetTheModel)
{
    QRtspTemplateModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.index(0, 0).isValid());
    model.setTemplates(acmeAndBolt());
    const QPersistentModelIndex kept = model.index(0, 0, model.index(2, 0));
    model.setTemplates({});
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.itemCount(), 0);
    EXPECT_FALSE(kept.isValid());
    EXPECT_FALSE(model.findUrl("/c").isValid());
}
