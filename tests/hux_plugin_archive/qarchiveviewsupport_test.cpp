#include "interfaces/iconmanagerinterface.h"
#include "qarchiveviewsupport.h"
#include "widgets/qxmltreewidget.h"

#include <gtest/gtest.h>

#include <QtGui/QFontMetrics>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidgetItemIterator>
#include <QtXml/QDomDocument>

#include <limits>

using namespace QArchiveViewSupport;

namespace {

constexpr qint64 Hour = 3600000;
constexpr qint64 Now = 1767000000000; // a fixed "now" in ms

TEST(ArchiveViewTexts, PathSizesAndTheSizeQuestionsStart)
{
    struct Case
    {
        qint64 sizeMb;
        const char* text;
        int startGb;
    } const cases[] = {
        { 1536, "1.5 GB", 2 },
        { 0, "Disk space not allocated", 0 },
        { -5, "Disk space not allocated", 0 },
        { 1024, "1 GB", 1 },
        { 1025, "1.00098 GB", 2 },
        { 2048, "2 GB", 2 },
        { 1, "0.000976563 GB", 1 },
        // Past an int of GB the question starts at its largest value rather than wrapping.
        { std::numeric_limits<qint64>::max() / 2, "4.5036e+15 GB", std::numeric_limits<int>::max() },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathSizeText(c.sizeMb), QString::fromLatin1(c.text)) << c.sizeMb;
        EXPECT_EQ(sizeDialogStartGb(c.sizeMb), c.startGb) << c.sizeMb;
    }
    EXPECT_EQ(sizeMbOfGb(2), 2048);
    EXPECT_EQ(sizeMbOfGb(0), 0);
    EXPECT_EQ(sizeMbOfGb(std::numeric_limits<int>::max()), qint64(std::numeric_limits<int>::max()) * 1024);
}

// The status view's folders: each long one cut in its own middle, so that its beginning and its
// folder's name stay and two folders never read as one; what fits stays whole.
TEST(ArchiveViewTexts, TheStatusPathsAreEachCutInTheirOwnMiddle)
{
    const QFontMetrics metrics(QApplication::font());
    const QString one = QStringLiteral("/home/operator/work/recordings/archive-folder-1");
    const QString two = QStringLiteral("/home/operator/work/recordings/archive-folder-2");
    const QString shortOne = QStringLiteral("/srv/a");
    const int whole = metrics.horizontalAdvance(one);
    struct Case
    {
        QStringList paths;
        int width;
        QStringList ends; // each path's shown end, in order
        bool cut;
    };
    const Case cases[] = {
        { { one }, whole + 10, { one }, false },
        { { one, two }, 3 * whole, { one, two }, false },
        { { one, two }, whole, { "folder-1", "folder-2" }, true },
        // A short folder keeps its whole name; the long one takes the rest.
        { { shortOne, two }, whole, { shortOne, "folder-2" }, true },
        { { one }, whole / 2, { "folder-1" }, true },
    };
    for (const Case& c : cases) {
        const QString shown = elidedPaths(c.paths, metrics, c.width);
        SCOPED_TRACE(shown.toStdString());
        const QStringList parts = shown.split(QStringLiteral("; "));
        ASSERT_EQ(parts.size(), c.paths.size());
        for (int i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(parts.at(i).endsWith(c.ends.at(i)));
            // Each cut path keeps its own beginning, the ellipsis in its middle.
            EXPECT_TRUE(parts.at(i).startsWith(c.paths.at(i).left(4)));
            EXPECT_EQ(parts.at(i).contains(QChar(0x2026)), c.cut && parts.at(i) != c.paths.at(i));
        }
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
    }
    EXPECT_EQ(statusPaths({}, QStringLiteral("/srv/index")), QStringList { QStringLiteral("/srv/index") });
    EXPECT_EQ(statusPaths({ one, two }, QStringLiteral("/srv/index")), (QStringList { one, two }));
}

