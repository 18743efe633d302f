#include "widgets/qxmlcombobox.h"
#include "widgets/qxmlmenu.h"
#include "widgets/qxmltreewidget.h"

#include "assertcapture.h"
#include "interfaces/iconmanagerinterface.h"

#include <gtest/gtest.h>

#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidgetItemIterator>
#include <QtXml/QDomDocument>

namespace {

// Icons by name: a small pixmap whose colour comes from the name; counts lookups.
class XmlTestIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString& name, int) override
    {
        names << name;
        QPixmap p(16, 16);
        p.fill(QColor(qHash(name) & 0xffffff));
        return QIcon(p);
    }
    QIcon icon(const QString& name, int, int overlay) override { return icon(name, overlay); }
    QPixmap pixmap(const QString& name, int, int) override { return icon(name, 0).pixmap(16, 16); }
    QStringList names;
};

QDomElement element(const QString& xml, QDomDocument& doc)
{
    EXPECT_TRUE(doc.setContent(xml)) << qPrintable(xml);
    return doc.documentElement();
}

const char* const kTree = R"(<items>
  <item text="Server" icon="server">
    <item text="Camera 1" additionalText="lobby" icon="camera" object="video..live..0..d1..0"/>
    <item text="Camera 2" icon="camera" object="video..live..0..d1..1">
      <item text="Audio" icon="audio" object="audio..live..0..d1..1"/>
    </item>
  </item>
  <item text="Door" icon="door" object="door..live..0..d2..0"/>
</items>)";

QString chain(int depth)
{
    QString xml;
    for (int i = 0; i < depth; ++i)
        xml += QStringLiteral("<item text=\"%1\" object=\"o%1\">").arg(i);
    for (int i = 0; i < depth; ++i)
        xml += QStringLiteral("</item>");
    return QStringLiteral("<items>") + xml + QStringLiteral("</items>");
}

QString flat(int count)
{
    QString xml = QStringLiteral("<items>");
    for (int i = 0; i < count; ++i)
        xml += QStringLiteral("<item text=\"n%1\" object=\"o%1\"/>").arg(i);
    return xml + QStringLiteral("</items>");
}

} // namespace

