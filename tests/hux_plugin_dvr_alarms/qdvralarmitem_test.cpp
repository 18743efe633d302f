// The alarm tile: its texts with and without a manager, the "NEW" badge, the severity tint and
// icon, the countdown on an injected clock, and its picture and size against the tile's form made
// of real labels.

#include "qdvralarmitem.h"

#include "alarmstestkit.h"
#include "qdvralarmmanager.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <cstdlib>

using namespace AlarmsTestKit;

namespace {

class ItemTest : public Fixture
{
protected:
    void TearDown() override
    {
        QDvrAlarmItem::setClock(nullptr);
        Fixture::TearDown();
    }
    QDvrEvent event(int severity, qint64 value = 0, qint64 expiry = 0)
    {
        QDvrEvent e;
        e.id = 1;
        e.type = 100;
        e.time1 = 1700000000000;
        e.dvrId = QStringLiteral("unknown");
        e.sourceType = QStringLiteral("video");
        e.source = 1;
        e.severity = severity;
        e.message = QStringLiteral("Smoke in hall");
        e.value = value;
        e.flags = expiry;
        e.data = QStringLiteral("a1");
        return e;
    }
};

QColor pixel(QWidget& w, const QPoint& at)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    w.render(&image);
    return image.pixelColor(at);
}

// The tile's form as nine widgets: the grid of labels the tile's painting must look like.
class LabelsTile : public QWidget
{
    Q_OBJECT

public:
    LabelsTile(const QDvrAlarmItem& tile, QWidget* parent)
        : QWidget(parent)
        , m_severity(tile.alarm().severity)
    {
        const QDvrAlarmItem::Texts& t = tile.texts();
        const QString badge = QStringLiteral("QLabel { background-color: red; color: white; }");
        auto* grid = new QGridLayout(this);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(7);
        int left = 0, top = 0, right = 0, bottom = 0;
        grid->getContentsMargins(&left, &top, &right, &bottom);
        grid->setContentsMargins(15, top, right, bottom);
        grid->setRowStretch(4, 1);
        grid->setColumnStretch(1, 1);
        auto label = [this](const QString& text, int points, bool bold) {
            auto* l = new QLabel(text, this);
            QFont f = l->font();
            if (points > 0)
                f.setPointSize(points);
            f.setBold(bold);
            l->setFont(f);
            return l;
        };
        grid->addWidget(label(t.title, 12, true), 0, 0, 1, 2);
        QLabel* fresh = label(QStringLiteral("NEW"), 0, true);
        fresh->setAutoFillBackground(true);
        fresh->setAlignment(Qt::AlignCenter);
        fresh->setMargin(3);
        fresh->setStyleSheet(badge);
        fresh->setVisible(t.newShown);
        grid->addWidget(fresh, 0, 3, 1, 1);
        grid->addWidget(label(t.source, 10, true), 1, 0, 1, 4);
        QLabel* icon = label(QString(), 0, false);
        icon->setFixedSize(32, 32);
        icon->setPixmap(t.icon);
        icon->setScaledContents(true);
        grid->addWidget(icon, 2, 0, 3, 1);
        QLabel* description = label(t.description, 0, false);
        description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        description->setWordWrap(true);
        description->setMargin(0);
        description->setIndent(0);
        grid->addWidget(description, 2, 1, 3, 3);
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        grid->addWidget(line, 5, 0, 1, 4);
        QLabel* time = label(t.time, 0, false);
        time->setIndent(0);
        grid->addWidget(time, 6, 0, 1, 2);
        QLabel* expire = label(t.expire, 8, false);
        expire->setMargin(3);
        expire->setStyleSheet(badge);
        expire->setVisible(t.expireShown);
        grid->addWidget(expire, 6, 2, 1, 2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QColor colour = QDvrAlarmItem::severityColor(m_severity);
        QPainter painter(this);
        painter.fillRect(rect().adjusted(1, 1, -1, -1), colour);
        colour.setAlpha(255);
        painter.fillRect(QRect(0, 0, 5, height()), colour);
    }

private:
    int m_severity = 0;
};

QImage picture(QWidget& w)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(QColor(40, 60, 80));
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The largest difference of a colour channel between two pictures of one size. The tile's texts
// reach the screen through a picture of their own, so that the edges of a glyph may round by a step.
int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
        }
    }
    return largest;
}

} // namespace

