// The event search and the counters page against the fake recorder's analytics objects
// ("object.vca" and "object.vca.counters" of families/kolsvca.py) through the real Kols connection:
// what the server receives, what it answers, and what the server keeps.

#include "dialogs/qcmddialog.h"
#include "fakehux.h"
#include "interfaces/settingsinterface.h"
#include "kolsenginekit.h"
#include "messageboxcloser.h"
#include "qvcacountersview.h"
#include "qvcadataview.h"
#include "services/qviewmanager.h"
#include "vca/qvcamessages.h"

#include <QtCore/QJsonArray>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString hex(const QGuid& iid) { return QString::fromLatin1(iid.toBytes().toHex()); }

// The counters page's camera picture: a widget that keeps the properties it is given.
class CameraViews : public ViewFactoryInterface
{
public:
    bool hasFlags(unsigned mask) const override { return mask == 0; }
    QWidget* create(QWidget* parent, const QString&, LocalSettingsInterface* l, GlobalSettingsInterface* g,
        const QContextData&) override
    {
        delete l;
        delete g;
        return new QWidget(parent);
    }
};

const qint64 kDay = 1767052800000LL; // 2025-12-30 00:00 UTC

QJsonObject event(qint64 id, int source, qint64 start, qint64 end, const QString& rule = QStringLiteral("Door"))
{
    return { { "id", id }, { "source", source }, { "time1", double(start) }, { "time2", double(end) },
        { "type", "presence" }, { "ruleName", rule }, { "zoneName", "Hall" }, { "className", "person" } };
}

class VcaPeer : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startEngine(registerVcaMessages, 0, Spin::Network, NoFake::Skips));
        if (IsSkipped())
            return;
        // The fake sends no channel states: the connection is not to give up on it mid-test.
        timing.aliveWatchdogMs = 3600000;
        ASSERT_NO_FATAL_FAILURE(login(loginReply(0x7, 0, QStringLiteral("Yard"))));
        ASSERT_NO_FATAL_FAILURE(sendSchema(FakeKolsServer::integrationSchema()));
        ASSERT_TRUE(fake.waitFor([&] {
            QIfPtr<FakeObjectProxy> mirror
                = objects.fallback.proxy(QStringLiteral("object.vca.counters..kols.1"));
            return mirror && mirror->observer() && device->mask(QStringLiteral("video"), 3).count(true) == 3;
        }));
        views.init();
        views.addFactory(QStringLiteral("video"), QString(), QString(), QString(), new CameraViews);
        hux.coreApp = &app;
        hux.viewManager = &views;
        QCmdDialog::setDelays(50, 10);
        QVcaDataView::setPrompts({ {}, [](QWidget*, const QString&, const QString&) { return true; },
            [this](QWidget*, int, const QString& title, const QString& text) { shown << title + ": " + text; }, {} });
        QVcaCountersView::setPrompts({ [this](QWidget*, const QString&, const QString&, const QString&) {
                                          return answers.isEmpty() ? QString() : answers.takeFirst();
                                      },
            [](QWidget*, const QString&, const QString&) { return true; },
            [this](QWidget*, const QString&, const QString& text) { shown << text; },
            [this](QWidget*, const QString&, const QString& text) { shown << text; } });
        runNetworkOnThread();
    }
    void TearDown() override
    {
        QVcaDataView::setPrompts({});
        QVcaCountersView::setPrompts({});
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        KolsEngineKit::TearDown();
    }
    // The server's analytics from now on: the rule "Door" on every camera, "Fence" on camera 1.
    void store(const QJsonArray& events, const QJsonArray& counters = {})
    {
        const QJsonObject info { { "types", QJsonArray { QJsonObject { { "id", "presence" }, { "name", "Presence" } } } },
            { "rules", QJsonArray { QJsonObject { { "id", 1 }, { "name", "Door" }, { "sources", QJsonArray { 1, 1, 1 } } },
                           QJsonObject { { "id", 2 }, { "name", "Fence" }, { "sources", QJsonArray { 0, 1 } } } } },
            { "zones", QJsonArray { QJsonObject { { "id", 1 }, { "name", "Hall" }, { "sources", QJsonArray { 1 } } } } } };
        const QJsonObject cmd { { "cmd", "vca_store" }, { "info_iid", hex(IfVcaGetInfo::IID) },
            { "query_iid", hex(IfVcaQuery::IID) }, { "get_counters_iid", hex(IfVcaGetCounterConfig::IID) },
            { "set_counters_iid", hex(IfVcaSetCounterConfig::IID) }, { "rename_iid", hex(IfVcaRenameCounter::IID) },
            { "info", info }, { "events", events }, { "counters", counters } };
        const int before = fake.events(QStringLiteral("ok")).size();
        fake.command(cmd);
        ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("ok")).size() > before; }));
    }
    QJsonObject last(const QString& ev, int after)
    {
        fake.waitFor([&] { return fake.events(ev).size() > after; });
        const QVector<QJsonObject> all = fake.events(ev);
        return all.size() > after ? all.last() : QJsonObject();
    }
    QString logged() const
    {
        QString out;
        for (const FakeLog::Line& line : log.lines())
            out += line.text + "\n";
        return out;
    }
    static QStringList listed(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    QStringList shown;
    QStringList answers;
    BoxCloser boxes;
    QViewManager views;
    FakeHux hux;
};

} // namespace