TEST(XmlTreeWidgetTest, LoadsItemsWithFlagsFontsIconsAndColumns)
{
    XmlTestIcons icons;
    QXmlTreeWidget tree(nullptr, &icons);
    tree.setColumnCount(2);
    QDomDocument doc;
    ASSERT_TRUE(tree.setContent(element(QString::fromLatin1(kTree), doc)));
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* group = tree.topLevelItem(0);
    EXPECT_EQ(group->flags(), Qt::ItemIsEnabled);
    EXPECT_TRUE(group->font(0).bold());
    EXPECT_EQ(group->font(0).pointSizeF(), tree.font().pointSizeF() + 2);
    QTreeWidgetItem* camera = group->child(0);
    EXPECT_EQ(camera->flags(),
              Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    EXPECT_EQ(camera->text(1), QStringLiteral("lobby"));
    EXPECT_EQ(camera->font(1).pointSizeF(), tree.font().pointSizeF() - 1);
    EXPECT_EQ(camera->type(), QXmlTreeWidgetItem::Type);
    EXPECT_EQ(icons.names, QStringList({ "server", "camera", "camera", "audio", "door" }));

    EXPECT_EQ(tree.objectAt(0), QString());
    EXPECT_EQ(tree.objectAt(3), QStringLiteral("audio..live..0..d1..1")) << "tree order is depth first";
    EXPECT_EQ(tree.objectAt(9), QString());

    QSignalSpy changed(&tree, &QXmlTreeWidget::currentItemChanged);
    EXPECT_TRUE(tree.setSelectedObject(QStringLiteral("door..live..0..d2..0")));
    EXPECT_EQ(tree.selectedObject(), QStringLiteral("door..live..0..d2..0"));
    EXPECT_FALSE(tree.setSelectedObject(QStringLiteral("nothing")));
    EXPECT_EQ(tree.selectedObject(), QStringLiteral("door..live..0..d2..0"));
    EXPECT_TRUE(tree.setSelectedObject(QString()));
    EXPECT_EQ(tree.currentItem(), nullptr);
    ASSERT_EQ(changed.count(), 1) << "none for the current item going";

    // Without an icon manager the icon file is used, with the assertion.
    QXmlTreeWidget bare;
    QAssertCapture asserts;
    QDomDocument doc2;
    ASSERT_TRUE(bare.setContent(element(QStringLiteral("<r><item icon=\"x\" object=\"a\"/></r>"), doc2)));
    EXPECT_TRUE(asserts.contains(QStringLiteral("Q_ASSERTL(m_icons)")));
}

TEST(XmlTreeWidgetTest, LoadFailsAsAWholeOnAWrongElementOrTooDeep)
{
    struct Case
    {
        const char* name;
        QString xml;
        bool showRoot;
        bool ok;
        int items;
    };
    const Case cases[] = {
        { "second child not item", "<r><item object=\"a\"/><thing/></r>", false, false, 0 },
        { "no children", "<r/>", false, true, 0 },
        { "show root", "<item text=\"root\"><item object=\"a\"/></item>", true, true, 2 },
        { "show root of another name", "<r><item object=\"a\"/></r>", true, false, 0 },
        { "32 levels", chain(32), false, true, 32 },
        { "33 levels", chain(33), false, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QXmlTreeWidget tree;
        QSignalSpy changed(&tree, &QXmlTreeWidget::currentItemChanged);
        QDomDocument doc;
        tree.setContent(element(QString::fromLatin1(kTree), doc));
        tree.setSelectedObject(QStringLiteral("door..live..0..d2..0"));
        changed.clear();
        QDomDocument doc2;
        EXPECT_EQ(tree.setContent(element(c.xml, doc2), c.showRoot), c.ok);
        int count = 0;
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            ++count;
        EXPECT_EQ(count, c.items);
        EXPECT_EQ(changed.count(), 0) << "no signals while filling";
    }
}

TEST(XmlTreeWidgetTest, CheckStatesFollowNamesAndPrefixes)
{
    QXmlTreeWidget tree;
    QDomDocument doc;
    ASSERT_TRUE(tree.setContent(element(QString::fromLatin1(kTree), doc)));
    tree.setCheckStateAll(Qt::Unchecked, QString(), true);
    tree.setCheckedObjects({ QStringLiteral("video..live..0..d1..0"), QStringLiteral("door..live..0..d2..0") },
                           QStringLiteral("door"));
    EXPECT_EQ(tree.checkedObjects(), QStringList({ "video..live..0..d1..0" })) << "door items are left alone";
    tree.setObjectsCheckState({ QStringLiteral("door..live..0..d2..0") }, Qt::Checked);
    EXPECT_EQ(tree.checkedObjects(QStringLiteral("video")), QStringList({ "door..live..0..d2..0" }));
    tree.setCheckStateAll(Qt::Checked, QStringLiteral("audio"));
    EXPECT_EQ(tree.checkedObjects(),
              QStringList({ "video..live..0..d1..0", "video..live..0..d1..1", "door..live..0..d2..0" }));
    EXPECT_EQ(tree.topLevelItem(0)->checkState(0), Qt::Unchecked) << "headings need includeEmpty";
}

TEST(XmlTreeWidgetTest, EditingTextsReportsTheObjectOnlyWhileEditable)
{
    QXmlTreeWidget tree;
    QDomDocument doc;
    ASSERT_TRUE(tree.setContent(element(QString::fromLatin1(kTree), doc)));
    QSignalSpy edited(&tree, &QXmlTreeWidget::itemTextEdited);
    tree.setItemsTextEditable(true);
    EXPECT_EQ(edited.count(), 0);
    QTreeWidgetItem* door = tree.findItem(QStringLiteral("door..live..0..d2..0"));
    EXPECT_TRUE(door->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(tree.topLevelItem(0)->flags() & Qt::ItemIsEditable);
    door->setText(0, QStringLiteral("Back door"));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0), QVariantList({ "door..live..0..d2..0", "Back door" }));
    door->setText(1, QStringLiteral("ignored"));
    EXPECT_EQ(edited.count(), 1);
    tree.setItemsTextEditable(false);
    EXPECT_FALSE(door->flags() & Qt::ItemIsEditable);
}

class XmlTreeDragTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tree.resize(300, 300);
        QDomDocument doc;
        ASSERT_TRUE(tree.setContent(element(QString::fromLatin1(kTree), doc)));
        tree.expandAll();
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }
    QPoint rowOf(const QString& object)
    {
        return tree.visualItemRect(tree.findItem(object)).center();
    }
    // Sends a drag of text at pos to the viewport; true when it was accepted. Qt passes moves and
    // drops only to the widget that took the drag's enter, so each move and drop enters first.
    template <class Event> bool send(QEvent::Type type, const QString& text, QPoint pos)
    {
        if (type != QEvent::DragEnter)
            send<QDragEnterEvent>(QEvent::DragEnter, text, pos);
        QMimeData data;
        data.setText(text);
        Event e(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &e);
        return e.isAccepted();
    }
    bool drop(const QString& text, QPoint pos)
    {
        send<QDragEnterEvent>(QEvent::DragEnter, text, pos);
        QMimeData data;
        data.setText(text);
        QDropEvent e(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &e);
        return e.isAccepted();
    }
    QXmlTreeWidget tree;
};