TEST_F(ItemTest, SeverityTintAndIcon)
{
    struct Row
    {
        int severity;
        QColor colour;
        const char* icon;
    };
    const Row rows[] = {
        { 0, QColor(0, 0, 0, 10), "info" },
        { 1, QColor(128, 128, 128, 10), "alarm" },
        { 2, QColor(255, 255, 0, 10), "warning" },
        { 3, QColor(255, 128, 128, 10), "error" },
        { 7, QColor(255, 128, 128, 10), "question" },
        { -1, QColor(0, 0, 0, 10), "question" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.severity);
        EXPECT_EQ(QDvrAlarmItem::severityColor(row.severity), row.colour);
        QDvrAlarmItem tile(&hux, nullptr);
        hux.iconManager.asked.clear();
        tile.setAlarm(event(row.severity));
        EXPECT_EQ(hux.iconManager.asked, QStringList { row.icon });
        tile.resize(352, 159);
        // The left bar is the colour at full alpha over white.
        QColor bar = row.colour;
        bar.setAlpha(255);
        EXPECT_EQ(pixel(tile, QPoint(2, 150)).rgb(), bar.rgb());
    }
}

TEST_F(ItemTest, TextsBadgeAndSource)
{
    QDvrAlarmItem bare(&hux, nullptr);
    bare.setAlarm(event(3));
    EXPECT_EQ(bare.texts().title, QStringLiteral("Smoke in hall")) << "without a manager: the message";
    EXPECT_TRUE(bare.texts().description.isEmpty());
    EXPECT_EQ(bare.texts().source, QStringLiteral(", ")) << "an unknown device and no source name";
    EXPECT_TRUE(bare.texts().newShown);
    EXPECT_FALSE(bare.texts().expireShown);
    EXPECT_EQ(bare.objectName(), QStringLiteral("QDvrAlarmItem"));

    QDvrEvent named = event(3, 1);
    named.sourceName = QStringLiteral("Hall camera");
    QDvrAlarmItem taken(&hux, nullptr);
    taken.setAlarm(named);
    EXPECT_FALSE(taken.texts().newShown) << "a taken alarm has no badge";
    EXPECT_EQ(taken.texts().source, QStringLiteral(", Hall camera"));

    // With a manager: the configuration's name and message; an unknown one gives empty texts.
    engine->setConfigurations({ alarm("a1", "Fire", 3) });
    QDvrAlarmManager manager(&hux, objectName());
    ASSERT_TRUE(engine->bind());
    ASSERT_TRUE(waitFor([&] { return manager.state() == 0; }));
    QDvrAlarmItem known(&hux, &manager);
    known.setAlarm(event(3));
    EXPECT_EQ(known.texts().title, QStringLiteral("Fire"));
    EXPECT_EQ(known.texts().description, QStringLiteral("Fire message"));
    QDvrEvent unknown = event(3);
    unknown.data = QStringLiteral("zz");
    QDvrAlarmItem none(&hux, &manager);
    none.setAlarm(unknown);
    EXPECT_TRUE(none.texts().title.isEmpty());
    EXPECT_TRUE(none.texts().description.isEmpty());
}

