#include "persons/qpersonmessages.h"

#include "serialdoortestkit.h"

#include <gtest/gtest.h>

using namespace SerialDoorTestKit;

namespace {

// The family's table: name, identifier, command or not, kind code.
const TypeRow kPersonTypes[] = {
    { "PersonListChangedNotify", "{E03A3DC1-30CC-408C-A8F3-D8FF538D6427}", false, 0 },
    { "PersonPathChangedNotify", "{C6949174-7E69-49D4-BEEB-71E44C2DD538}", false, 0 },
    { "PersonCreatedNotify", "{F44A6860-8610-4CD6-A4CD-A9C30FECED49}", false, 0 },
    { "PersonEditedNotify", "{75FF07F1-83F6-4116-B18F-D3CAC4C8244B}", false, 0 },
    { "PersonRemovedNotify", "{CE7F3F4F-E631-4908-932A-5CDF3BC160D1}", false, 0 },
    { "PersonSyncFinishedNotify", "{88FA3A51-F8CF-403B-A23F-B431979D161B}", false, 0 },
    { "PersonGetImagesMsg", "{C3C5C341-20BC-43E6-97CF-BA26876B9202}", false, 0 },
    { "PersonImagesChunkMsg", "{8993E7AA-5B8C-45CB-B4D2-BB6F75B41825}", false, 0 },
    { "SetPersonImagesPath", "{42BA808E-20E7-4AE9-91FC-69146473C059}", true, 1 },
    { "GetPersonImagesPath", "{44CF57BA-8B97-48B1-811C-0B05E95D7A9B}", true, 0 },
    { "SetPerson", "{52229C41-9D52-42C3-A272-7A987F0F3928}", true, 1 },
    { "DelPerson", "{A9112AF0-7E8C-404D-BA93-3A5978CC1AF5}", true, 1 },
    { "GetPersons", "{B4DFEFE8-CB7A-4533-8A98-276BA1144662}", true, 0 },
    { "AddNotAcceptedPerson", "{199AEE35-6925-4EF2-BAC1-A027B30CBBC6}", true, 1 },
    { "AcceptPerson", "{4095104C-6BD6-4964-92FD-0EF52530D6B4}", true, 0 },
    { "GetNotAcceptedPersons", "{930D075F-C526-45A3-9380-0E8CBA0BD635}", true, 0 },
    { "SynchronizePersonsOnDvr", "{716B40D5-4F7F-444F-B433-0DB54B5B3672}", true, 0 },
    { "SendPersonsSyncData", "{3871D97E-86BA-491F-8D16-E5475E66D117}", true, 0 },
    { "GetPersonsSyncConfig", "{A5EFD635-1049-40CB-B8B5-E59D640BE73C}", true, 0 },
    { "SetPersonsSyncConfig", "{24200DFB-BA90-4E4A-90D0-B64CD5612CCD}", true, 1 },
    { "ClearLastSyncTime", "{0AAD3C09-C81C-4D02-8BF5-08D163B8A34D}", true, 0 },
    { "IsPersonAvailable", "{2FF7E6C6-D376-4202-AA64-31CD977ED157}", true, 0 },
};

#define Q_PERSON_TYPES(X)                                                                                    \
    X(PersonListChangedNotify)                                                                               \
    X(PersonPathChangedNotify)                                                                               \
    X(PersonCreatedNotify)                                                                                   \
    X(PersonEditedNotify)                                                                                    \
    X(PersonRemovedNotify)                                                                                   \
    X(PersonSyncFinishedNotify)                                                                              \
    X(PersonGetImagesMsg)                                                                                    \
    X(PersonImagesChunkMsg)                                                                                  \
    X(SetPersonImagesPath)                                                                                   \
    X(GetPersonImagesPath)                                                                                   \
    X(SetPerson)                                                                                             \
    X(DelPerson)                                                                                             \
    X(GetPersons)                                                                                            \
    X(AddNotAcceptedPerson)                                                                                  \
    X(AcceptPerson)                                                                                          \
    X(GetNotAcceptedPersons)                                                                                 \
    X(SynchronizePersonsOnDvr)                                                                               \
    X(SendPersonsSyncData)                                                                                   \
    X(GetPersonsSyncConfig)                                                                                  \
    X(SetPersonsSyncConfig)                                                                                  \
    X(ClearLastSyncTime)                                                                                     \
    X(IsPersonAvailable)

// Size slots agree with the bytes of a new message and of a filled one.
template <class I> void expectSizes(Registry& registry, const char* name)
{
    SCOPED_TRACE(name);
    auto m = registry.byName<I>(name);
    ASSERT_TRUE(m);
    for (int pass = 0; pass < 2; ++pass) {
        if constexpr (std::is_base_of_v<IfCmd, I>) {
            EXPECT_EQ(m->requestSize(), bin(m->req()).size());
            EXPECT_EQ(m->responseSize(), bin(m->res()).size());
            m->req() = filled<typename I::Request>();
            m->res() = filled<typename I::Response>();
        } else {
            EXPECT_EQ(m->dataSize(), bin(m->data()).size());
            m->data() = filled<typename I::DataType>();
        }
    }
}

// The person form of the field table: dbId, cardId, firstName, lastName, description, image,
// lprPlate, lprStatus, idFromExternalSystem.
QByteArray personBytes(const QPersonData& p)
{
    return Bytes()
        .i64(p.dbId)
        .str(p.cardId)
        .str(p.firstName)
        .str(p.lastName)
        .str(p.description)
        .data(p.image)
        .str(p.lprPlate)
        .i32(p.lprStatus)
        .str(p.idFromExternalSystem);
}

QNotAcceptedPersonItem sampleItem(int n)
{
    QNotAcceptedPersonItem item;
    item.report.dbId = n;
    item.report.number = QString("WX%1").arg(n);
    item.report.reason = "Theft";
    item.report.photo = QByteArray("\x0a\xff", 2);
    item.dvrName = "dvr";
    item.decision = 1;
    item.decisionTime = 1700000000000 + n;
    return item;
}

} // namespace

