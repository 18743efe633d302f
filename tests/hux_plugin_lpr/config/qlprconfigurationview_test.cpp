// The server's recognition page against a fake configuration object: what one read shows, the
// channel limit, checking a camera into its dialog, the countries and engine, and what Apply sends
// (or does not) with its two error texts; hostile answers stay clipped or refused.

#include "config/qlprconfigurationcountrydialog.h"
#include "config/qlprconfigurationdialog.h"
#include "config/qlprconfigurationview.h"
#include "lprconfigkit.h"
#include "messageboxcloser.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>

using namespace lprconfigkit;

namespace {

// A configuration host reduced to its Apply signal.
class Host : public QWidget
{
    Q_OBJECT

signals:
    void apply();

public:
    void pressApply() { emit apply(); }
};

QLprChannelConfig stored(int number, int direction)
{
    QLprChannelConfig c = QLprConfigurationView::defaultConfig(number);
    c.direction = direction;
    c.minLetterCount = 6;
    return c;
}

QGetLprConfigRes serverConfig()
{
    QGetLprConfigRes r;
    r.path = QStringLiteral("D:/snapshots");
    r.maxChannelCount = 2;
    r.availableCountries = QStringList { "PL", "DE", "LT", "CZ" };
    r.availableChannels = { named(0, QStringLiteral("Entry")), named(2, QStringLiteral("Lane")),
        named(5, QString()) };
    r.availableGates = { named(1, QStringLiteral("Barrier")) };
    r.availableInputs = { named(0, QStringLiteral("Loop")) };
    r.countries = QStringList { "DE", "LT" };
    r.channels = { stored(2, 1) };
    r.availableLprEngines = QStringList { "Engine A", "Engine B", "Engine C" };
    r.lprEngine = 1;
    return r;
}

struct ViewFixture : ::testing::Test
{
    ConfigBench bench;
    Host host;
    QList<QLprConfigurationDialog*> opened; // the channel dialogs, while they run

    ViewFixture() { bench.lprConfig = serverConfig(); }
    std::unique_ptr<QLprConfigurationView> open(const QString& object = ConfigObject)
    {
        return std::make_unique<QLprConfigurationView>(
            &bench.hux, QStringLiteral("LprConfigView.") + object, nullptr, nullptr, QContextData(), &host);
    }
    static QList<Qt::ItemFlags> flags(const QListWidget* list)
    {
        QList<Qt::ItemFlags> out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->flags();
        return out;
    }
    QSetLprConfigReq applied(QLprConfigurationView&)
    {
        host.pressApply();
        const QList<QSetLprConfigReq> sent = bench.take(bench.sets);
        EXPECT_EQ(sent.size(), 1);
        return sent.value(0);
    }
};

const Qt::ItemFlags Open = Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
const Qt::ItemFlags Shut = Qt::ItemIsUserCheckable;

} // namespace

TEST_F(ViewFixture, OneReadFillsThePage)
{
    auto view = open();
    EXPECT_EQ(bench.getCount, 1);
    EXPECT_TRUE(host.property("applyButton").toBool());
    EXPECT_EQ(view->deviceId(), lprkit::Device);
    EXPECT_EQ(view->pathEdit()->text(), QStringLiteral("D:/snapshots"));
    EXPECT_EQ(view->channelLabel()->text(), QStringLiteral("Select up to 2 LPR channels:"));
    QListWidget* list = view->channelList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("C1 Entry"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("C3 Lane"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("C6 "));
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toInt(), 2);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(flags(list), (QList<Qt::ItemFlags> { Open, Open, Open })) << "one of two checked";
    EXPECT_EQ(view->countryBox()->currentText(), QStringLiteral("DE"));
    EXPECT_EQ(view->countriesDialog()->selectedCountries(), (QStringList { "DE", "LT" }));
    EXPECT_EQ(view->engineBox()->count(), 3);
    EXPECT_EQ(view->engineBox()->currentIndex(), 1);
    EXPECT_TRUE(bench.boxes.isEmpty()) << "filling shows no restart notice";
    EXPECT_EQ(view->channelConfiguration(2).minLetterCount, 6);
}

