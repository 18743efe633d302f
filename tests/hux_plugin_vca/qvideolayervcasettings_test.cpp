// The overlay settings and their page over a global group kept in memory: what an empty store
// shows, which Apply emits configurationChanged(), a refused write lock, and a colour the
// installation stored outside the page's 16.

#include "qvideolayervcasettings.h"
#include "vcakit.h"

#include <QtTest/QSignalSpy>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <atomic>
#include <thread>

using namespace VcaKit;

namespace {

// A host as the configuration windows are: a widget with the signal apply().
class Host : public QWidget
{
    Q_OBJECT

signals:
    void apply();

public:
    void press() { emit apply(); }
};

class VcaSettingsTest : public Fixture
{
protected:
    MemoryGroup::Store& store() { return settings.stores[QStringLiteral("VideoLayerVcaConfig")]; }
    std::unique_ptr<QVideoLayerVcaConfigView> page(QVideoLayerVcaSettings& s, Host& host)
    {
        return std::make_unique<QVideoLayerVcaConfigView>(
            &s, &hux, QStringLiteral("VideoLayerVcaConfigView"), nullptr, nullptr, QContextData(), &host);
    }
};

} // namespace

TEST_F(VcaSettingsTest, AnEmptyStoreShowsTheDefaults)
{
    QVideoLayerVcaSettings s(&hux);
    Host host;
    auto view = page(s, host);
    EXPECT_TRUE(host.property("applyButton").toBool());
    EXPECT_EQ(settings.asked, QStringList { "VideoLayerVcaConfig" });
    EXPECT_TRUE(view->enabledBox()->isChecked());
    EXPECT_EQ(view->colorBox()->count(), 16);
    EXPECT_EQ(view->colorBox()->currentData().value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(view->counterColorBox()->currentData().value<QColor>(), QColor(Qt::yellow));
    ASSERT_EQ(view->optionBoxes().size(), 7);
    for (QCheckBox* box : view->optionBoxes())
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_EQ(view->speedSuffixEdit()->text(), QStringLiteral("km/h"));
    EXPECT_EQ(view->colorBox()->iconSize(), QSize(60, 20));
}

TEST_F(VcaSettingsTest, ApplyStoresAndSignalsOnlyChangedSwitchesAndColours)
{
    QVideoLayerVcaSettings s(&hux);
    Host host;
    auto view = page(s, host);
    QSignalSpy changed(&s, &QVideoLayerVcaSettings::configurationChanged);

    // Options and suffix only: stored, no signal.
    view->optionBoxes()[3]->setChecked(false);
    view->speedSuffixEdit()->setText(QStringLiteral("mph"));
    host.press();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(store().values.value("options").toInt(), 127 & ~8);
    EXPECT_EQ(store().values.value("speedSuffix").toString(), QStringLiteral("mph"));
    EXPECT_EQ(store().commits, 1);

    // The same colour again: nothing for it; a new colour and the switch: one signal each.
    host.press();
    EXPECT_EQ(changed.count(), 0);
    view->colorBox()->setCurrentIndex(4);
    view->enabledBox()->setChecked(false);
    host.press();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(store().values.value("fontColor").value<QColor>(), QColor(Qt::green));
    EXPECT_FALSE(store().values.value("enabled").toBool());

    // What a later reader (another layer, a restart) gets.
    QVideoLayerVcaSettings again(&hux);
    again.load();
    EXPECT_EQ(again.fontColor(), QColor(Qt::green));
    EXPECT_FALSE(again.enabled());
    EXPECT_EQ(again.options(), 127 & ~8);
    EXPECT_EQ(again.speedSuffix(), QStringLiteral("mph"));
}

TEST_F(VcaSettingsTest, ARefusedWriteLockChangesTheHeldValuesAndStoresNothing)
{
    QVideoLayerVcaSettings s(&hux);
    Host host;
    auto view = page(s, host);
    QSignalSpy changed(&s, &QVideoLayerVcaSettings::configurationChanged);
    store().refuseLock = true;
    view->counterColorBox()->setCurrentIndex(6);
    view->optionBoxes()[0]->setChecked(false);
    host.press();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(s.counterColor(), QColor(Qt::blue));
    EXPECT_EQ(s.options(), 126);
    EXPECT_TRUE(store().values.isEmpty());
    EXPECT_EQ(store().commits, 0);
    EXPECT_FALSE(s.save());
}

TEST_F(VcaSettingsTest, AStoredColourOutsideTheSixteenIsKeptUnlessTheUserPicksOne)
{
    store().values.insert(QStringLiteral("fontColor"), QColor(12, 34, 56));
    QVideoLayerVcaSettings s(&hux);
    Host host;
    auto view = page(s, host);
    EXPECT_EQ(view->colorBox()->currentIndex(), -1) << "no entry is current";
    QSignalSpy changed(&s, &QVideoLayerVcaSettings::configurationChanged);
    host.press();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(store().values.value("fontColor").value<QColor>(), QColor(12, 34, 56))
        << "the installation's colour is not replaced by an invalid one";
    view->colorBox()->setCurrentIndex(1);
    host.press();
    EXPECT_EQ(store().values.value("fontColor").value<QColor>(), QColor(Qt::black));
}

TEST_F(VcaSettingsTest, ReadersOnOtherThreadsGetCopies)
{
    QVideoLayerVcaSettings s(&hux);
    s.load();
    std::atomic<bool> stop { false };
    std::thread reader([&] {
        while (!stop) {
            const QColor c = s.fontColor();
            EXPECT_TRUE(c == QColor(Qt::red) || c == QColor(Qt::green));
            (void)s.speedSuffix();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        s.setFontColor(i % 2 ? Qt::green : Qt::red);
        s.setSpeedSuffix(QString::number(i));
    }
    stop = true;
    reader.join();
}

#include "qvideolayervcasettings_test.moc"