TEST(PersonRegistration, TwentyTwoTypesInTableOrder)
{
    ASSERT_EQ(std::size(kPersonTypes), 22u);
    expectRegistration(registerPersonMessages, kPersonTypes);
}

TEST(PersonMessages, CreatedByNameAndIdentifierAsTheirOwnClass)
{
    Registry registry(registerPersonMessages);
    auto byName = registry.byName<IfPersonImagesChunkMsg>("PersonImagesChunkMsg");
    auto byId = registry.byId<IfPersonImagesChunkMsg>();
    ASSERT_TRUE(byName && byId);
    EXPECT_TRUE(byName->data().images.isEmpty());
    EXPECT_TRUE(byId->data().images.isEmpty());
    EXPECT_STREQ(byId->name(), "PersonImagesChunkMsg");

    // The three operation notifications share their record; the identifier picks the class.
    IfMsgBase* edited = nullptr;
    ASSERT_TRUE(registry.manager().create(QGuid("{75FF07F1-83F6-4116-B18F-D3CAC4C8244B}"), &edited));
    auto object = QIfPtr<IfMsgBase>::adopt(edited);
    EXPECT_STREQ(object->name(), "PersonEditedNotify");
    IfPersonCreatedNotify* created = nullptr;
    EXPECT_FALSE(object->queryInterface(IfPersonCreatedNotify::IID, reinterpret_cast<void**>(&created)));
    EXPECT_EQ(created, nullptr);
    IfPersonEditedNotify* self = nullptr;
    ASSERT_TRUE(object->queryInterface(IfPersonEditedNotify::IID, reinterpret_cast<void**>(&self)));
    QIfPtr<IfPersonEditedNotify>::adopt(self);
}