TEST_F(VcaPeer, TheSearchReachesTheStoreAndListsWhatMatchedUpToTheLimit)
{
    store({ event(1, 0, kDay + 1000, kDay + 5000), event(2, 1, kDay + 7000, kDay + 9000, "Fence"),
        event(3, 2, kDay + 20000, 0), event(4, 0, kDay - 86400000LL, kDay - 86300000LL) });
    const int infos = fake.events("vca_info").size();
    QVcaDataView view(&hux, QStringLiteral("VcaDataView.object.vca..kols.1"), nullptr, nullptr, QContextData());
    view.resize(1200, 600);
    view.show();
    ASSERT_FALSE(last("vca_info", infos).isEmpty()) << "the catalogue was not asked";
    EXPECT_EQ(listed(view.rulesList()), (QStringList { "Door", "Fence" }));
    EXPECT_EQ(listed(view.typesList()), QStringList { "Presence" });
    view.beginEdit()->setDateTime(QDateTime::fromMSecsSinceEpoch(kDay));
    view.endEdit()->setDateTime(QDateTime::fromMSecsSinceEpoch(kDay + 3600000));
    view.sendQuery();
    const QJsonObject q = last("vca_query", 0);
    EXPECT_EQ(q.value("sources").toArray(), (QJsonArray { 0, 1, 2 }));
    EXPECT_EQ(q.value("limit").toInt(), 500);
    EXPECT_EQ(qint64(q.value("time1").toDouble()), kDay);
    ASSERT_EQ(view.tree()->topLevelItemCount(), 3) << "the event of the day before is out of range";
    view.tree()->sortItems(QVcaDataView::StartColumn, Qt::AscendingOrder);
    EXPECT_EQ(view.tree()->topLevelItem(1)->text(QVcaDataView::RuleColumn), "Fence");
    EXPECT_EQ(view.tree()->topLevelItem(2)->text(QVcaDataView::DurationColumn), "ongoing ...");
    EXPECT_EQ(view.tree()->topLevelItem(0)->text(QVcaDataView::CameraColumn), "C1: ");

    // Only "Fence" checked: the store gets the rule and answers its one event.
    view.rulesList()->findItems("Fence", Qt::MatchExactly).value(0)->setCheckState(Qt::Checked);
    view.sendQuery();
    EXPECT_EQ(last("vca_query", 1).value("rules").toArray(), QJsonArray { "Fence" });
    EXPECT_EQ(view.tree()->topLevelItemCount(), 1);

    // 501 matches: the server answers 500 and its overflow, the view says so.
    QJsonArray many;
    for (int i = 0; i < 501; ++i)
        many << event(10 + i, i % 3, kDay + i * 1000, kDay + i * 1000 + 500);
    store(many);
    view.rulesList()->findItems("Fence", Qt::MatchExactly).value(0)->setCheckState(Qt::Unchecked);
    shown.clear();
    view.sendQuery();
    EXPECT_EQ(view.tree()->topLevelItemCount(), 500);
    EXPECT_EQ(shown, QStringList { "VCA: Only 500 recently finished events can be displayed." });
}

TEST_F(VcaPeer, CountersAreReadStoredAndRenamedOnTheServer)
{
    // A list of one list: an initialiser of one array would copy it.
    QJsonArray doorOnCamera0;
    doorOnCamera0.append(QJsonArray { 0, "Door" });
    const QJsonObject in { { "name", "In" }, { "resetConfig", 5 }, { "camera", 0 },
        { "rect", QJsonArray { 1000, 1000, 3000, 2000 } }, { "incRules", doorOnCamera0 } };
    store({}, { in });
    QWidget host;
    QVcaCountersView page(&hux, QStringLiteral("VcaCountersView.object.vca.counters..kols.1"), nullptr, nullptr,
        QContextData(), &host);
    EXPECT_EQ(listed(page.countersList()), QStringList { "In" }) << logged().toStdString();
    ASSERT_NE(page.videoView(), nullptr);
    page.countersList()->setCurrentRow(0);
    EXPECT_EQ(page.videoView()->property("overlayRect").toRect(), QRect(QPoint(1000, 1000), QPoint(3000, 2000)));

    // A new counter with its OSD on, Apply: the server keeps both.
    answers << "Entry";
    page.addCounter();
    page.osdBox()->setChecked(true);
    page.applyChanges();
    const QJsonArray config = last("vca_counters_set", 0).value("config").toArray();
    ASSERT_EQ(config.size(), 2);
    QHash<QString, QJsonObject> byName;
    for (const QJsonValue& c : config)
        byName.insert(c.toObject().value("name").toString(), c.toObject());
    EXPECT_EQ(byName.value("In").value("rect").toArray(), (QJsonArray { 1000, 1000, 3000, 2000 }));
    EXPECT_EQ(byName.value("In").value("incRules").toArray(), doorOnCamera0);
    EXPECT_EQ(byName.value("In").value("resetConfig").toInt(), 5);
    EXPECT_EQ(byName.value("Entry").value("rect").toArray(), (QJsonArray { 5000, 5000, 5999, 5399 }));
    EXPECT_EQ(byName.value("Entry").value("camera").toInt(), 0);

    // A rename goes to the server at once; the page reads the renamed list back.
    page.countersList()->setCurrentItem(page.countersList()->findItems("Entry", Qt::MatchExactly).value(0));
    answers << "Exit";
    page.renameCounter();
    const QJsonObject renamed = last("vca_counter_renamed", 0);
    EXPECT_EQ(renamed.value("oldName").toString(), "Entry");
    EXPECT_EQ(renamed.value("newName").toString(), "Exit");
    EXPECT_EQ(listed(page.countersList()), (QStringList { "Exit", "In" }));
}
