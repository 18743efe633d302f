// The quick-access dialog of the GUI root's manager over a test item: typed numbers, keys,
// placeholder rows, the filtered list and the stored position across two starts.
#include "guitestkit.h"
#include "app/qhux.h"
#include "app/qhuxstyle.h"
#include "windows/qmainapplicationwindow.h"
#include "app/qpluginmanager.h"
#include "layouts/quickaccess/qquickaccessdialog.h"
#include "layouts/quickaccess/qquickaccessmanager.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtXml/QDomDocument>

#include <functional>
#include <memory>

namespace {

// A list of numbered entries that records what it is asked to run.
class Entries : public QuickAccessItemInterface
{
public:
    Entries(int count, bool serverBound, QString first = QString())
        : m_count(count), m_serverBound(serverBound), m_first(std::move(first))
    {
    }
    QString text() override { return QStringLiteral("Test list"); }
    QString icon() override { return QStringLiteral("video"); }
    bool isServerBound() override { return m_serverBound; }
    void writeEntries(QDomNode& parent) override
    {
        for (int i = 0; i < m_count; ++i) {
            QDomElement e = parent.ownerDocument().createElement(QStringLiteral("item"));
            e.setAttribute(QStringLiteral("object"), QStringLiteral("entry.%1").arg(i));
            e.setAttribute(QStringLiteral("text"), i == 0 && !m_first.isEmpty() ? m_first : QStringLiteral("Entry %1").arg(i));
            parent.appendChild(e);
        }
    }
    bool execute(int index) override
    {
        if (index < 0 || index >= m_count)
            return false;
        ran << index;
        return true;
    }
    QList<int> ran;

private:
    int m_count;
    bool m_serverBound;
    QString m_first;
};

class QuickAccessDialogTest : public ::testing::Test
{
protected:
    void makeRoot()
    {
        QMainApplicationWindow::setGeometryDelays(0, 0);
        hux = std::make_unique<QHux>(static_cast<QApplication*>(qApp), &root.app, root.arguments(home), home.path());
        manager = qobject_cast<QQuickAccessManager*>(hux->pluginManager()->object(QStringLiteral("QuickAccessManager")));
        ASSERT_TRUE(manager);
        dialog = manager->dialog();
        ASSERT_TRUE(dialog);
    }
    void TearDown() override
    {
        hux.reset();
        QMainApplicationWindow::setGeometryDelays(500, 1000);
    }
    static void fire(QTimer* timer)
    {
        ASSERT_TRUE(timer->isActive());
        timer->stop();
        QMetaObject::invokeMethod(timer, "timeout");
    }

    GuiTestHome home;
    GuiTestRoot root;
    std::unique_ptr<QHux> hux;
    QQuickAccessManager* manager = nullptr;
    QQuickAccessDialog* dialog = nullptr;
};

} // namespace

