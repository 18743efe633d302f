// The POS browser against the fake recorder's POS event store ("object.pos" and
// "object.pos.manager" of families/kolsposstore.py) through the real Kols connection: the search
// the server receives, the page arithmetic and counts a server should not send.

#include "dialogs/qcmddialog.h"
#include "fakehux.h"
#include "fakekolspos.h"
#include "interfaces/cmdlineinterface.h"
#include "kolsenginekit.h"
#include "messageboxcloser.h"
#include "qposbrowserview.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtGui/QImage>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressDialog>

#include <gtest/gtest.h>

#include <memory>

#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>

namespace {

class Options : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& defaultValue) const override
    {
        return values.value(name, defaultValue);
    }
    QHash<QString, QVariant> values;
};

class PosHux : public FakeHux
{
public:
    CmdLineInterface* cmdLine() override { return &options; }
    Options options;
};

class BrowserPeer : public KolsEngineKit
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startEngine(registerPosMessages, WithArchive, Spin::Network, NoFake::Skips));
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(login(loginReply(0x1, 0, QStringLiteral("Shop"))));
        ASSERT_NO_FATAL_FAILURE(sendSchema(FakeKolsServer::integrationSchema()));
        const QString mirrorName = device->configItemObject(QStringLiteral("object.pos.images"));
        ASSERT_EQ(mirrorName, QStringLiteral("object.pos.images..kols.1"));
        ASSERT_TRUE(waitForMirror(QStringLiteral("object.pos.images")));
        ASSERT_TRUE(serverImages.isValid() && local.isValid());
        hux.coreApp = &app;
        hux.options.values.insert(QStringLiteral("pos.imagesPath"), local.path());
        QCmdDialog::setDelays(50, 10);
        runNetworkOnThread();
    }
    void TearDown() override
    {
        QPosBrowserView::setHooks({});
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        KolsEngineKit::TearDown();
    }
    // The store answers from the events from now on; total replaces the count it sends.
    void store(const QJsonArray& events, const QJsonValue& total = QJsonValue())
    {
        const auto hex = [](const QGuid& iid) { return QString::fromLatin1(iid.toBytes().toHex()); };
        QJsonObject type { { "supported", true }, { "isName", true }, { "isTotalPrice", true } };
        QJsonObject cmd { { "cmd", "pos_store" }, { "query_iid", hex(IfPosEventQuery::IID) },
            { "cashiers_iid", hex(IfPosCashiersQuery::IID) }, { "config_iid", hex(IfPosGetConfig::IID) },
            { "events", events }, { "names", QJsonArray { "Open", "Item" } },
            { "types", QJsonArray { type, type } },
            { "cashiers", QJsonArray { QJsonObject { { "id", 7 }, { "name", "anna" } } } } };
        if (!total.isUndefined() && !total.isNull())
            cmd.insert("total", total);
        const int before = fake.events(QStringLiteral("ok")).size();
        fake.command(cmd);
        ASSERT_TRUE(fake.waitFor([&] { return fake.events(QStringLiteral("ok")).size() > before; }));
    }
    static QJsonArray events(int count, const QString& name)
    {
        QJsonArray list;
        for (int i = 1; i <= count; ++i)
            list << QJsonObject { { "id", i }, { "posId", 0 }, { "groupId", i }, { "type", 1 },
                { "time", 1700000000000.0 + i * 1000.0 }, { "name", name },
                { "textOSD", QStringLiteral("line %1").arg(i) } };
        return list;
    }
    // A browser of the recorder over the days of the events; its message boxes are recorded.
    std::unique_ptr<QPosBrowserView> open()
    {
        QPosBrowserView::Hooks hooks;
        hooks.message = [this](QMessageBox::Icon, const QString& title, const QString& text,
                            QMessageBox::StandardButtons) {
            shown << title + ": " + text;
            return QMessageBox::Ok;
        };
        QPosBrowserView::setHooks(hooks);
        auto view = std::make_unique<QPosBrowserView>(
            "centralServer", &hux, "PosBrowserView..kols.1", nullptr, nullptr, QContextData());
        view->resize(1207, 700);
        view->show();
        QCoreApplication::processEvents();
        view->beginEdit()->setDateTime(QDateTime(QDate(2023, 11, 1), QTime(0, 0)));
        view->endEdit()->setDateTime(QDateTime(QDate(2023, 12, 31), QTime(0, 0)));
        return view;
    }
    // The next query the store reported (an empty object when none came).
    QJsonObject nextQuery()
    {
        fake.waitFor([&] { return fake.events(QStringLiteral("pos_query")).size() > seenQueries; });
        const QVector<QJsonObject> all = fake.events(QStringLiteral("pos_query"));
        if (all.size() <= seenQueries)
            return QJsonObject();
        seenQueries = all.size();
        return all.last();
    }
    int seenQueries = 0;

    QStringList shown;
    BoxCloser boxes;
    QTemporaryDir serverImages;
    QTemporaryDir local;
    PosHux hux;
};

} // namespace

TEST_F(BrowserPeer, TheServerGetsTheSearchAndThePagesOfTwoHundred)
{
    store(events(450, "cola"));
    auto view = open();
    ASSERT_TRUE(view->isLoaded());
    ASSERT_EQ(view->eventTypeWidget()->count(), 2) << "the configuration came from the manager";
    view->nameEdit()->setText("cola");
    view->searchEvents();
    const QJsonObject first = nextQuery();
    EXPECT_EQ(first.value("name").toString(), "%cola%");
    EXPECT_EQ(first.value("startAt").toInt(), -1);
    EXPECT_EQ(view->treeWidget()->topLevelItemCount(), 200);
    EXPECT_EQ(view->pageLabel()->text(), "1/3");
    view->nextPage();
    EXPECT_EQ(nextQuery().value("startAt").toInt(), 199);
    EXPECT_EQ(view->pageLabel()->text(), "2/3");
    // A name with a wildcard goes as it is; it matches nothing here.
    view->nameEdit()->setText("be_r");
    view->searchEvents();
    EXPECT_EQ(nextQuery().value("name").toString(), "be_r");
    EXPECT_EQ(view->treeWidget()->topLevelItemCount(), 0);
    EXPECT_EQ(view->pageLabel()->text(), "1/1");
    EXPECT_TRUE(shown.contains("POS: No POS event found matching these criteria!"));
}

TEST_F(BrowserPeer, ANegativeCountKeepsTheRows)
{
    store(events(3, "cola"));
    auto view = open();
    view->searchEvents();
    ASSERT_EQ(view->treeWidget()->topLevelItemCount(), 3);
    store(events(3, "cola"), -7);
    view->searchEvents();
    EXPECT_EQ(view->treeWidget()->topLevelItemCount(), 3);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().contains("invalid event count")) << shown.last().toStdString();
    EXPECT_EQ(view->pageLabel()->text(), "1/1");
}