TEST(PersonMessages, EveryTypeRoundTripsInEachEncodingAndTheToolsReadIt)
{
    Registry registry(registerPersonMessages);
    Forms forms;
#define Q_ROUND_TRIP(Name) registry.roundTrip<If##Name>(forms, #Name);
    Q_PERSON_TYPES(Q_ROUND_TRIP)
#undef Q_ROUND_TRIP
    EXPECT_EQ(forms.xmlCount(), 2 * (8 + 2 * 14));
    forms.expectWellFormedXml();

    EXPECT_EQ(forms.jq("."), QJsonValue(forms.json()));
    EXPECT_EQ(forms.jq(R"(.["GetPersons.response"].persons[0] | keys)"),
        QJsonValue(QJsonArray { "cardId", "dbId", "description", "firstName", "idFromExternalSystem", "image",
            "lastName", "lprPlate", "lprStatus" }));
    EXPECT_EQ(forms.jq(R"(.["SetPerson.request"].person.image | type)"), QJsonValue("string"));
    EXPECT_EQ(forms.jq(R"(.["GetPersons.request"].ids | map(type))"),
        QJsonValue(QJsonArray { "number", "number" }));
    EXPECT_EQ(
        forms.jq(R"(.["GetPersonsSyncConfig.response"].hour | keys)"), QJsonValue(QJsonArray { "h", "m" }));
    EXPECT_EQ(forms.jq(R"(.["PersonListChangedNotify.data"])"), QJsonValue(QJsonObject()));
}

TEST(PersonMessages, NewMessagesHoldTheirDefaultsAndSizesAgree)
{
    Registry registry(registerPersonMessages);
    auto query = registry.byName<IfGetNotAcceptedPersons>("GetNotAcceptedPersons");
    ASSERT_TRUE(query);
    EXPECT_EQ(query->req().decision, -1);
    EXPECT_EQ(query->req().limit, 250);
    EXPECT_EQ(query->req().dbId, 0);
    EXPECT_EQ(query->req().time1, 0);
    EXPECT_EQ(query->req().time2, 0);
    EXPECT_TRUE(query->req().number.isEmpty());
    EXPECT_FALSE(query->req().images);
    auto setSync = registry.byName<IfSetPersonsSyncConfig>("SetPersonsSyncConfig");
    EXPECT_EQ(setSync->req().hour.h, 0);
    EXPECT_EQ(setSync->req().hour.m, 0);
    auto getSync = registry.byId<IfGetPersonsSyncConfig>();
    EXPECT_EQ(getSync->res().hour.h, 0);
    EXPECT_EQ(getSync->res().hour.m, 0);
    EXPECT_EQ(getSync->requestSize(), 0);

    QNotAcceptedPersonReport report = filled<QNotAcceptedPersonReport>();
    report.clear();
    EXPECT_TRUE(report.photo.isEmpty());
    EXPECT_EQ(toJson(report), toJson(QNotAcceptedPersonReport()));

#define Q_SIZES(Name) expectSizes<If##Name>(registry, #Name);
    Q_PERSON_TYPES(Q_SIZES)
#undef Q_SIZES
}