TEST_F(ViewFixture, ChannelLimitDisablesTheUncheckedCameras)
{
    struct Case
    {
        const char* what;
        int limit;
        QList<int> configured;
        QList<Qt::ItemFlags> flags;
        QString label;
    };
    const Case cases[] = {
        { "more configured than the limit", 1, { 0, 2 }, { Open, Open, Shut }, "Select up to 1 LPR channels:" },
        { "limit reached", 2, { 0, 5 }, { Open, Shut, Open }, "Select up to 2 LPR channels:" },
        { "limit 0", 0, {}, { Shut, Shut, Shut }, "Select up to 0 LPR channels:" },
        { "negative limit", -5, {}, { Shut, Shut, Shut }, "Select up to 0 LPR channels:" },
    };
    for (const Case& k : cases) {
        bench.lprConfig.maxChannelCount = k.limit;
        bench.lprConfig.channels.clear();
        for (int n : k.configured)
            bench.lprConfig.channels << stored(n, 0);
        auto view = open();
        EXPECT_EQ(flags(view->channelList()), k.flags) << k.what;
        EXPECT_EQ(view->channelLabel()->text(), k.label) << k.what;
    }
    // Unchecking one of too many still leaves the rest shut until the count is below the limit.
    bench.lprConfig.maxChannelCount = 1;
    bench.lprConfig.channels = { stored(0, 0), stored(2, 0), stored(5, 0) };
    auto view = open();
    view->channelList()->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(flags(view->channelList())[0], Shut);
    view->channelList()->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(flags(view->channelList()), (QList<Qt::ItemFlags> { Shut, Shut, Open }));
    view->channelList()->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(flags(view->channelList()), (QList<Qt::ItemFlags> { Open, Open, Open }));
}

TEST_F(ViewFixture, CheckingOpensTheDialogAndCancelKeepsTheDefault)
{
    auto view = open();
    QStringList titles;
    QList<QLprChannelConfig> given;
    bench.runner = [&](QDialog* d) {
        auto* dialog = qobject_cast<QLprConfigurationDialog*>(d);
        EXPECT_NE(dialog, nullptr);
        titles << d->windowTitle();
        given << dialog->configuration();
        return int(QDialog::Rejected);
    };
    view->channelList()->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(titles, QStringList { "Entry" });
    EXPECT_EQ(view->channelList()->item(0)->checkState(), Qt::Checked) << "cancel keeps it checked";
    ASSERT_TRUE(view->hasChannelConfiguration(0));
    EXPECT_EQ(json(view->channelConfiguration(0)), json(QLprConfigurationView::defaultConfig(0)));
    EXPECT_EQ(flags(view->channelList())[2], Shut) << "the limit of 2 is reached";
    // Unchecking opens nothing; a camera without a name keeps the dialog's own title.
    view->channelList()->item(0)->setCheckState(Qt::Unchecked);
    view->channelList()->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(titles, (QStringList { "Entry", "Channel configuration" }));

    // OK stores what the dialog returns; a double click on a checked camera opens it again.
    bench.runner = [&](QDialog* d) {
        d->findChild<QComboBox*>(QStringLiteral("directionComboBox"))->setCurrentIndex(2);
        titles << d->windowTitle();
        return int(QDialog::Accepted);
    };
    emit view->channelList()->itemDoubleClicked(view->channelList()->item(1));
    EXPECT_EQ(view->channelConfiguration(2).direction, 2);
    EXPECT_EQ(view->channelConfiguration(2).minLetterCount, 6) << "the rest of the stored record";
    // An unchecked camera's double click opens nothing.
    emit view->channelList()->itemDoubleClicked(view->channelList()->item(0));
    EXPECT_EQ(titles.size(), 3);
}

