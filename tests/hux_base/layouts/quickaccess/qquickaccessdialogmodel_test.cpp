// The quick-access list model on its own: what each row shows (the styled number, the entry's or
// its live action's text and icon), which entries make rows, and a row following its action.
#include "fakehux.h"
#include "guitestkit.h"
#include "services/qactionmanager.h"
#include "app/qhuxstyle.h"
#include "layouts/quickaccess/qquickaccessdialog.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <QtGui/QBrush>
#include <QtGui/QFont>
#include <QtGui/QPixmap>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtXml/QDomDocument>

#include <memory>

namespace {

// Makes an action with a text and an icon of its own for names of the family "live".
class LiveActions : public ActionFactoryInterface
{
public:
    bool hasFlags(unsigned) const override { return true; }
    QAction* create(QObject* parent, const QString& name, const QContextData&) override
    {
        auto* action = new QAction(parent);
        action->setText(QStringLiteral("Action ") + name);
        QPixmap red(8, 8);
        red.fill(Qt::red);
        action->setIcon(QIcon(red));
        made << action;
        return action;
    }
    bool isGroup() const override { return false; }
    void appendGroupActions(QDomElement&) override {}
    QList<QAction*> made;
};

class QuickAccessDialogModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The style in use is the process's: each case starts from a known one that is not built in.
        ASSERT_TRUE(QDir().mkpath(program.path() + "/styles"));
        for (const char* file : { "/styles/hux_style.qss", "/styles/win_style.qss" }) {
            QFile sheet(program.path() + file);
            ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
            sheet.write("QWidget { }\n");
        }
        style = std::make_unique<QHuxStyle>(static_cast<QApplication*>(qApp), program.path());
        ASSERT_TRUE(style->setAppStyle("default"));
        actions.init();
        factory = new LiveActions;
        ASSERT_TRUE(actions.addFactory(QStringLiteral("live"), QString(), QString(), QString(), factory));
        hux.actionManager = &actions;
        root = document.createElement(QStringLiteral("item"));
        document.appendChild(root);
    }
    QDomElement entry(QDomElement parent, const QString& object, const QString& text)
    {
        QDomElement e = document.createElement(QStringLiteral("item"));
        e.setAttribute(QStringLiteral("object"), object);
        e.setAttribute(QStringLiteral("text"), text);
        e.setAttribute(QStringLiteral("icon"), QStringLiteral("layout"));
        parent.appendChild(e);
        return e;
    }
    void TearDown() override
    {
        model.reset();
        style->setAppStyle("default");
        qApp->setStyleSheet(QString());
    }
    QString text(int row, int column) const { return model->index(row, column).data().toString(); }

    GuiTestHome home;
    QTemporaryDir program;
    std::unique_ptr<QHuxStyle> style;
    FakeHux hux;
    QActionManager actions;
    LiveActions* factory = nullptr;
    QDomDocument document;
    QDomElement root;
    std::unique_ptr<QQuickAccessDialogModel> model;
};

} // namespace

TEST_F(QuickAccessDialogModelTest, RowsAreNumberedInOrderOverTwoLevelsAndTakeTheLiveActionsText)
{
    entry(root, "plain.1", "First");
    QDomElement group = entry(root, "live.2", "Second");
    entry(group, "plain.3", "Child");
    QDomElement nested = entry(group, "", "No object");
    entry(nested, "plain.4", "Too deep");
    entry(root, "live.5", "Third");
    model = std::make_unique<QQuickAccessDialogModel>(&hux, nullptr);
    QQuickAccessDialogModel::fill(model.get(), root, false);

    struct Row {
        const char* number;
        const char* text;
        bool icon;
    };
    // The element without an object adds nothing, and its child is not listed.
    const Row rows[] = { { "1", "First", false }, { "2", "Action live.2", true }, { "3", "Child", false },
        { "4", "Action live.5", true } };
    ASSERT_EQ(model->rowCount(), int(std::size(rows)));
    ASSERT_EQ(model->columnCount(), 2);
    for (int r = 0; r < int(std::size(rows)); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(text(r, 0), rows[r].number);
        EXPECT_EQ(text(r, 1), rows[r].text);
        EXPECT_EQ(model->index(r, 1).data(Qt::DecorationRole).value<QIcon>().isNull(), !rows[r].icon);
        // Every number cell is styled alike, and no row shares another's cell.
        const QModelIndex number = model->index(r, 0);
        const QFont font = number.data(Qt::FontRole).value<QFont>();
        EXPECT_TRUE(font.bold());
        EXPECT_EQ(font.pointSize(), QFont().pointSize() + 2);
        EXPECT_EQ(number.data(Qt::SizeHintRole).toSize(), QSize(30, 22));
        EXPECT_EQ(number.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::lightGray));
        EXPECT_EQ(number.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        EXPECT_EQ(model->flags(number), model->flags(model->index(r, 1)));
    }
    EXPECT_NE(model->item(0, 0), model->item(1, 0));

    // The actions are the model's, and each knows its row.
    ASSERT_EQ(factory->made.size(), 2);
    EXPECT_EQ(factory->made[0]->parent(), model.get());
    EXPECT_EQ(factory->made[0]->data().toInt(), 1);
    EXPECT_EQ(factory->made[1]->data().toInt(), 3);
}