TEST(PersonRecords, BinaryLayoutsFromTheFieldTables)
{
    struct Case
    {
        const char* label;
        QByteArray written;
        QByteArray expected;
        qint64 size;
    };
    QPersonData person = filled<QPersonData>();
    QAcceptPersonReq accept;
    accept.id = 5;
    accept.accept = true;
    accept.updatedNumber = "AB";
    QPersonSyncHour off { -1, -1 };
    QGetPersonsReq get;
    get.ids = { 7, qint64(1) << 40 };
    get.images = true;
    QGetNotAcceptedPersonsReq search;
    search.number = "W_%";
    QNotAcceptedPersonItem item = sampleItem(1);
    QGetNotAcceptedPersonsRes items;
    items.items = { item };
    QGetPersonsRes list;
    list.persons = { person };
    list.editable = true;
    const Case cases[] = {
        { "person", bin(person), personBytes(person), binSize(person) },
        { "empty picture", bin(QPersonData()), personBytes(QPersonData()), 40 },
        { "accept", bin(accept), Bytes().i64(5).flag(true).str("AB").str("").str("").flag(false).b, 26 },
        { "hour off", bin(off), QByteArray(8, '\xff'), 8 },
        { "get persons", bin(get), Bytes().i32(2).i64(7).i64(qint64(1) << 40).flag(true).b, 5 + 16 },
        { "search", bin(search), Bytes().i64(0).i32(-1).i64(0).i64(0).str("W_%").flag(false).i32(250).b,
            37 + 6 },
        { "items", bin(items),
            Bytes()
                .i32(1)
                .i64(1)
                .str("WX1")
                .str("Theft")
                .str("")
                .str("")
                .i64(0)
                .i32(0)
                .str("")
                .data(QByteArray("\x0a\xff", 2))
                .i32(0)
                .str("dvr")
                .i32(1)
                .i64(1700000000001)
                .b,
            4 + (48 + 2 * 8 + 2) + 16 + 6 },
        { "list", bin(list), Bytes().i32(1).raw(personBytes(person)).flag(false).flag(true).b,
            4 + binSize(person) + 2 },
        { "empty record", bin(QDelPersonRes()), QByteArray(), 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.written.toHex(), c.expected.toHex());
        EXPECT_EQ(c.expected.size(), c.size);
    }
    EXPECT_EQ(binSize(person),
        40
            + 2
                * (person.cardId.size() + person.firstName.size() + person.lastName.size()
                    + person.description.size() + person.lprPlate.size() + person.idFromExternalSystem.size())
            + person.image.size());
    EXPECT_EQ(personBytes(QPersonData()).mid(8 + 16, 4), QByteArray(4, '\0'));
}

