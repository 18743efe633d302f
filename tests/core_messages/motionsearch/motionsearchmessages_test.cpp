// The motion-search family: registration in table order, every type through the three encodings
// (with xmllint and jq on the written forms), the start request's fixed 1069-byte form and its
// all-set mask, the grid length and type checks, GetState's count and XML order, the state
// response's size formula, empty results lists, and bodies cut between two fields.

#include "motionsearch/qmotionsearchmessages.h"

#include "serialdoortestkit.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

using namespace SerialDoorTestKit;

namespace {

const TypeRow kMotionTypes[] = {
    { "MotionSearchMetaMsg", "{CF058B58-9113-4551-8D00-00B567AAC665}", false, 0 },
    { "MotionSearchStart", "{39B97445-72FC-45AE-B735-758CE8770EF8}", true, 0 },
    { "MotionSearchCancel", "{AA1E0B70-C1E0-498A-8A7F-8A3862E925E4}", true, 0 },
    { "MotionSearchGetState", "{7F01100A-4744-4E17-82BF-A944537D9BF4}", true, 0 },
    { "MotionSearchAddMetaChannel", "{5BC8F010-4787-4DBA-8A98-05FEE9BCD99B}", true, 0 },
    { "MotionSearchDelMetaChannel", "{276E3BFF-E67E-4183-8358-D86A3BBA5083}", true, 0 },
    { "MotionSearchGetMetaChannels", "{D4F50F7E-5A47-4155-AC8C-7C069FD6A8CF}", true, 0 },
};

// The shared filler, plus the fixed grids.
struct GridFill : MessageTestKit::FillBase<GridFill>
{
    using FillBase::set;
    void set(qint32& v) { v = 3 * seed++; }
    void set(qint64& v) { v = (qint64(1) << 40) + seed++; }
    void set(bool& v) { v = !v; }
    void set(QString& v) { v = QString::fromUtf8("m%1 \xc3\xa9<&>").arg(seed++); }
    void set(QByteArray& v) { v = QByteArray("\0\xff\xd8", 3) + QByteArray::number(seed++); }
    template <class T, std::size_t N> void set(std::array<T, N>& items)
    {
        for (T& item : items)
            set(item);
    }
};

template <class T> T gridFilled() { return MessageTestKit::filledWith<T, GridFill>(); }

template <class R> void expectThreeForms(Forms& forms, const QString& label, const R& in)
{
    SCOPED_TRACE(label.toStdString());
    const QJsonObject expected = toJson(in);
    const QByteArray bytes = bin(in);
    EXPECT_EQ(bytes.size(), binSize(in));
    R b;
    ASSERT_TRUE(fromBinary(bytes, b));
    EXPECT_EQ(toJson(b), expected);
    for (bool qualified : { false, true }) {
        const QByteArray xml = toXml(in, qualified);
        forms.addXml(label + (qualified ? " qualified" : ""), xml);
        R x;
        ASSERT_TRUE(fromXml(xml, x)) << xml.left(400).constData();
        EXPECT_EQ(toJson(x), expected);
    }
    forms.addJson(label, expected);
    R j;
    ASSERT_TRUE(fromJson(QJsonDocument::fromJson(QJsonDocument(expected).toJson()).object(), j));
    EXPECT_EQ(toJson(j), expected);
}

// Every type of the family, with filled records, created by name and by identifier.
#define Q_MOTION_TYPES(X)                                                                                    \
    X(MotionSearchMetaMsg)                                                                                   \
    X(MotionSearchStart)                                                                                     \
    X(MotionSearchCancel)                                                                                    \
    X(MotionSearchGetState)                                                                                  \
    X(MotionSearchAddMetaChannel)                                                                            \
    X(MotionSearchDelMetaChannel)                                                                            \
    X(MotionSearchGetMetaChannels)

template <class I> void roundTripType(Registry& registry, Forms& forms, const char* name)
{
    SCOPED_TRACE(name);
    QIfPtr<I> a = registry.byId<I>();
    QIfPtr<I> b = registry.byName<I>(name);
    ASSERT_TRUE(a && b);
    if constexpr (std::is_base_of_v<IfCmd, I>) {
        a->req() = gridFilled<typename I::Request>();
        a->res() = gridFilled<typename I::Response>();
        QBinIoWriter wq(a->requestSize());
        ASSERT_TRUE(a->writeRequest(wq));
        QBinIoReader rq(wq.bytes());
        ASSERT_TRUE(b->readRequest(rq));
        EXPECT_EQ(toJson(b->req()), toJson(a->req()));
        QBinIoWriter ws(a->responseSize());
        ASSERT_TRUE(a->writeResponse(ws));
        QBinIoReader rs(ws.bytes());
        ASSERT_TRUE(b->readResponse(rs));
        EXPECT_EQ(toJson(b->res()), toJson(a->res()));
        expectThreeForms(forms, QString("%1.request").arg(name), a->req());
        expectThreeForms(forms, QString("%1.response").arg(name), a->res());
    } else {
        a->data() = gridFilled<typename I::DataType>();
        QBinIoWriter w(a->dataSize());
        ASSERT_TRUE(a->writeData(w));
        QBinIoReader r(w.bytes());
        ASSERT_TRUE(b->readData(r));
        EXPECT_EQ(toJson(b->data()), toJson(a->data()));
        expectThreeForms(forms, QString("%1.data").arg(name), a->data());
    }
}

QJsonArray maskJson(int size, bool value)
{
    QJsonArray a;
    for (int i = 0; i < size; ++i)
        a.append(value);
    return a;
}

} // namespace