TEST_F(XmlTreeDragTest, DropsOfOwnItemsNameTheTargetAndForeignTextsNeedTheFlag)
{
    const QPoint door = rowOf(QStringLiteral("door..live..0..d2..0"));
    EXPECT_TRUE(send<QDragEnterEvent>(QEvent::DragEnter, QStringLiteral("video..live..0..d1..0"), door));
    EXPECT_FALSE(tree.dropMarker().isNull());
    EXPECT_FALSE(send<QDragEnterEvent>(QEvent::DragEnter, QStringLiteral("foreign"), door));
    tree.setAcceptsForeignDrops(true);
    EXPECT_TRUE(send<QDragEnterEvent>(QEvent::DragEnter, QStringLiteral("foreign"), door));
    tree.setAcceptsForeignDrops(false);

    const QPoint empty(150, tree.viewport()->height() - 2);
    ASSERT_EQ(tree.itemAt(empty), nullptr);
    EXPECT_TRUE(send<QDragMoveEvent>(QEvent::DragMove, QStringLiteral("video..live..0..d1..1"), door));

    QSignalSpy onAnother(&tree, &QXmlTreeWidget::itemDroppedOnAnother);
    QSignalSpy dropped(&tree, &QXmlTreeWidget::objectDropped);
    drop(QStringLiteral("video..live..0..d1..0"), door);
    EXPECT_TRUE(tree.dropMarker().isNull());
    ASSERT_EQ(onAnother.count(), 1);
    EXPECT_EQ(onAnother.at(0), QVariantList({ "video..live..0..d1..0", "door..live..0..d2..0" }));
    ASSERT_EQ(dropped.count(), 1);
    // Empty space takes a drag only on a tree that takes foreign drops.
    tree.setAcceptsForeignDrops(true);
    EXPECT_TRUE(send<QDragMoveEvent>(QEvent::DragMove, QStringLiteral("foreign"), empty));
    drop(QStringLiteral("video..live..0..d1..0"), empty);
    EXPECT_EQ(onAnother.count(), 1);
    EXPECT_EQ(dropped.count(), 2);
    EXPECT_EQ(dropped.at(1).at(0).toString(), QStringLiteral("video..live..0..d1..0"));

    tree.setAcceptsForeignDrops(false);
    EXPECT_FALSE(send<QDragMoveEvent>(QEvent::DragMove, QStringLiteral("video..live..0..d1..1"), empty));
}