TEST(PersonRecords, ShortBinaryPayloads)
{
    Registry registry(registerPersonMessages);
    {
        // Nothing at all: the defaults of a new message stay.
        auto query = registry.byName<IfGetNotAcceptedPersons>("GetNotAcceptedPersons");
        QBinIoReader reader(QByteArray {});
        ASSERT_TRUE(query->readRequest(reader));
        EXPECT_EQ(query->req().decision, -1);
        EXPECT_EQ(query->req().limit, 250);
    }
    {
        // The ids without the final images byte.
        auto get = registry.byName<IfGetPersons>("GetPersons");
        const QByteArray ids = Bytes().i32(2).i64(3).i64(4).b;
        QBinIoReader reader(ids);
        ASSERT_TRUE(get->readRequest(reader));
        EXPECT_EQ(get->req().ids, (QList<qint64> { 3, 4 }));
        EXPECT_FALSE(get->req().images);
    }
    const QByteArray one = bin(sampleItem(1));
    const QByteArray two = bin(sampleItem(2));
    const QByteArray three = bin(sampleItem(3));
    struct Case
    {
        const char* label;
        QByteArray payload;
        bool ok;
        int items;
    };
    const Case cases[] = {
        { "three announced, two complete", Bytes().i32(3).raw(one).raw(two).b, true, 2 },
        { "cut inside the third's number", Bytes().i32(3).raw(one).raw(two).raw(three.left(8 + 4 + 3)).b,
            false, 2 },
        { "cut after the third's dbId", Bytes().i32(3).raw(one).raw(two).raw(three.left(8)).b, true, 2 },
        { "negative count", Bytes().i32(-4).b, true, 0 },
        { "negative string count", Bytes().i32(1).i64(1).i32(-1).raw(QByteArray(20, 'a')).b, false, 0 },
        { "oversized string count", Bytes().i32(1).i64(1).i32(0x40000000).raw(QByteArray(20, 'a')).b, false,
            0 },
        { "count only", Bytes().i32(1).b, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto query = registry.byName<IfGetNotAcceptedPersons>("GetNotAcceptedPersons");
        QBinIoReader reader(c.payload);
        EXPECT_EQ(query->readResponse(reader), c.ok);
        ASSERT_EQ(query->res().items.size(), c.items);
        for (int i = 0; i < c.items; ++i)
            EXPECT_EQ(query->res().items[i].report.number, QString("WX%1").arg(i + 1));
    }
    {
        // A request without fields reads from anything.
        auto sync = registry.byName<IfGetPersonsSyncConfig>("GetPersonsSyncConfig");
        const QByteArray junk("\x01\x02\x03", 3);
        QBinIoReader reader(junk);
        EXPECT_TRUE(sync->readRequest(reader));
    }
}

TEST(PersonRecords, XmlNamesAndStrictness)
{
    QDelPersonReq del;
    del.personId = 42;
    EXPECT_EQ(toXml(del), "<DelPersonReq><personId>42</personId></DelPersonReq>");
    EXPECT_EQ(toXml(QPersonListChangedNotifyData()), "<PersonListChangedNotifyData/>");
    QSetPersonsSyncConfigReq hour;
    hour.hour = { -1, -1 };
    EXPECT_EQ(
        toXml(hour), "<SetPersonsSyncConfigReq><hour><h>-1</h><m>-1</m></hour></SetPersonsSyncConfigReq>");
    QGetPersonsReq get;
    get.ids = { 1, 2 };
    EXPECT_EQ(toXml(get),
        "<GetPersonsReq><ids><item>1</item><item>2</item></ids><images>false</images></GetPersonsReq>");

    // Qualified: every element prefixed, the three declarations on the root alone.
    QSetPersonReq set;
    set.person.dbId = 9;
    set.person.image = QByteArray("\x0a\xff", 2);
    const QByteArray qualified = toXml(set, true);
    EXPECT_TRUE(qualified.startsWith("<person_messages:SetPersonReq xmlns:base=\"")) << qualified.constData();
    EXPECT_TRUE(qualified.contains(
        "xmlns:person_messages=\"" + QXmlIoWriter::namespaceRoot().toUtf8() + "/wsdl/person_messages\""));
    EXPECT_TRUE(qualified.contains("<person_messages:person><person_messages:dbId>9</person_messages:dbId>"));
    EXPECT_TRUE(qualified.contains("<person_messages:image>0aff</person_messages:image>"));
    EXPECT_EQ(qualified.count("xmlns:"), 3);
    QSetPersonReq back;
    ASSERT_TRUE(fromXml(qualified, back));
    EXPECT_EQ(back.person.image, set.person.image);

    // Texts: a number that is not one reads 0; only "true" is true; photos are hexadecimal.
    const QByteArray search
        = "<GetNotAcceptedPersonsReq><dbId>abc</dbId><decision>2</decision><time1>5</time1>"
          "<time2>6</time2><number>W%</number><images>%1</images><limit>10</limit>"
          "</GetNotAcceptedPersonsReq>";
    for (const char* text : { "1", "True", "yes", "true" }) {
        SCOPED_TRACE(text);
        QGetNotAcceptedPersonsReq req;
        req.dbId = 7;
        ASSERT_TRUE(fromXml(QByteArray(search).replace("%1", text), req));
        EXPECT_EQ(req.dbId, 0);
        EXPECT_EQ(req.decision, 2);
        EXPECT_EQ(req.images, QByteArray(text) == "true");
        EXPECT_EQ(req.limit, 10);
    }
    QByteArray noLimit = search;
    noLimit.replace("%1", "true").replace("<limit>10</limit>", "");
    QGetNotAcceptedPersonsReq req;
    EXPECT_FALSE(fromXml(noLimit, req));
    QAddNotAcceptedPersonReq add;
    ASSERT_TRUE(
        fromXml("<AddNotAcceptedPersonReq><report><dbId>1</dbId><number>N</number><reason/><description/>"
                "<dvrId/><time>2</time><source>3</source><data/><photo>0aff</photo><type>4</type>"
                "</report></AddNotAcceptedPersonReq>",
            add));
    EXPECT_EQ(add.report.photo, QByteArray("\x0a\xff", 2));
    EXPECT_EQ(add.report.type, 4);

    // A list of something other than items fails, items read before stay.
    QGetPersonsRes res;
    EXPECT_FALSE(
        fromXml("<GetPersonsRes><persons><item><dbId>1</dbId><cardId/><firstName/><lastName/>"
                "<description/><image/><lprPlate/><lprStatus>0</lprStatus><idFromExternalSystem/></item>"
                "<person/></persons><notAcceptedPersons>false</notAcceptedPersons>"
                "<editable>true</editable></GetPersonsRes>",
            res));
    ASSERT_EQ(res.persons.size(), 1);
    EXPECT_FALSE(res.editable);
    EXPECT_FALSE(fromXml("<SetPersonRes><personId>1</personId></SetPersonRes>", back));
}

TEST(PersonRecords, JsonKeysAndFailures)
{
    QAcceptPersonReq accept;
    const QJsonObject acceptJson { { "id", 5 }, { "accept", true }, { "updatedNumber", "N" },
        { "updatedReason", "R" }, { "updatedDescription", "D" }, { "update", true } };
    ASSERT_TRUE(fromJson(acceptJson, accept));
    EXPECT_EQ(accept.id, 5);
    EXPECT_TRUE(accept.update);
    QJsonObject noUpdate = acceptJson;
    noUpdate.remove("update");
    QAcceptPersonReq partial;
    EXPECT_FALSE(fromJson(noUpdate, partial));
    EXPECT_EQ(partial.id, 5);
    EXPECT_TRUE(partial.accept);
    EXPECT_EQ(partial.updatedDescription, "D");
    EXPECT_FALSE(partial.update);

    QJsonObject person = toJson(QPersonData());
    person["lprStatus"] = 1.9;
    QPersonData p;
    ASSERT_TRUE(fromJson(person, p));
    EXPECT_EQ(p.lprStatus, 1);
    person["dbId"] = "12";
    EXPECT_FALSE(fromJson(person, p));
    QJsonObject search = toJson(QGetNotAcceptedPersonsReq());
    search["limit"] = -2.5;
    QGetNotAcceptedPersonsReq req;
    ASSERT_TRUE(fromJson(search, req));
    EXPECT_EQ(req.limit, -2);

    QGetPersonsReq get;
    ASSERT_TRUE(fromJson(QJsonObject { { "ids", QJsonArray() }, { "images", true } }, get));
    EXPECT_TRUE(get.ids.isEmpty());
    EXPECT_FALSE(fromJson(QJsonObject { { "ids", QJsonArray { 1, "x" } }, { "images", true } }, get));
    EXPECT_EQ(get.ids, QList<qint64> { 1 });

    // Pictures as Base64; an empty record from any value.
    QPersonData pictured;
    pictured.image = QByteArray("\x0a\xff", 2);
    EXPECT_EQ(toJson(pictured).value("image").toString(), "Cv8=");
    QPersonListChangedNotifyData empty;
    EXPECT_EQ(toJson(empty), QJsonObject());
    EXPECT_TRUE(fromJson(QJsonObject(), empty));
    EXPECT_TRUE(fromJson(QJsonArray { 1 }, empty));
    EXPECT_TRUE(fromJson(QJsonValue(3), empty));
    // 64-bit ids beyond 32 bits, as jq reads them.
    QSetPersonRes stored;
    stored.personId = (qint64(1) << 40) + 3;
    EXPECT_EQ(Forms::runJq(toJson(stored), ".personId"), QJsonValue(double(stored.personId)));
}