TEST_F(QuickAccessDialogTest, TypedNumbersAndKeysRunTheirEntryOnce)
{
    makeRoot();
    auto* list = new Entries(25, false, QStringLiteral("<b>Gate</b>"));
    ASSERT_TRUE(manager->addItem(QStringLiteral("test"), list));
    struct Case {
        const char* name;
        std::function<void(QLineEdit*)> type;
        QList<int> ran;
        const char* feedback; // part of the tip; empty: no tip expected
    };
    const Case cases[] = {
        { "two digits, then the delay", [&](QLineEdit* f) { QTest::keyClicks(f, "12"); EXPECT_TRUE(f->text() == "12");
              ASSERT_EQ(dialog->invokeTimer()->interval(), 1000); EXPECT_TRUE(list->ran.isEmpty());
              fire(dialog->invokeTimer()); }, { 11 }, "<H1>Entry 11</H1>" },
        { "a letter runs at once and is swallowed", [&](QLineEdit* f) { QTest::keyClicks(f, "3");
              QTest::keyClick(f, Qt::Key_A); EXPECT_EQ(f->text(), "3"); }, { 2 }, "Entry 2" },
        { "zero is no entry", [&](QLineEdit* f) { QTest::keyClicks(f, "0"); fire(dialog->invokeTimer()); }, {},
            "Invalid function !" },
        { "beyond the list", [&](QLineEdit* f) { QTest::keyClicks(f, "26"); QTest::keyClick(f, Qt::Key_Return); }, {},
            "Invalid function !" },
        { "return", [&](QLineEdit* f) { QTest::keyClicks(f, "4"); QTest::keyClick(f, Qt::Key_Return); }, { 3 }, "Entry 3" },
        { "an entry's own text is no markup", [&](QLineEdit* f) { QTest::keyClicks(f, "1"); QTest::keyClick(f, Qt::Key_Return); },
            { 0 }, "<H1>&lt;b&gt;Gate&lt;/b&gt;</H1>" },
        { "escape closes without running", [&](QLineEdit* f) { QTest::keyClicks(f, "5"); QTest::keyClick(f, Qt::Key_Escape); },
            {}, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->ran.clear();
        manager->startEditFor(QStringLiteral("test"));
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_TRUE(dialog->isPending());
        EXPECT_EQ(dialog->infoLabel()->text(), "Test list");
        EXPECT_TRUE(dialog->numberField()->text().isEmpty()) << "cleared at every show";
        const QString tipBefore = dialog->lastFeedback();
        c.type(dialog->numberField());
        EXPECT_EQ(list->ran, c.ran);
        EXPECT_FALSE(dialog->isVisible());
        if (*c.feedback)
            EXPECT_TRUE(dialog->lastFeedback().contains(QString::fromUtf8(c.feedback))) << dialog->lastFeedback().toStdString();
        else
            EXPECT_EQ(dialog->lastFeedback(), tipBefore) << "no tip";
    }

    // A second start while a number is typed first runs that number.
    manager->startEditFor(QStringLiteral("test"));
    list->ran.clear();
    QTest::keyClicks(dialog->numberField(), "4");
    manager->startEditFor(QStringLiteral("test"));
    EXPECT_EQ(list->ran, QList<int>({ 3 }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->numberField()->text().isEmpty());
    dialog->hide();
}

TEST_F(QuickAccessDialogTest, TheListIsFilteredByTheTypedDigitsAndEmptyListsSayWhy)
{
    makeRoot();
    ASSERT_TRUE(manager->addItem(QStringLiteral("many"), new Entries(25, false)));
    ASSERT_TRUE(manager->addItem(QStringLiteral("none"), new Entries(0, false)));
    ASSERT_TRUE(manager->addItem(QStringLiteral("server"), new Entries(0, true)));

    manager->startEditFor(QStringLiteral("many"));
    QCompleter* completer = dialog->completer();
    ASSERT_TRUE(completer);
    EXPECT_EQ(completer->model()->rowCount(), 25);
    completer->setCompletionPrefix("1");
    QStringList shown;
    for (int i = 0; completer->setCurrentRow(i); ++i)
        shown << completer->currentCompletion();
    EXPECT_EQ(shown, QStringList({ "1", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19" }));
    dialog->hide();

    const struct {
        const char* id;
        const char* text;
    } empties[] = { { "none", "No items available" }, { "server", "No server selected !" } };
    for (const auto& e : empties) {
        SCOPED_TRACE(e.id);
        manager->startEditFor(QString::fromLatin1(e.id));
        const QAbstractItemModel* model = dialog->completer()->model();
        ASSERT_EQ(model->rowCount(), 1);
        EXPECT_EQ(model->index(0, 1).data().toString(), e.text);
        EXPECT_EQ(model->flags(model->index(0, 1)), Qt::NoItemFlags);
        EXPECT_EQ(model->flags(model->index(0, 0)), Qt::NoItemFlags);
        dialog->hide();
    }
}

// What the operator sees of the numbers: the pop-up's number cells drawn in the colour of the style.
TEST_F(QuickAccessDialogTest, ThePopupsNumberCellsAreNearBlackUnderABuiltInStyleAndLightGreyOtherwise)
{
    makeRoot();
    ASSERT_TRUE(manager->addItem(QStringLiteral("test"), new Entries(3, false)));
    const struct {
        const char* style;
        QColor colour;
    } cases[] = { { "oem", QColor(0x11, 0x11, 0x11) }, { "default", QColor(Qt::lightGray) } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        ASSERT_TRUE(hux->style()->setAppStyle(c.style));
        manager->startEditFor(QStringLiteral("test"));
        QAbstractItemView* popup = dialog->completer()->popup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 5000));
        const QImage image = popup->viewport()->grab().toImage();
        for (int r = 0; r < 3; ++r) {
            const QRect cell = popup->visualRect(popup->model()->index(r, 0));
            ASSERT_FALSE(cell.isEmpty()) << r;
            // Left of the right-aligned digits: the cell's own background.
            const QPoint spot(cell.left() + 3, cell.center().y());
            EXPECT_EQ(image.pixelColor(spot * image.devicePixelRatio()).rgb(), c.colour.rgb()) << r;
        }
        dialog->hide();
    }
    hux->style()->setAppStyle("default");
    qApp->setStyleSheet(QString());
}

TEST_F(QuickAccessDialogTest, TheMovedPositionIsStoredAndTheNextStartOpensThere)
{
    makeRoot();
    ASSERT_TRUE(manager->addItem(QStringLiteral("test"), new Entries(3, false)));
    EXPECT_EQ(dialog->storedPosition(), QPoint(0, 0));
    manager->startEditFor(QStringLiteral("test"));
    dialog->move(QPoint(123, 45));
    ASSERT_EQ(dialog->geometryTimer()->interval(), 500);
    fire(dialog->geometryTimer());
    EXPECT_EQ(dialog->storedPosition(), QPoint(123, 45));
    dialog->hide();
    hux.reset();
    makeRoot();
    EXPECT_EQ(dialog->storedPosition(), QPoint(123, 45));
    EXPECT_EQ(dialog->pos(), QPoint(123, 45));
}

// A row chosen in the pop-up runs its entry once, whether by Return on the highlighted row or by a
// click on it.
TEST_F(QuickAccessDialogTest, ARowChosenInThePopupRunsItsEntryOnce)
{
    makeRoot();
    auto* list = new Entries(25, false);
    ASSERT_TRUE(manager->addItem(QStringLiteral("test"), list));
    const struct {
        const char* name;
        bool click;
    } cases[] = { { "return", false }, { "click", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->ran.clear();
        manager->startEditFor(QStringLiteral("test"));
        QTest::keyClicks(dialog->numberField(), "1");
        QAbstractItemView* popup = dialog->completer()->popup();
        ASSERT_TRUE(popup->isVisible());
        // The third row listed for "1" is number 11.
        const QModelIndex row = popup->model()->index(2, 0);
        ASSERT_EQ(row.data().toString(), "11");
        if (c.click) {
            const QPoint centre = popup->visualRect(row).center();
            ASSERT_TRUE(popup->viewport()->rect().contains(centre));
            QTest::mouseClick(popup->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        } else {
            popup->setCurrentIndex(row);
            EXPECT_EQ(dialog->numberField()->text(), "11") << "the highlighted row's number";
            QTest::keyClick(popup, Qt::Key_Return);
        }
        EXPECT_EQ(list->ran, QList<int>({ 10 }));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(dialog->isPending());
    }
}