TEST_F(ItemTest, CountdownInTheLastFifteenMinutes)
{
    qint64 now = 1700000000000;
    QDvrAlarmItem::setClock([&now] { return now; });
    struct Row
    {
        const char* what;
        qint64 expiry;
        bool shown;
        const char* text;
    };
    const Row rows[] = {
        { "no expiry", 0, false, "" },
        { "15:00 away", now + 900000, false, "" },
        { "14:59 away", now + 899000, true, "Expires in 14 min." },
        { "30 s away", now + 30000, true, "Expires in 0 min." },
        { "past by 2 min", now - 120000, true, "Expires in -2 min." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QDvrAlarmItem tile(&hux, nullptr);
        tile.setAlarm(event(3, 0, row.expiry));
        tile.updateExpiry();
        EXPECT_EQ(tile.texts().expireShown, row.shown);
        if (row.shown) {
            EXPECT_EQ(tile.texts().expire, QString::fromLatin1(row.text));
        }
    }
    // Once shown it stays, and the tile's own timer keeps it current.
    QDvrAlarmItem tile(&hux, nullptr);
    tile.setAlarm(event(3, 0, now + 899000));
    ASSERT_TRUE(waitFor([&] { return tile.texts().expireShown; }));
    now += 120000;
    ASSERT_TRUE(waitFor([&] { return tile.texts().expire == QStringLiteral("Expires in 12 min."); }));
}

// The tiles share one countdown timer: a tile deleted while others count down is left out (the
// sanitizer run would report a tick on a freed tile), and a tile given an alarm without expiry
// stops counting.
TEST_F(ItemTest, TheSharedCountdownLeavesOutDeletedTilesAndAlarmsWithoutExpiry)
{
    qint64 now = 1700000000000;
    QDvrAlarmItem::setClock([&now] { return now; });
    auto first = std::make_unique<QDvrAlarmItem>(&hux, nullptr);
    auto second = std::make_unique<QDvrAlarmItem>(&hux, nullptr);
    QDvrAlarmItem third(&hux, nullptr);
    first->setAlarm(event(3, 0, now + 600000));
    second->setAlarm(event(3, 0, now + 600000));
    third.setAlarm(event(3, 0, now + 600000));
    ASSERT_TRUE(waitFor([&] { return third.texts().expire == QStringLiteral("Expires in 10 min."); }));
    EXPECT_EQ(first->texts().expire, QStringLiteral("Expires in 10 min."));

    // The first goes; the second now shows an alarm that does not expire.
    first.reset();
    second->setAlarm(event(3, 0, 0));
    now += 120000;
    ASSERT_TRUE(waitFor([&] { return third.texts().expire == QStringLiteral("Expires in 8 min."); }));
    EXPECT_FALSE(second->texts().expireShown);

    // An alarm again, due in the minute the tile showed last: the countdown is shown anew.
    third.setAlarm(event(3, 0, now + 510000));
    EXPECT_FALSE(third.texts().expireShown);
    ASSERT_TRUE(waitFor([&] { return third.texts().expireShown; }));
    EXPECT_EQ(third.texts().expire, QStringLiteral("Expires in 8 min."));
}

// The tile draws what its form's labels would: the same picture (to a step of rounding) and the
// same size hint, badges shown and hidden, a countdown, texts that wrap, and a tile drawn after others (the
// form is shared). Under a style sheet that gives every widget a background as hux's does, the tile
// stays clear like its labels.
TEST_F(ItemTest, PaintsAndSizesAsItsFormOfLabels)
{
    qint64 now = 1700000000000;
    QDvrAlarmItem::setClock([&now] { return now; });
    struct Row
    {
        const char* what;
        int severity;
        qint64 value;
        qint64 expiry;
        const char* message;
        const char* sourceName;
        QSize size;
    };
    const Row rows[] = {
        { "new, no expiry", 3, 0, 0, "Smoke in hall", "Hall camera", QSize(352, 159) },
        { "taken, due in 10 min", 1, 1, now + 600000, "Door", "", QSize(352, 159) },
        { "new and due, wide", 2, 0, now + 60000, "Door forced", "Gate", QSize(700, 140) },
        { "a title that does not fit", 0, 1, 0,
            "A very long alarm title that runs well past the width of the tile it is shown in",
            "Camera 12 of the north wing, entrance hall", QSize(300, 200) },
        { "new again after the others", 3, 0, 0, "Smoke in hall", "Hall camera", QSize(352, 159) },
    };
    const QString sheets[] = { QString(),
        QStringLiteral("QWidget { background-color: #2b2b2b; color: #e0e0e0; } "
                       "QLabel { background-color: transparent; }") };
    for (const QString& sheet : sheets) {
        qApp->setStyleSheet(sheet);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            SCOPED_TRACE(sheet.isEmpty() ? "no style sheet" : "style sheet");
            QDvrEvent e = event(row.severity, row.value, row.expiry);
            e.message = QString::fromLatin1(row.message);
            e.sourceName = QString::fromLatin1(row.sourceName);
            // Children, as in the list: a window's layout would keep it at its minimum size.
            QWidget host;
            QDvrAlarmItem tile(&hux, nullptr, &host);
            tile.setAlarm(e);
            tile.updateExpiry();
            LabelsTile labels(tile, &host);
            EXPECT_EQ(tile.sizeHint(), labels.sizeHint());
            tile.resize(row.size);
            labels.resize(row.size);
            EXPECT_LE(largestDifference(picture(tile), picture(labels)), 2);
        }
    }
    qApp->setStyleSheet(QString());
}

// The sizes the form keeps per text follow the tile's font.
TEST_F(ItemTest, SizeHintFollowsTheTextsAndTheFont)
{
    QDvrAlarmItem tile(&hux, nullptr);
    tile.setAlarm(event(3));
    const QSize first = tile.sizeHint();
    QDvrEvent longer = event(3);
    longer.message = QStringLiteral("Smoke in the hall of the north wing, second floor");
    QDvrAlarmItem wide(&hux, nullptr);
    wide.setAlarm(longer);
    EXPECT_GT(wide.sizeHint().width(), first.width());
    EXPECT_EQ(tile.sizeHint(), first);
    QFont big = tile.font();
    big.setPointSize(big.pointSize() * 2);
    QDvrAlarmItem large(&hux, nullptr);
    large.setFont(big);
    large.setAlarm(event(3));
    EXPECT_GT(large.sizeHint().height(), first.height());
    EXPECT_GT(large.sizeHint().width(), first.width());
    // And back: a tile of the usual font is as it was.
    QDvrAlarmItem again(&hux, nullptr);
    again.setAlarm(event(3));
    EXPECT_EQ(again.sizeHint(), first);
}

#include "qdvralarmitem_test.moc"