TEST_F(ViewFixture, ApplySendsTheCheckedCamerasAndTheMainCountryFirst)
{
    auto view = open();
    bench.runner = [](QDialog*) { return int(QDialog::Rejected); };
    view->channelList()->item(1)->setCheckState(Qt::Unchecked);
    view->channelList()->item(2)->setCheckState(Qt::Checked);
    view->channelList()->item(0)->setCheckState(Qt::Checked);
    view->pathEdit()->setText(QStringLiteral("E:/plates"));
    // DE stays checked as an additional country too; the main country becomes LT.
    view->countryBox()->setCurrentText(QStringLiteral("LT"));
    view->countriesDialog()->list()->item(0)->setCheckState(Qt::Checked); // PL
    const QSetLprConfigReq sent = applied(*view);
    EXPECT_EQ(sent.path, QStringLiteral("E:/plates"));
    ASSERT_EQ(sent.channels.size(), 2);
    EXPECT_EQ(sent.channels[0].number, 0) << "list order";
    EXPECT_EQ(sent.channels[1].number, 5);
    EXPECT_EQ(json(sent.channels[1]), json(QLprConfigurationView::defaultConfig(5)));
    EXPECT_EQ(sent.countries, (QStringList { "LT", "PL", "DE" })) << "main first, once";
    EXPECT_EQ(sent.lprEngine, 1);
    // The unchecked camera's record is kept and comes back when it is checked again.
    view->channelList()->item(0)->setCheckState(Qt::Unchecked);
    view->channelList()->item(1)->setCheckState(Qt::Checked);
    const QSetLprConfigReq again = applied(*view);
    ASSERT_EQ(again.channels.size(), 2);
    EXPECT_EQ(again.channels[0].number, 2);
    EXPECT_EQ(again.channels[0].minLetterCount, 6);
}

TEST_F(ViewFixture, UntouchedApplySendsWhatWasShown)
{
    auto view = open();
    const QSetLprConfigReq sent = applied(*view);
    EXPECT_EQ(sent.path, bench.lprConfig.path);
    EXPECT_EQ(sent.countries, (QStringList { "DE", "LT" }));
    ASSERT_EQ(sent.channels.size(), 1);
    EXPECT_EQ(json(sent.channels[0]), json(stored(2, 1)));
    EXPECT_EQ(sent.lprEngine, 1);
}

TEST_F(ViewFixture, ErrorTextFollowsTheCountryCount)
{
    bench.setStatus = IfCmdBase::Failed;
    for (const QStringList& additional : { QStringList(), QStringList { "PL" } }) {
        bench.lprConfig.countries = QStringList { "DE" } + additional;
        auto view = open();
        BoxCloser closer;
        const QSetLprConfigReq sent = applied(*view);
        ASSERT_EQ(closer.boxes.size(), 1);
        const QString expected = additional.isEmpty()
            ? QStringLiteral("LprSetConfig: Unable to set LPR configuration!\r\n")
            : QStringLiteral("LprSetConfig: Unable to set LPR configuration! Make sure that this combination of "
                             "countries is supported by LPR.\r\n");
        EXPECT_TRUE(closer.boxes[0].startsWith(expected)) << closer.boxes[0].toStdString();
        EXPECT_EQ(view->pathEdit()->text(), bench.lprConfig.path) << "the form keeps its contents";
    }
}

TEST_F(ViewFixture, UnknownFirstCountrySelectsTheFirstOffered)
{
    bench.lprConfig.countries = QStringList { "de", "LT" };
    auto view = open();
    EXPECT_EQ(view->countryBox()->currentIndex(), 0);
    EXPECT_EQ(applied(*view).countries, (QStringList { "PL", "LT" }));
}

TEST_F(ViewFixture, RestartNoticeOnlyForTheUsersEngineChanges)
{
    auto view = open();
    EXPECT_TRUE(bench.boxes.isEmpty());
    view->engineBox()->setCurrentIndex(2);
    view->engineBox()->setCurrentIndex(2); // no change, no notice
    view->engineBox()->setCurrentIndex(0);
    const QString notice = QStringLiteral("Information: Engine change will take effect after application restart.");
    EXPECT_EQ(bench.boxes, (QStringList { notice, notice }));
    EXPECT_EQ(applied(*view).lprEngine, 0);
}

TEST_F(ViewFixture, AdditionalCountriesButtonRunsTheKeptDialog)
{
    auto view = open();
    QList<QDialog*> run;
    bench.runner = [&](QDialog* d) {
        run << d;
        return int(QDialog::Rejected);
    };
    view->additionalCountriesButton()->click();
    ASSERT_EQ(run.size(), 1);
    EXPECT_EQ(run[0], view->countriesDialog());
    EXPECT_EQ(run[0]->parent(), view.get());
}