TEST(ArchiveViewTexts, DurationsOfBothViews)
{
    struct Case
    {
        qint64 time1;
        const char* storage;
        const char* status;
    } const cases[] = {
        { 0, "<br/>Duration: 0 days, 0 hours", "0 days, 0 hours" },
        { -Hour, "<br/>Duration: 0 days, 0 hours", "0 days, 0 hours" },
        { Now - 49 * Hour, "<br/>Duration: 2 days, 1 hour", "2 days, 1 hour" },
        { Now - 25 * Hour, "<br/>Duration: 1 day, 1 hour", "1 day, 1 hour" },
        { Now - 26 * Hour, "<br/>Duration: 1 day, 2 hours", "1 day, 2 hours" },
        { Now - 49 * Hour + 1, "<br/>Duration: 2 days, 0 hours", "2 days, 0 hours" },
        { Now - 23 * Hour - Hour / 2, "<br/>Duration: 0 days, 23 hours", "0 days, 23 hours" },
        // A first recording after "now" (a clock set back) is no negative age.
        { Now + 5 * Hour, "<br/>Duration: 0 days, 0 hours", "0 days, 0 hours" },
        { 1, "<br/>Duration: 20451 days, 9 hours", "20451 days, 9 hours" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storageDurationText(c.time1, Now), QString::fromLatin1(c.storage)) << c.time1;
        EXPECT_EQ(statusDurationText(c.time1, Now), QString::fromLatin1(c.status)) << c.time1;
    }
}

TEST(ArchiveViewTexts, ArchiveSizesAndTheUsedBar)
{
    const qint64 gb = qint64(1) << 30;
    struct Case
    {
        qint64 bytes;
        const char* storage;
        const char* status;
    } const cases[] = {
        { 0, "Size: 0GB", "0.000 GB" },
        { gb + gb / 2, "Size: 1.5GB", "1.500 GB" },
        { 14 * gb + 5 * gb / 8, "Size: 14.625GB", "14.625 GB" },
        { 1000, "Size: 9.31323e-07GB", "0.000 GB" },
        { -gb, "Size: -1GB", "-1.000 GB" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storageSizeText(c.bytes), QString::fromLatin1(c.storage)) << c.bytes;
        EXPECT_EQ(statusSizeText(c.bytes), QString::fromLatin1(c.status)) << c.bytes;
    }
    struct Used
    {
        qint32 freePercent;
        int used;
    } const used[] = { { 30, 70 }, { 0, 100 }, { 100, 0 }, { -20, 100 }, { 250, 0 } };
    for (const Used& u : used)
        EXPECT_EQ(usedPercent(u.freePercent), u.used) << u.freePercent;
}

TEST(ArchiveViewTexts, CameraPageQueueAndModes)
{
    struct Queue
    {
        qint32 bytes;
        const char* text;
    } const queues[] = { { 1536, "1 kb" }, { 1023, "0 kb" }, { 0, "0 kb" }, { 1048576, "1024 kb" } };
    for (const Queue& q : queues)
        EXPECT_EQ(queueSizeText(q.bytes), QString::fromLatin1(q.text)) << q.bytes;
    struct Mode
    {
        qint32 recMode;
        int radio;
    } const modes[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 5, 2 }, { -1, 2 } };
    for (const Mode& m : modes)
        EXPECT_EQ(radioOfRecMode(m.recMode), m.radio) << m.recMode;
}

TEST(ArchiveViewTexts, TheActionTimeIsAnUnsigned32BitNumberOrZero)
{
    struct Case
    {
        const char* text;
        qint64 time;
    } const cases[] = {
        { "30", 30 },
        { "abc", 0 },
        { "-5", 0 },
        { "", 0 },
        { "4294967295", 4294967295LL },
        { "4294967296", 0 },
        { "99999999999999999999", 0 },
        { "12abc", 0 },
        { "0", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(actionTimeOf(QString::fromLatin1(c.text)), c.time) << c.text;
}

TEST(ArchiveViewTexts, ChannelTextsThatAreNotItemXmlParseAsNothing)
{
    struct Case
    {
        const char* text;
        bool parses;
    } const cases[] = {
        { "<item text=\"Video\"><item text=\"dvr\"/></item>", true },
        { "not xml", false },
        { "", false },
        { "<item text=\"Video\">", false },
        { "<!DOCTYPE item [<!ENTITY e \"x\">]><item text=\"&e;\"/>", false },
    };
    for (const Case& c : cases) {
        QDomDocument document;
        EXPECT_EQ(parseChannels(QString::fromLatin1(c.text), &document), c.parses) << c.text;
        if (!c.parses) {
            EXPECT_TRUE(document.documentElement().isNull()) << c.text;
        }
    }
}

class GreyIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return {}; }
    QIcon icon(const QString& name, int = 0) override { return name == "none" ? QIcon() : QIcon(pixmap(name)); }
    QIcon icon(const QString& name, int, int) override { return icon(name); }
    QPixmap pixmap(const QString&, int = 0, int = 0) override
    {
        QPixmap p(8, 8);
        p.fill(Qt::darkGray);
        return p;
    }
};

