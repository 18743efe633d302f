// The person controller over the real central-server connection against the fake persons object.
#include "qpersonalarmdialog.h"
#include "qpersoncontroller.h"

#include "qcmd.h"
#include "qioallocator.h"

#include "assertcapture.h"
#include "messageboxcloser.h"
#include "personstestkit.h"
#include "qcmdutils.h"

#include <QtTest/QSignalSpy>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

using namespace PersonsTestKit;

namespace {

// The central server's GetPersons with its answer's payload replaced by raw bytes, so that the
// workstation's own reader gets them off the wire.
QByteArray g_rawAnswer;

class RawGetPersons final : public QCmd<QGetPersonsReq, QGetPersonsRes, IfGetPersons>
{
public:
    static constexpr const char* RegistryName = "GetPersons";
    explicit RawGetPersons(IfApp* context)
        : QCmd(context)
    {
    }
    const char* name() const override { return RegistryName; }
    qint64 responseSize() const override { return g_rawAnswer.size(); }
    bool writeResponse(QBinIoWriter& writer) const override
    {
        return writer.writeRaw(g_rawAnswer.constData(), g_rawAnswer.size());
    }
};

class PersonControllerTest : public Fixture
{
protected:
    QPersonController* real() { return qobject_cast<QPersonController*>(controller()); }
};

} // namespace

TEST_F(PersonControllerTest, AnswersAndCastsAsThePersonControllerInterface)
{
    PersonControllerInterface* c = controller();
    ASSERT_TRUE(c);
    EXPECT_EQ(qobject_cast<PersonControllerInterface*>(c), c);
    EXPECT_EQ(static_cast<PersonControllerInterface*>(
                  c->qt_metacast("com.vesko.Hux.PersonControllerInterface/1.0")),
        c);
    EXPECT_EQ(real()->server(), "centralServer");
    EXPECT_EQ(QPersonController::objectName("centralServer"), "object.persons..centralServer");
}