TEST_F(XmlTreeDragTest, ClicksAndTheHoverButtonNameTheObject)
{
    QSignalSpy left(&tree, &QXmlTreeWidget::itemLeftClicked);
    QSignalSpy right(&tree, &QXmlTreeWidget::itemRightClicked);
    const QPoint door = rowOf(QStringLiteral("door..live..0..d2..0"));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, door);
    QTest::mouseClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, door);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(150, tree.viewport()->height() - 2));
    ASSERT_EQ(left.count(), 1);
    EXPECT_EQ(left.at(0).at(0).toString(), QStringLiteral("door..live..0..d2..0"));
    EXPECT_EQ(right.count(), 1);

    auto* button = new QToolButton;
    tree.setToolButton(button);
    EXPECT_FALSE(button->isVisible());
    QTest::mouseMove(tree.viewport(), door);
    QMouseEvent move(QEvent::MouseMove, door, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &move);
    ASSERT_TRUE(button->isVisible());
    const QRect row = tree.visualItemRect(tree.findItem(QStringLiteral("door..live..0..d2..0")));
    EXPECT_EQ(button->geometry().height(), row.height());
    EXPECT_EQ(button->geometry().right(), tree.viewport()->width() - 1);
    QSignalSpy clicked(&tree, &QXmlTreeWidget::toolButtonClicked);
    button->click();
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), QStringLiteral("door..live..0..d2..0"));
    tree.resize(310, 300);
    QApplication::processEvents();
    EXPECT_FALSE(button->isVisible());
}

TEST(XmlComboBoxTest, LargeTreesStartCollapsedAndSelectionIsKeptWithoutSignals)
{
    for (int count : { 63, 64 }) {
        SCOPED_TRACE(count);
        QXmlComboBox combo;
        ASSERT_TRUE(combo.setContent(QStringLiteral("<items><item text=\"g\">%1</item></items>")
                                         .arg(flat(count - 1).mid(7).chopped(8))));
        EXPECT_EQ(combo.tree()->topLevelItem(0)->isExpanded(), count < 64);
        EXPECT_EQ(combo.tree()->minimumHeight() >= 350, count >= 64);
    }

    QXmlComboBox combo;
    QSignalSpy changed(&combo, &QXmlComboBox::currentItemChanged);
    ASSERT_TRUE(combo.setContent(flat(5)));
    combo.setSelectedObject(QStringLiteral("o3"));
    EXPECT_EQ(combo.selectedObject(), QStringLiteral("o3"));
    EXPECT_EQ(combo.currentIndex(), 3);
    EXPECT_EQ(changed.count(), 1);
    combo.setSelectedObject(QStringLiteral("o3"));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(combo.setContent(flat(6), false, true));
    EXPECT_EQ(combo.selectedObject(), QStringLiteral("o3"));
    EXPECT_EQ(combo.currentIndex(), 3);
    EXPECT_EQ(changed.count(), 1) << "nothing emitted during the reload";
    combo.setSelectedObjectNoSignals(QStringLiteral("o1"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_GE(combo.popupWidth(), QXmlComboBox::MinPopupWidth);
    EXPECT_EQ(combo.sizeHint().width(), combo.popupWidth());

    combo.setCurrentIndex(4); // the operator's choice
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last().at(0).toString(), QStringLiteral("o4"));
}

namespace {
// Everything a row shows and answers, with its unfolding, in tree order.
QStringList rowsOf(QXmlTreeWidget* tree)
{
    QStringList rows;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QTreeWidgetItem* item = *it;
        const QString object = item->type() == QXmlTreeWidgetItem::Type
            ? static_cast<const QXmlTreeWidgetItem*>(item)->object()
            : QStringLiteral("-");
        QStringList cells { QString::number(item->type()), object, QString::number(int(item->flags())),
            item->isExpanded() ? "open" : "closed" };
        for (int c = 0; c < tree->columnCount(); ++c)
            cells << item->text(c) << item->font(c).toString()
                  << (item->icon(c).isNull()
                             ? QStringLiteral("none")
                             : QString::number(item->icon(c).pixmap(16, 16).toImage().pixel(8, 8), 16));
        rows << cells.join('|');
    }
    return rows;
}

// With the root an item of its own, for lists that show it.
QString groups(int groupCount, int leaves, bool root = false)
{
    QString xml = root ? QStringLiteral("<item text=\"All\" icon=\"folder\">") : QStringLiteral("<items>");
    for (int g = 0; g < groupCount; ++g) {
        xml += QStringLiteral("<item text=\"Maker %1\" icon=\"folder\">").arg(g);
        for (int l = 0; l < leaves; ++l)
            xml += QStringLiteral("<item text=\"/stream/%1/%2\" additionalText=\"model %2\" icon=\"camera\" "
                                  "object=\"/stream/%1/%2\"/>")
                       .arg(g)
                       .arg(l);
        xml += QStringLiteral("</item>");
    }
    return xml + (root ? QStringLiteral("</item>") : QStringLiteral("</items>"));
}
} // namespace