TEST_F(ViewFixture, NothingSentWithoutAConnectedObject)
{
    auto view = open();
    bench.config->unbind();
    bench.settle();
    host.pressApply();
    EXPECT_TRUE(bench.take(bench.sets).isEmpty());
    // No object at all: nothing read, the built-in engines kept, Apply does nothing.
    auto none = open(QStringLiteral("nothing..srv.1"));
    EXPECT_EQ(none->channelList()->count(), 0);
    EXPECT_EQ(none->engineBox()->count(), 2);
    EXPECT_EQ(none->channelLabel()->text(), QStringLiteral("Select channels : *"));
    host.pressApply();
}

TEST_F(ViewFixture, FailedReadKeepsTheEmptyForm)
{
    bench.getStatus = IfCmdBase::Failed;
    BoxCloser closer;
    auto view = open();
    ASSERT_EQ(closer.boxes.size(), 1);
    EXPECT_TRUE(closer.boxes[0].startsWith(QStringLiteral("LprGetConfig: Can't get LPR configuration!\r\n")));
    EXPECT_EQ(view->channelList()->count(), 0);
    EXPECT_EQ(view->engineBox()->count(), 2);
    EXPECT_TRUE(view->pathEdit()->text().isEmpty());
}

TEST_F(ViewFixture, HostileAnswersStayClipped)
{
    // 100000 cameras, channels not offered, doubled countries, an engine index outside the list.
    QGetLprConfigRes& r = bench.lprConfig;
    r.availableChannels.clear();
    for (int n = 0; n < 100000; ++n)
        r.availableChannels << named(n, QStringLiteral("cam"));
    r.channels = { stored(3, 0), stored(200000, 2), stored(-7, 1) };
    r.maxChannelCount = 4;
    r.countries = QStringList { "DE", "DE", "LT", "LT" };
    r.lprEngine = 9;
    auto view = open();
    ASSERT_EQ(view->channelList()->count(), 100000);
    EXPECT_EQ(view->channelList()->item(3)->checkState(), Qt::Checked);
    EXPECT_EQ(view->engineBox()->currentIndex(), -1) << "no engine the list lacks is shown";
    const QSetLprConfigReq sent = applied(*view);
    ASSERT_EQ(sent.channels.size(), 1) << "only cameras the page showed";
    EXPECT_EQ(sent.channels[0].number, 3);
    EXPECT_EQ(sent.countries, (QStringList { "DE", "LT" })) << "each offered country once";
    EXPECT_EQ(sent.lprEngine, 9) << "the index the server gave goes back unchanged";

    // Nothing offered: no main country is made up.
    view.reset();
    r = serverConfig();
    r.availableCountries.clear();
    r.availableLprEngines.clear();
    auto bare = open();
    EXPECT_EQ(bare->countryBox()->count(), 0);
    const QSetLprConfigReq none = applied(*bare);
    EXPECT_TRUE(none.countries.isEmpty());
    EXPECT_EQ(none.lprEngine, 1);
}

TEST_F(ViewFixture, StoredValuesComeBackInANewPage)
{
    auto view = open();
    bench.runner = [](QDialog* d) {
        d->findChild<QComboBox*>(QStringLiteral("directionComboBox"))->setCurrentIndex(2);
        d->findChild<QCheckBox*>(QStringLiteral("gateCheckBox"))->setChecked(true);
        return int(QDialog::Accepted);
    };
    view->channelList()->item(0)->setCheckState(Qt::Checked);
    view->countriesDialog()->list()->item(3)->setCheckState(Qt::Checked); // CZ
    applied(*view);
    view.reset();
    auto again = open();
    ASSERT_EQ(again->channelList()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(again->channelConfiguration(0).direction, 2);
    EXPECT_TRUE(again->channelConfiguration(0).openGate);
    EXPECT_EQ(again->countriesDialog()->selectedCountries(), (QStringList { "DE", "LT", "CZ" }));
}

#include "qlprconfigurationview_test.moc"