TEST_F(PersonControllerTest, LoadsTheListSortedWithItsFlagsAndEveryCommandCarriesTheUser)
{
    persons->addPerson(personNamed("Zoe", "Adams", "Z1"));
    persons->addPerson(personNamed("Bob", "adams", "B1"));
    persons->addPerson(personNamed("Al", "Adams", "A1"));
    persons->setNotAcceptedPersons(true);
    QSignalSpy changed(controller(), &PersonControllerInterface::personListChanged);
    // Nothing is loaded before a use: flags stay false.
    EXPECT_FALSE(controller()->isEditable());
    EXPECT_TRUE(controller()->persons().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    const QList<QPersonData> list = controller()->persons();
    ASSERT_EQ(list.size(), 3);
    // Last name, then first name, by code units: "adams" after "Adams".
    EXPECT_EQ(list[0].firstName, "Al");
    EXPECT_EQ(list[1].firstName, "Zoe");
    EXPECT_EQ(list[2].firstName, "Bob");
    EXPECT_TRUE(controller()->isEditable());
    EXPECT_TRUE(controller()->notAcceptedPersons());
    EXPECT_TRUE(controller()->contains(list[0].dbId));
    EXPECT_EQ(controller()->person(list[0].dbId).lprPlate, "A1");
    EXPECT_EQ(controller()->person(999).dbId, 0);

    const qint64 id = controller()->setPerson(nullptr, personNamed("New", "One", "N1"));
    EXPECT_GT(id, 0);
    EXPECT_EQ(persons->person(id).lprPlate, "N1");
    // The cache follows the server's notification, not the store.
    ASSERT_TRUE(waitUntil([&] { return controller()->contains(id); }));
    for (const QString& line : persons->received())
        EXPECT_TRUE(line.endsWith(" boss")) << line.toStdString();
}

TEST_F(PersonControllerTest, DisconnectedItAnswersEmptyAndADisconnectionEmptiesTheCacheSilently)
{
    persons->addPerson(personNamed("Ann", "Lee", "L1"));
    ASSERT_TRUE(loaded(1));
    QSignalSpy changed(controller(), &PersonControllerInterface::personListChanged);
    hux.connectionManager.setConnected(false);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(controller()->persons().isEmpty());
    EXPECT_FALSE(controller()->isEditable());
    EXPECT_FALSE(controller()->notAcceptedPersons());
    EXPECT_EQ(controller()->setPerson(nullptr, personNamed("X", "Y", "P")), 0);
    EXPECT_TRUE(controller()->imagesPath(nullptr).isEmpty());
    DialogAnswer<QPersonAlarmDialog> incident([](QPersonAlarmDialog* d) { d->reject(); });
    QNotAcceptedPersonReport report;
    report.number = "P1";
    controller()->reportIncident(nullptr, report);
    EXPECT_EQ(incident.opened, 0);
    EXPECT_TRUE(persons->reports().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);

    // Reconnected: empty until the first load is done, then the list again.
    hux.connectionManager.setConnected(true);
    EXPECT_TRUE(controller()->persons().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(controller()->persons().size(), 1);
}

TEST_F(PersonControllerTest, AChangeDuringALoadGivesExactlyOneSignal)
{
    QSignalSpy changed(controller(), &PersonControllerInterface::personListChanged);
    persons->holdList(true);
    // The first person's own notification starts the first load: were it stored before, that
    // notification could come in after a load asked for here and count as the change.
    persons->addPerson(personNamed("Ann", "Lee", "L1"));
    ASSERT_TRUE(waitUntil([&] { return persons->calls("GetPersons") == 1; }));
    EXPECT_TRUE(controller()->persons().isEmpty());
    persons->addPerson(personNamed("Bo", "Kim", "K1"));
    // The notification cancels the pending load and starts another.
    ASSERT_TRUE(waitUntil([&] { return persons->calls("GetPersons") == 2; }));
    persons->holdList(false);
    EXPECT_EQ(persons->completeHeld(), 2);
    ASSERT_TRUE(waitUntil([&] { return !controllerLoading(); }));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(controller()->persons().size(), 2);
}

TEST_F(PersonControllerTest, APictureIsFetchedOnceAndAPersonWithoutOneGetsThePlaceholder)
{
    QPersonData pictured = personNamed("Ann", "Lee", "L1");
    pictured.image = picture(40, 30, Qt::red);
    const qint64 withPicture = persons->addPerson(pictured);
    const qint64 without = persons->addPerson(personNamed("Bo", "Kim", "K1"));
    ASSERT_TRUE(loaded(2));
    EXPECT_TRUE(controller()->person(withPicture).image.isEmpty());
    const int before = persons->calls("GetPersons");
    EXPECT_EQ(controller()->personWithImage(nullptr, withPicture).image, pictured.image);
    EXPECT_EQ(controller()->personWithImage(nullptr, withPicture).image, pictured.image);
    const QPersonData placeholder = controller()->personWithImage(nullptr, without);
    EXPECT_EQ(decoded(placeholder.image).size(), QSize(1, 1));
    EXPECT_EQ(QColor(decoded(placeholder.image).pixel(0, 0)).value(), 0);
    controller()->personWithImage(nullptr, without);
    EXPECT_EQ(persons->calls("GetPersons"), before + 2);
    // An unknown id fetches nothing.
    EXPECT_EQ(controller()->personWithImage(nullptr, 4242).dbId, 0);
    EXPECT_EQ(persons->calls("GetPersons"), before + 2);
}

TEST_F(PersonControllerTest, IncidentPhotosAreShrunkToTheOptionsLimits)
{
    struct Case
    {
        QSize photo;
        QSize sent;
        int maxWidth; // 0: the default
        bool unchanged;
    };
    const Case cases[] = {
        { { 700, 500 }, { 700, 500 }, 0, true },
        { { 1440, 1152 }, { 720, 576 }, 0, false },
        { { 1000, 400 }, { 720, 288 }, 0, false },
        { { 1000, 400 }, { 500, 200 }, 500, false },
    };
    BoxCloser boxes;
    DialogAnswer<QPersonAlarmDialog> accept([](QPersonAlarmDialog* d) { d->accept(); });
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        if (c.maxWidth)
            hux.options.values.insert("persons.image.width", c.maxWidth);
        QNotAcceptedPersonReport report;
        report.number = QString("WX%1").arg(n);
        report.photo = picture(c.photo.width(), c.photo.height(), Qt::blue);
        report.source = 7;
        controller()->reportIncident(nullptr, report);
        ASSERT_EQ(persons->reports().size(), ++n);
        const QNotAcceptedPersonReport sent = persons->reports().last();
        EXPECT_EQ(decoded(sent.photo).size(), c.sent);
        EXPECT_EQ(sent.photo == report.photo, c.unchanged);
        EXPECT_EQ(sent.reason, "Theft");
        EXPECT_EQ(sent.source, 7);
    }
    EXPECT_EQ(boxes.boxes.count(
                  "Information: Your incident report has been recorded and is waiting for acceptance."),
        n);
    // An undecodable photo goes unchanged.
    QNotAcceptedPersonReport broken;
    broken.number = "BAD";
    broken.photo = QByteArray("\x89PNG\r\n\x1a\nnot a picture", 22);
    controller()->reportIncident(nullptr, broken);
    ASSERT_EQ(persons->reports().size(), n + 1);
    EXPECT_EQ(persons->reports().last().photo, broken.photo);
}

TEST_F(PersonControllerTest, AFailedLoadKeepsTheCacheAndTheNextUseLoadsAgain)
{
    persons->addPerson(personNamed("Ann", "Lee", "L1"));
    ASSERT_TRUE(loaded(1));
    QSignalSpy changed(controller(), &PersonControllerInterface::personListChanged);
    persons->setFailure("GetPersons", 5);
    const int before = persons->calls("GetPersons");
    persons->addPerson(personNamed("Bo", "Kim", "K1"));
    ASSERT_TRUE(
        waitUntil([&] { return persons->calls("GetPersons") == before + 1 && !controllerLoading(); }));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(real()->isDirty());
    EXPECT_TRUE(client.log.contains("could not be loaded"));
    persons->setFailure("GetPersons", 0);
    EXPECT_EQ(controller()->persons().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(controller()->persons().size(), 2);
}

// A server without a persons object (a recorder without persons: "Destination object does not
// exist!", status 10) is an expected absence: said once, and the uses that follow (a plate view asks
// at every query) send nothing until the object posts or the workstation connects again. Each
// query logged "could not be loaded" and loaded again.
TEST_F(PersonControllerTest, AServerWithoutPersonsIsSaidOnceAndNotAskedAgain)
{
    persons->unbind();
    QSignalSpy availability(controller(), &PersonControllerInterface::availabilityChanged);
    const auto said = [&](const QString& text) {
        int n = 0;
        for (const auto& line : client.log.lines())
            n += line.text.contains(text) ? 1 : 0;
        return n;
    };
    const QString absent = QStringLiteral("centralServer offers no person list (status 10)");
    EXPECT_TRUE(controller()->isAvailable());
    EXPECT_FALSE(controller()->contains(1));
    ASSERT_TRUE(waitUntil([&] { return !controllerLoading() && !controller()->isAvailable(); }));
    EXPECT_EQ(availability.count(), 1);
    for (int query = 0; query < 5; ++query) {
        EXPECT_FALSE(controller()->contains(1));
        EXPECT_TRUE(controller()->persons().isEmpty());
        EXPECT_FALSE(controllerLoading()) << query;
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(said(absent), 1);
    EXPECT_EQ(said(QStringLiteral("could not be loaded")), 0);

    // Connected again: asked once more.
    hux.connectionManager.setConnected(false);
    hux.connectionManager.setConnected(true);
    EXPECT_TRUE(controller()->persons().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !controllerLoading() && !controller()->isAvailable(); }));
    controller()->persons();
    EXPECT_FALSE(controllerLoading());
    EXPECT_EQ(said(absent), 2);

    // The object comes and posts its change: the list is loaded.
    ASSERT_TRUE(persons->bind());
    persons->addPerson(personNamed("Ann", "Lee", "L1"));
    ASSERT_TRUE(
        waitUntil([&] { return controller()->isAvailable() && controller()->persons().size() == 1; }));
    EXPECT_EQ(said(absent), 2);
}

// A recorder's objects are bound as its schema names them, after it connected: a list load before
// then is answered at once that the object does not exist, and once a provider binds to the object
// the controller offers the list again and the next use asks for it.
TEST_F(PersonControllerTest, AnAbsenceIsOverOnceTheObjectGetsAProvider)
{
    hux.connectionManager.serverManager = false;
    PersonControllerInterface* recorder = plugin->controller(QStringLiteral("kols.001"));
    ASSERT_TRUE(recorder);
    auto* real = qobject_cast<QPersonController*>(recorder);
    ASSERT_TRUE(real);
    EXPECT_TRUE(recorder->persons().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !real->isLoading() && !recorder->isAvailable(); }));
    EXPECT_TRUE(client.log.contains(QStringLiteral("kols.001 offers no person list (status 10)")));

    QSignalSpy availability(recorder, &PersonControllerInterface::availabilityChanged);
    FakePersonsObject provider(&client.app, client.app.mainThread(), QStringLiteral("kols.001"));
    ASSERT_TRUE(provider.bind());
    ASSERT_TRUE(waitUntil([&] { return recorder->isAvailable(); }));
    EXPECT_EQ(availability.count(), 1);
    recorder->persons();
    ASSERT_TRUE(waitUntil([&] { return provider.calls(QStringLiteral("GetPersons")) == 1; }));
    provider.unbind();
}