// A list filled from a look-alike one shows what a list built and measured from the same items
// shows: rows, unfolding, column and pop-up widths, for small and large trees, with and without the
// root; one that looks different (another font, other icons) or a failed source builds its own.
TEST(XmlComboBoxTest, AListFilledFromALookAlikeShowsTheSameAsOneBuiltFromTheItems)
{
    XmlTestIcons icons;
    struct Case
    {
        int groups;
        int leaves;
        bool showRoot;
    };
    const Case cases[]
        = { { 2, 3, false }, { 2, 3, true }, { 50, 10, false }, { 50, 10, true }, { 0, 0, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2 root %3").arg(c.groups).arg(c.leaves).arg(c.showRoot).toStdString());
        QDomDocument doc;
        const QDomElement items = element(groups(c.groups, c.leaves, c.showRoot), doc);
        QXmlComboBox built(nullptr, &icons);
        QXmlComboBox first(nullptr, &icons);
        QXmlComboBox copied(nullptr, &icons);
        for (QXmlComboBox* combo : { &built, &first, &copied })
            combo->tree()->setColumnCount(2);
        ASSERT_TRUE(built.setContent(items, c.showRoot));
        ASSERT_TRUE(first.setContent(items, c.showRoot, false, nullptr));
        ASSERT_TRUE(copied.setContent(items, c.showRoot, false, &first));
        EXPECT_EQ(rowsOf(copied.tree()), rowsOf(built.tree()));
        EXPECT_EQ(copied.popupWidth(), built.popupWidth());
        EXPECT_EQ(copied.tree()->minimumHeight(), built.tree()->minimumHeight());
        for (int col = 0; col < 2; ++col)
            EXPECT_EQ(copied.tree()->columnWidth(col), built.tree()->columnWidth(col));
        copied.setSelectedObject(QStringLiteral("/stream/1/2"));
        built.setSelectedObject(QStringLiteral("/stream/1/2"));
        EXPECT_EQ(copied.selectedObject(), built.selectedObject());
        EXPECT_EQ(copied.currentText(), built.currentText());
    }

    QDomDocument doc;
    const QDomElement items = element(groups(3, 4), doc);
    QXmlComboBox first(nullptr, &icons);
    ASSERT_TRUE(first.setContent(items));
    QXmlComboBox larger(nullptr, &icons);
    QXmlComboBox largerBuilt(nullptr, &icons);
    QFont big = larger.tree()->font();
    big.setPointSize(big.pointSize() * 3);
    larger.tree()->setFont(big);
    largerBuilt.tree()->setFont(big);
    ASSERT_TRUE(larger.setContent(items, false, false, &first));
    ASSERT_TRUE(largerBuilt.setContent(items));
    EXPECT_EQ(larger.tree()->columnWidth(0), largerBuilt.tree()->columnWidth(0))
        << "measured in its own font";
    EXPECT_EQ(rowsOf(larger.tree()), rowsOf(largerBuilt.tree()));
    XmlTestIcons otherIcons;
    QXmlComboBox other(nullptr, &otherIcons);
    ASSERT_TRUE(other.setContent(items, false, false, &first));
    EXPECT_FALSE(otherIcons.names.isEmpty()) << "its own icons";
    QDomDocument rooted;
    const QDomElement withRoot = element(groups(3, 4, true), rooted);
    QXmlComboBox wrongRoot(nullptr, &icons);
    ASSERT_TRUE(wrongRoot.setContent(withRoot, true, false, &first));
    EXPECT_EQ(wrongRoot.tree()->topLevelItemCount(), 1) << "built with its own root";
    QXmlComboBox failed(nullptr, &icons);
    QDomDocument broken;
    EXPECT_FALSE(failed.setContent(element(QStringLiteral("<items><bad/></items>"), broken)));
    QXmlComboBox afterFailed(nullptr, &icons);
    ASSERT_TRUE(afterFailed.setContent(items, false, false, &failed));
    EXPECT_EQ(afterFailed.tree()->topLevelItemCount(), 3);
}

TEST(XmlComboBoxTest, TextWithADtdOrEntitiesOrBadXmlLoadsNothing)
{
    QXmlComboBox combo;
    combo.testWidget();
    EXPECT_EQ(combo.tree()->findItem(QStringLiteral("camera.DEVICE_ID.4"))->text(0), QStringLiteral("C1 camera name"));
    EXPECT_TRUE(combo.setContent(QStringLiteral("<!DOCTYPE r [<!ENTITY e \"x\">]><r><item object=\"&e;\"/></r>")));
    EXPECT_EQ(combo.tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(combo.setContent(QStringLiteral("<r><item")));
    EXPECT_FALSE(combo.setContent(QStringLiteral("<r><item"), true)) << "no document element with show root";
    EXPECT_TRUE(combo.setContent(QStringLiteral("<r><item object=\"a\"/></r>")));
    EXPECT_EQ(combo.tree()->topLevelItemCount(), 1);
}

TEST(XmlMenuTest, NestedElementsBecomeSubMenusAndLeavesActions)
{
    QXmlMenu menu(nullptr);
    ASSERT_TRUE(menu.setContent(QStringLiteral(
        "<m text=\"Top\"><a text=\"One\" object=\"o1\"/>"
        "<s text=\"Sub\"><ss text=\"SubSub\"><a text=\"Deep\" object=\"o3\"/></ss></s></m>")));
    EXPECT_EQ(menu.title(), QStringLiteral("Top"));
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 2);
    auto* one = qobject_cast<QXmlAction*>(actions[0]);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->object(), QStringLiteral("o1"));
    EXPECT_EQ(one->text(), QStringLiteral("One"));
    QMenu* sub = actions[1]->menu();
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->title(), QStringLiteral("Sub"));
    ASSERT_EQ(sub->actions().size(), 1);
    QMenu* subsub = sub->actions()[0]->menu();
    ASSERT_TRUE(subsub);
    EXPECT_EQ(qobject_cast<QXmlAction*>(subsub->actions().value(0))->object(), QStringLiteral("o3"));

    QString deep = QStringLiteral("<a object=\"x\"/>");
    for (int i = 0; i < 40; ++i)
        deep = QStringLiteral("<m>") + deep + QStringLiteral("</m>");
    QXmlMenu refused(nullptr);
    EXPECT_FALSE(refused.setContent(deep));
    EXPECT_TRUE(refused.actions().isEmpty());
}

// The operator's choice in the open list by keyboard: the list's own search makes a nested row
// current and Return takes it; the box then names that row's object, as after a click.
TEST(XmlComboBoxTest, ARowTakenFromTheOpenListByKeyboardIsTheSelectedObject)
{
    QXmlComboBox combo;
    ASSERT_TRUE(combo.setContent(QStringLiteral("<item><item text=\"127.0.0.1\">"
                                                "<item object=\"door.0\" text=\"\"/><item object=\"door.1\" text=\"\"/>"
                                                "<item object=\"door.3\" text=\"Gate\"/></item></item>"),
        true, false));
    QSignalSpy changed(&combo, &QXmlComboBox::currentItemChanged);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    QWidget* list = combo.view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    QTest::keyClicks(list, QStringLiteral("Gate"));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Gate"));
    EXPECT_EQ(combo.selectedObject(), QStringLiteral("door.3"));
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(0).toString(), QStringLiteral("door.3"));
}