TEST(MotionSearchMessages, SevenTypesInTableOrderByNameAndById)
{
    expectRegistration(registerMotionSearchMessages, kMotionTypes);
}

TEST(MotionSearchMessages, EveryTypeThroughTheThreeFormsAndTheOutsideCheckers)
{
    Registry registry(registerMotionSearchMessages);
    Forms forms;
#define X(Name) roundTripType<If##Name>(registry, forms, #Name);
    Q_MOTION_TYPES(X)
#undef X
    EXPECT_EQ(forms.xmlCount(), 2 * 13);
    forms.expectWellFormedXml();
    // jq reads back a grid and a nested result as written.
    const QJsonValue mask = forms.jq(".\"MotionSearchStart.request\".detectionMask | length");
    EXPECT_EQ(mask, QJsonValue(1024));
    const QJsonValue cells = forms.jq(".\"MotionSearchGetState.response\".results[1].motionMask[1023]");
    const QJsonObject res = forms.json()["MotionSearchGetState.response"].toObject();
    EXPECT_EQ(cells, res["results"].toArray().at(1).toObject()["motionMask"].toArray().at(1023));
}

TEST(MotionSearchMessages, TheStartRequestIs1069BytesWithAnAllSetMaskInEveryForm)
{
    Registry registry(registerMotionSearchMessages);
    QIfPtr<IfMotionSearchStart> start = registry.byName<IfMotionSearchStart>("MotionSearchStart");
    ASSERT_TRUE(start);
    const QMotionSearchStartReq& req = start->req();
    EXPECT_EQ(req.sensitivity, 220);
    EXPECT_EQ(req.minInterval, 5);
    EXPECT_EQ(req.thumbnailCx, 160);
    EXPECT_EQ(req.thumbnailCy, 120);
    EXPECT_EQ(req.timeout, 10);
    EXPECT_EQ(start->requestSize(), 1069);

    const QByteArray expected = Bytes()
                                    .str(QString())
                                    .i32(0)
                                    .i64(0)
                                    .i64(0)
                                    .i32(220)
                                    .i32(5)
                                    .flag(false)
                                    .i32(160)
                                    .i32(120)
                                    .raw(QByteArray(1024, '\x01'))
                                    .i32(10);
    EXPECT_EQ(bin(req).toHex(), expected.toHex());
    QMotionSearchStartReq changed;
    changed.device = QStringLiteral("dev");
    EXPECT_EQ(binSize(changed), 1069 + 6);

    Forms forms;
    expectThreeForms(forms, "start default", req);
    QMotionSearchStartReq back;
    back.detectionMask.fill(false);
    ASSERT_TRUE(fromXml(toXml(req, true), back));
    EXPECT_EQ(back.detectionMask, qMotionMaskAllSet());
    forms.expectWellFormedXml();
}