// The number cells sit on near-black under the two built-in styles and on light grey under the others.
TEST_F(QuickAccessDialogModelTest, TheNumberColourFollowsTheStyleInUse)
{
    entry(root, "plain.1", "First");
    entry(root, "plain.2", "Second");
    const struct {
        const char* style;
        QColor colour;
    } cases[] = { { "hux", QColor(0x11, 0x11, 0x11) }, { "oem", QColor(0x11, 0x11, 0x11) },
        { "default", QColor(Qt::lightGray) }, { "win", QColor(Qt::lightGray) } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        ASSERT_TRUE(style->setAppStyle(c.style));
        model = std::make_unique<QQuickAccessDialogModel>(&hux, nullptr);
        QQuickAccessDialogModel::fill(model.get(), root, false);
        ASSERT_EQ(model->rowCount(), 2);
        for (int r = 0; r < 2; ++r) {
            const QColor colour = model->index(r, 0).data(Qt::BackgroundRole).value<QBrush>().color();
            EXPECT_EQ(colour, c.colour) << r;
            EXPECT_EQ(colour.alpha(), 255) << r;
        }
        EXPECT_FALSE(model->index(0, 1).data(Qt::BackgroundRole).isValid()) << "only the number cell";
    }
}

TEST_F(QuickAccessDialogModelTest, ARowFollowsItsActionWhileTheListIsOpen)
{
    entry(root, "plain.1", "First");
    entry(root, "live.2", "Layout A");
    model = std::make_unique<QQuickAccessDialogModel>(&hux, nullptr);
    QQuickAccessDialogModel::fill(model.get(), root, false);
    EXPECT_EQ(text(1, 1), "Action live.2") << "as a view shows the row";
    ASSERT_EQ(factory->made.size(), 1);
    QAction* action = factory->made[0];

    // Views are told, so that a shown row is drawn again.
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    action->setText(QStringLiteral("Layout A, renamed"));
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.constLast().at(0).toModelIndex(), model->index(1, 1));
    EXPECT_EQ(text(1, 1), "Layout A, renamed");
    EXPECT_EQ(text(0, 1), "First") << "other rows stay";
    action->setIcon(QIcon());
    EXPECT_TRUE(model->index(1, 1).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(text(1, 0), "2");
}

TEST_F(QuickAccessDialogModelTest, EntriesWithoutAnActionManagerShowTheirOwnText)
{
    hux.actionManager = nullptr;
    entry(root, "live.1", "Own text");
    model = std::make_unique<QQuickAccessDialogModel>(&hux, nullptr);
    QQuickAccessDialogModel::fill(model.get(), root, false);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(text(0, 0), "1");
    EXPECT_EQ(text(0, 1), "Own text");
    EXPECT_TRUE(factory->made.isEmpty());
}

// A row's action is made when its text or icon is first asked for, once, and knows its row from then
// on; rows never shown make none.
TEST_F(QuickAccessDialogModelTest, ARowMakesItsActionWhenFirstReadAndOnlyOnce)
{
    for (int i = 0; i < 6; ++i)
        entry(root, QStringLiteral("live.%1").arg(i), QStringLiteral("Own %1").arg(i));
    model = std::make_unique<QQuickAccessDialogModel>(&hux, nullptr);
    QQuickAccessDialogModel::fill(model.get(), root, false);
    ASSERT_EQ(model->rowCount(), 6);
    EXPECT_TRUE(factory->made.isEmpty()) << "no row read yet";
    EXPECT_EQ(text(4, 0), "5") << "the number needs no action";
    EXPECT_TRUE(factory->made.isEmpty());

    struct Read {
        int row;
        int role;
    };
    // The icon first for one row, the text first for another, then both again.
    const Read reads[] = { { 4, Qt::DecorationRole }, { 1, Qt::DisplayRole }, { 4, Qt::DisplayRole },
        { 1, Qt::DecorationRole }, { 4, Qt::EditRole } };
    for (const Read& r : reads)
        model->index(r.row, 1).data(r.role);
    ASSERT_EQ(factory->made.size(), 2);
    EXPECT_EQ(factory->made[0]->data().toInt(), 4);
    EXPECT_EQ(factory->made[1]->data().toInt(), 1);
    EXPECT_EQ(text(4, 1), "Action live.4");
    EXPECT_FALSE(model->index(4, 1).data(Qt::DecorationRole).value<QIcon>().isNull());

    // A later change of a row's action reaches only that row.
    factory->made[1]->setText(QStringLiteral("Renamed"));
    EXPECT_EQ(text(1, 1), "Renamed");
    EXPECT_EQ(text(4, 1), "Action live.4");
    EXPECT_EQ(factory->made.size(), 2);
}

// An entry no action is made for keeps its own text, read once, and asks no more of the manager.
TEST_F(QuickAccessDialogModelTest, AnEntryWithoutAnActionShowsItsOwnTextAfterItsListIsGone)
{
    entry(root, "plain.1", "Own <text>");
    model = std::make_unique<QQuickAccessDialogModel>(&hux, nullptr);
    QQuickAccessDialogModel::fill(model.get(), root, false);
    // The list the entries were written into goes (the dialog's document is a local one).
    root.parentNode().removeChild(root);
    root = QDomElement();
    document = QDomDocument();
    EXPECT_EQ(text(0, 1), "Own <text>");
    EXPECT_EQ(text(0, 1), "Own <text>");
    EXPECT_TRUE(factory->made.isEmpty());
    EXPECT_TRUE(model->index(0, 1).data(Qt::DecorationRole).value<QIcon>().isNull()) << "no icon manager";
}