// What each item of the tree shows and carries, depth first.
QStringList itemsOf(QTreeWidget* tree)
{
    QStringList out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        QTreeWidgetItem* item = *it;
        int depth = 0;
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
            ++depth;
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                   .arg(depth)
                   .arg(item->text(0), item->text(1))
                   .arg(int(item->flags()))
                   .arg(item->font(0).bold())
                   .arg(item->font(0).pointSizeF())
                   .arg(item->font(1).pointSizeF())
                   .arg(item->type() == QXmlTreeWidgetItem::Type ? static_cast<QXmlTreeWidgetItem*>(item)->object()
                                                                : QStringLiteral("-"))
                   .arg(item->icon(0).isNull());
    }
    return out;
}

QString nested(int levels)
{
    QString xml;
    for (int i = 0; i < levels; ++i)
        xml += QStringLiteral("<item text=\"l%1\">").arg(i);
    for (int i = 0; i < levels; ++i)
        xml += QStringLiteral("</item>");
    return xml;
}

TEST(ArchiveViewTexts, TheOnePassChannelTreeHoldsWhatTheTreesOwnFillMakesOfTheParsedText)
{
    const QString cases[] = {
        QStringLiteral("<item text=\"Video\" icon=\"video\"><item text=\"DVR &amp; co\" icon=\"dvr\" "
                       "additionalText=\"2 cameras\"><!-- c --><item text=\"Gate\" icon=\"camera\" "
                       "object=\"video..arch..1..kols.001..0\"/>\n  <item object=\"x\" icon=\"none\"/></item>"
                       "<item text=\"empty\"/></item>"),
        QStringLiteral("<?xml version=\"1.0\"?><item text=\"Video\"/>"),
        nested(QXmlTreeWidget::MaxDepth + 1), // the deepest tree that loads
        nested(QXmlTreeWidget::MaxDepth + 2),
        nested(64),
        QStringLiteral("<item text=\"a\"/><item text=\"b\"/>"),
        QStringLiteral("<node text=\"a\"/>"),
        QStringLiteral("<item text=\"a\"><node/></item>"),
        QStringLiteral("<x:item xmlns:x=\"urn:x\" text=\"a\"/>"),
        QStringLiteral("<!DOCTYPE item [<!ENTITY e \"x\">]><item text=\"&e;\"/>"),
        QStringLiteral("<item text=\"a\">"),
        QStringLiteral("not xml"),
        QString(),
    };
    GreyIcons icons;
    for (const int columns : { 1, 2 }) {
        for (const bool editable : { false, true }) {
            for (const QString& text : cases) {
                SCOPED_TRACE(text.left(60).toStdString() + " columns " + std::to_string(columns));
                QXmlTreeWidget own(nullptr, &icons);
                QXmlTreeWidget onePass(nullptr, &icons);
                for (QXmlTreeWidget* tree : { &own, &onePass }) {
                    tree->setColumnCount(columns);
                    tree->setItemsTextEditable(editable);
                    // What was there before goes in either case.
                    tree->setContent(QDomDocument().createElement(QStringLiteral("item")), true);
                }
                QDomDocument document;
                const bool parsed = parseChannels(text, &document);
                const bool ownOk = parsed && own.setContent(document.documentElement(), true);
                if (!ownOk)
                    own.clear();
                EXPECT_EQ(fillChannelTree(&onePass, text), ownOk);
                EXPECT_EQ(itemsOf(&onePass), itemsOf(&own));
                // The first three load, the others leave the tree empty.
                EXPECT_EQ(ownOk, &text - cases < 3);
                EXPECT_EQ(onePass.topLevelItemCount(), ownOk ? 1 : 0);
            }
        }
    }
    EXPECT_FALSE(fillChannelTree(nullptr, QStringLiteral("<item/>")));
}

} // namespace