TEST_F(PersonControllerTest, MalformedListAnswersLeaveTheCacheAsItWas)
{
    persons->addPerson(personNamed("Ann", "Lee", "L1"));
    ASSERT_TRUE(loaded(1));
    QPersonData p = personNamed("Eve", "Ray", "R1");
    p.dbId = 5;
    QGetPersonsRes res;
    res.persons = { p };
    const QByteArray good = QBinIoWriter::toBytes(res);
    QByteArray negative = good;
    negative.replace(4 + 8, 4, QByteArray("\xff\xff\xff\xff", 4)); // the card id's count
    QByteArray oversized = good;
    oversized.replace(4 + 8, 4, QByteArray("\x00\x00\x00\x40", 4));
    const QByteArray cut = good.left(4 + 8 + 4 + 1);
    int n = 0;
    for (const QByteArray& payload : { negative, oversized, cut }) {
        SCOPED_TRACE(n++);
        persons->setRawListAnswer(payload);
        const int before = persons->calls("GetPersons");
        persons->postListChanged();
        ASSERT_TRUE(
            waitUntil([&] { return persons->calls("GetPersons") == before + 1 && !controllerLoading(); }));
        const QList<QPersonData> list = controller()->persons();
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list[0].firstName, "Ann");
        ASSERT_TRUE(waitUntil([&] { return !controllerLoading(); }));
    }
    EXPECT_TRUE(client.log.contains("could not be loaded"));
}