TEST(MotionSearchMessages, AGridOfAnotherLengthOrItemTypeMakesTheRecordUnreadable)
{
    const QJsonObject good = toJson(QMotionSearchStartReq());
    struct Row
    {
        const char* label;
        QJsonValue mask;
        bool ok;
    } rows[] = {
        { "1024 booleans", maskJson(1024, false), true },
        { "1023 booleans", maskJson(1023, true), false },
        { "1025 booleans", maskJson(1025, true), false },
        { "a number among them", [] {
             QJsonArray a = maskJson(1024, true);
             a[512] = 1;
             return QJsonValue(a);
         }(), false },
        { "not an array", QJsonValue(true), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        QJsonObject json = good;
        json["detectionMask"] = row.mask;
        QMotionSearchStartReq out;
        EXPECT_EQ(fromJson(json, out), row.ok);
    }

    // The levels of a result: 1024 numbers, a string among them fails.
    QJsonObject result = toJson(QMotionSearchResult());
    QJsonArray levels = result["motionMask"].toArray();
    levels[7] = "7";
    result["motionMask"] = levels;
    QMotionSearchResult r;
    EXPECT_FALSE(fromJson(result, r));

    // In XML: a grid with 1023 items fails, and so does one with 1025.
    QByteArray xml = toXml(QMotionSearchMetaData());
    const QByteArray item = "<item>0</item>";
    const int first = xml.indexOf(item);
    ASSERT_GT(first, 0);
    QMotionSearchMetaData meta;
    EXPECT_FALSE(fromXml(QByteArray(xml).remove(first, item.size()), meta));
    EXPECT_FALSE(fromXml(QByteArray(xml).insert(first, item), meta));
    EXPECT_TRUE(fromXml(xml, meta));
}

TEST(MotionSearchMessages, GetStateCountsMinusOneAndItsXmlFollowsTheFieldOrder)
{
    Registry registry(registerMotionSearchMessages);
    QIfPtr<IfMotionSearchGetState> get = registry.byId<IfMotionSearchGetState>();
    ASSERT_TRUE(get);
    EXPECT_EQ(get->req().count, -1);
    EXPECT_EQ(get->req().start, 0);
    EXPECT_FALSE(get->req().images);
    EXPECT_EQ(get->requestSize(), 13);

    QMotionSearchGetStateReq req;
    req.id = QStringLiteral("s1");
    req.start = 4;
    req.images = true;
    const QByteArray xml = toXml(req);
    EXPECT_TRUE(xml.contains("<id>s1</id><start>4</start><count>-1</count><images>true</images>")) << xml.constData();
    // Swapping two elements, or leaving one out, fails the read.
    QByteArray swapped = xml;
    swapped.replace("<start>4</start><count>-1</count>", "<count>-1</count><start>4</start>");
    QByteArray missing = xml;
    missing.replace("<images>true</images>", "");
    QMotionSearchGetStateReq out;
    EXPECT_FALSE(fromXml(swapped, out));
    EXPECT_FALSE(fromXml(missing, out));
    EXPECT_TRUE(fromXml(xml, out));
    EXPECT_EQ(out.count, -1);
    EXPECT_TRUE(out.images);
    // The JSON reader wants all four keys.
    for (const char* key : { "id", "start", "count", "images" }) {
        SCOPED_TRACE(key);
        QJsonObject json = toJson(req);
        json.remove(key);
        EXPECT_FALSE(fromJson(json, out));
    }
    // A bool that is not "true" in XML reads as false.
    QByteArray yes = xml;
    yes.replace("<images>true</images>", "<images>1</images>");
    ASSERT_TRUE(fromXml(yes, out));
    EXPECT_FALSE(out.images);
}

TEST(MotionSearchMessages, TheStateResponseSizeAndEmptyResultsLists)
{
    QMotionSearchGetStateRes res;
    res.device = QStringLiteral("d1");
    res.error = QStringLiteral("Timeout!");
    res.user = QStringLiteral("admin");
    QMotionSearchResult withImage;
    withImage.image = QByteArray(321, 'j');
    withImage.motionMask[5] = 200;
    res.results = { withImage, QMotionSearchResult() };
    EXPECT_EQ(binSize(res), 37 + 2 * (2 + 8 + 5) + 4120 + 321 + 4120);
    EXPECT_EQ(bin(res).size(), binSize(res));
    EXPECT_EQ(binSize(QMotionSearchResult()), 4120);
    EXPECT_EQ(binSize(QMotionSearchMetaData()), 4104);
    QMotionSearchGetMetaChannelsRes cams;
    cams.cameras = { 1, 5, 9 };
    EXPECT_EQ(binSize(cams), 4 + 12);
    EXPECT_EQ(binSize(QMotionSearchAddMetaChannelReq()), 4);
    EXPECT_EQ(binSize(QMotionSearchCancelRes()), 0);

    // An empty "results" element, plain or qualified, gives an empty list.
    for (bool qualified : { false, true }) {
        QMotionSearchGetStateRes empty;
        const QByteArray xml = toXml(empty, qualified);
        EXPECT_TRUE(xml.contains(qualified ? "<motion_search_messages:results/>" : "<results/>")
            || xml.contains(qualified ? "<motion_search_messages:results></motion_search_messages:results>"
                                      : "<results></results>"))
            << xml.constData();
        QMotionSearchGetStateRes out = res;
        ASSERT_TRUE(fromXml(xml, out)) << xml.constData();
        EXPECT_TRUE(out.results.isEmpty());
    }
    // Another element among the items fails.
    QByteArray odd = toXml(res);
    odd.replace("</results>", "<other>1</other></results>");
    QMotionSearchGetStateRes out;
    EXPECT_FALSE(fromXml(odd, out));
    // The qualified form declares the family's namespaces.
    const QByteArray qualified = toXml(res, true);
    EXPECT_TRUE(qualified.contains("xmlns:motion_search_messages=")) << qualified.left(300).constData();
    EXPECT_TRUE(qualified.contains("<motion_search_messages:MotionSearchGetStateRes"));
    EXPECT_TRUE(qualified.contains(QByteArray(321, 'j').toHex())) << "the image as hexadecimal text";
}

TEST(MotionSearchMessages, ABinaryBodyThatEndsBetweenTwoFieldsIsRefused)
{
    Registry registry(registerMotionSearchMessages);
    const QByteArray whole = bin(QMotionSearchStartReq());
    struct Row
    {
        const char* label;
        int length;
        bool ok;
    } rows[] = {
        { "empty", 0, false },
        { "after the device", 4, false },
        { "after the camera", 8, false },
        { "inside the mask", 40 + 512, false },
        { "before the timeout", 1065, false },
        { "whole", 1069, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        QIfPtr<IfMotionSearchStart> cmd = registry.byId<IfMotionSearchStart>();
        const QByteArray body = whole.left(row.length);
        QBinIoReader r(body);
        EXPECT_EQ(cmd->readRequest(r), row.ok);
    }
    // A state response announcing two results and holding one.
    QMotionSearchGetStateRes two;
    two.results = { QMotionSearchResult(), QMotionSearchResult() };
    const QByteArray bytes = bin(two);
    QMotionSearchGetStateRes out;
    EXPECT_FALSE(fromBinary(bytes.left(bytes.size() - 4120), out));
    EXPECT_TRUE(fromBinary(bytes, out));
    EXPECT_EQ(out.results.size(), 2);
    // Records without fields read from nothing.
    QMotionSearchCancelRes none;
    EXPECT_TRUE(fromBinary(QByteArray(), none));
}