TEST_F(PersonControllerTest, RemovalAndFolderGoToTheServerAndAFailedRemovalSaysSo)
{
    const qint64 id = persons->addPerson(personNamed("Ann", "Lee", "L1"));
    ASSERT_TRUE(loaded(1));
    BoxCloser boxes;
    persons->setFailure("DelPerson", 5);
    controller()->removePerson(nullptr, id);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0], "DelPerson: Unable to remove person data!\r\n" + QCmdUtils::statusText(5));
    EXPECT_EQ(persons->persons().size(), 1);
    persons->setFailure("DelPerson", 0);
    controller()->removePerson(nullptr, id);
    EXPECT_TRUE(persons->persons().isEmpty());
    ASSERT_TRUE(loaded(0));

    controller()->setImagesPath(nullptr, "/srv/pictures");
    EXPECT_EQ(persons->imagesPath(), "/srv/pictures");
    EXPECT_EQ(controller()->imagesPath(nullptr), "/srv/pictures");
    persons->setFailure("SetPerson", 5);
    EXPECT_EQ(controller()->setPerson(nullptr, personNamed("A", "B", "C")), 0);
    EXPECT_EQ(boxes.boxes.size(), 2);
}

TEST_F(PersonControllerTest, ARecordWithoutAnIdIsStoredWithAnAssertion)
{
    QPersonData p = personNamed("No", "Id", "N0");
    QGetPersonsRes res;
    res.persons = { p };
    persons->setRawListAnswer(QBinIoWriter::toBytes(res));
    QAssertCapture asserts;
    ASSERT_TRUE(loaded(1));
    EXPECT_TRUE(controller()->contains(0));
    EXPECT_TRUE(asserts.texts().join("\n").contains("data.dbId > 0"))
        << asserts.texts().join("\n").toStdString();
}

namespace {

class PersonControllerWireTest : public PersonControllerTest
{
protected:
    void registerCentralMessages(IfIoManager* io) override
    {
        qRegisterMessage<RawGetPersons>(io);
        registerPersonMessages(io);
    }
};

} // namespace

TEST_F(PersonControllerWireTest, AnswersTheWorkstationCannotReadLeaveTheCacheAsItWas)
{
    QPersonData p = personNamed("Ann", "Lee", "L1");
    p.dbId = 5;
    QGetPersonsRes res;
    res.persons = { p };
    res.editable = true;
    const QByteArray good = QBinIoWriter::toBytes(res);
    g_rawAnswer = good;
    persons->addPerson(p);
    ASSERT_TRUE(loaded(1));
    ASSERT_TRUE(controller()->isEditable());
    QPersonData second = p;
    second.dbId = 6;
    res.persons << second;
    const QByteArray two = QBinIoWriter::toBytes(res);
    QByteArray negative = two;
    negative.replace(4 + binSize(p) + 8, 4, QByteArray("\xff\xff\xff\xff", 4)); // the second's card id
    QByteArray oversized = two;
    oversized.replace(4 + binSize(p) + 8, 4, QByteArray("\x00\x00\x00\x40", 4));
    const QByteArray insideAString = two.left(4 + binSize(p) + 8 + 4 + 1);
    QSignalSpy changed(controller(), &PersonControllerInterface::personListChanged);
    int n = 0;
    for (const QByteArray& payload : { negative, oversized, insideAString }) {
        SCOPED_TRACE(n++);
        g_rawAnswer = payload;
        const int before = persons->calls("GetPersons");
        persons->postListChanged();
        ASSERT_TRUE(
            waitUntil([&] { return persons->calls("GetPersons") == before + 1 && !controllerLoading(); }));
        const QList<QPersonData> list = controller()->persons();
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list[0].dbId, 5);
        EXPECT_TRUE(controller()->isEditable());
        ASSERT_TRUE(waitUntil([&] { return !controllerLoading(); }));
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(client.log.contains("could not be loaded"));
    // The connection is still there: a good answer is read again.
    g_rawAnswer = two;
    persons->postListChanged();
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(controller()->persons().size(), 2);
    g_rawAnswer.clear();
}
