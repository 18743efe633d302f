#include "fakekolsserver.h"
#include "nettesting.h"
#include "qkolsrecorderrecords.h"
#include "qmsgsocket.h"
#include "requiretool.h"
#include "testtime.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QtEndian>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

using namespace kols;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

} // namespace

TEST(KolsRecorderRecords, SentRecordsByteForByte)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
        QByteArray expected;
    };
    QKolsDomeCommand dome;
    dome.camera = 3;
    dome.code = 0x0102;
    dome.params[0] = 1.5;
    dome.params[5] = -2.0;
    const Case cases[] = {
        { "channel select", channelSelectRecord(4, 0), hex("0400") },
        { "channel select camera 31", channelSelectRecord(1, 31), hex("011f") },
        { "value 1", int32Record(1), hex("01000000") },
        { "1020 hello", int32Record(1, 1), hex("0100000000000000") },
        { "41 on the event socket", int32Record(1, 2), hex("010000000000000000000000") },
        { "output set", outputSetRecord(5, 1), hex("0501") },
        { "quality", qualityRecord(2, 70, 60, 3), hex("02000000460000003c00000003000000") },
        { "audio mask", audioMaskRecord(0x80000001u), hex("010000800000000000000000") },
        { "codec", codecRecord(7, 5), hex("07000000050000000000000000000000") },
        { "stream size", streamSizeRecord(1, 704, 576), hex("01000000c002000040020000") + QByteArray(32, '\0') },
        { "user presence keeps the low 32 bits", userPresenceRecord(1, 0x123456789aLL),
            hex("01000000000000009a78563400000000" "00000000") },
        { "camera stream", cameraStreamRecord(1, 9), hex("01000000090000000000000000000000") },
        { "dome", dome.toBytes(),
            hex("03000201" "000000000000f83f") + QByteArray(32, '\0') + hex("00000000000000c0") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.bytes.toHex(), c.expected.toHex());
    }
    EXPECT_EQ(dome.toBytes().size(), 52);
    const QKolsDomeCommand back = QKolsDomeCommand::read(dome.toBytes().constData(), 52);
    EXPECT_EQ(back.camera, 3);
    EXPECT_EQ(back.code, 0x0102);
    EXPECT_EQ(back.params[0], 1.5);
    EXPECT_EQ(back.params[5], -2.0);
}

TEST(KolsRecorderRecords, ReceivedRecordsShortAreZeroFilledLongAreCut)
{
    QKolsLoginReply reply;
    reply.audioArchiveMask = 0x11;
    reply.protocolVersion = 25;
    reply.cameraMask = 0xf;
    reply.archiveMask = 0x3;
    reply.inputMask = 0x7;
    reply.outputMask = 0x1;
    reply.subProtocol = 26;
    reply.result = 0;
    reply.audioMask = 0x2;
    reply.serverName = QByteArray(40, 'n');
    const QByteArray full = reply.toBytes();
    ASSERT_EQ(full.size(), 80);
    const QKolsLoginReply read = QKolsLoginReply::read(full.constData(), full.size());
    EXPECT_EQ(read.protocolVersion, 25);
    EXPECT_EQ(read.subProtocol, 26);
    EXPECT_EQ(read.audioMask, 0x2u);
    EXPECT_EQ(read.serverName, QByteArray(29, 'n')) << "at most 29 characters";

    // Cut after the camera mask: the rest reads as zero.
    const QKolsLoginReply shortOne = QKolsLoginReply::read(full.constData(), 12);
    EXPECT_EQ(shortOne.cameraMask, 0xfu);
    EXPECT_EQ(shortOne.archiveMask, 0u);
    EXPECT_EQ(shortOne.serverName, QByteArray());
    // Extra bytes are ignored.
    const QByteArray longer = full + QByteArray(100, 'x');
    EXPECT_EQ(QKolsLoginReply::read(longer.constData(), longer.size()).serverName, QByteArray(29, 'n'));

    // Camera status: the name ends at byte 34 whatever follows.
    QByteArray status(40, 'z');
    status[0] = 4;
    status[1] = char(QKolsCameraStatus::State2 | QKolsCameraStatus::ArchivePresent);
    const QKolsCameraStatus s = QKolsCameraStatus::read(status.constData(), status.size());
    EXPECT_EQ(s.camera, 4);
    EXPECT_EQ(s.flags, 0x24);
    EXPECT_EQ(s.name, QByteArray(29, 'z'));
    EXPECT_EQ(QKolsCameraStatus::read(status.constData(), 8).name, QByteArray("zzz"));

    // Names: inputs and outputs hold 29 characters behind a byte, audio 31 behind an int32.
    const QByteArray io = QByteArray(1, 2) + QByteArray(40, 'i');
    EXPECT_EQ(QKolsChannelName::readIo(io.constData(), io.size()).name.size(), 29);
    EXPECT_EQ(QKolsChannelName::readIo(io.constData(), io.size()).number, 2);
    const QByteArray audio = hex("05000000") + QByteArray(50, 'a');
    EXPECT_EQ(QKolsChannelName::readAudio(audio.constData(), audio.size()).name.size(), 31);
    EXPECT_EQ(QKolsChannelName::readAudio(audio.constData(), audio.size()).number, 5);

    // Server text and user presence are taken only at their exact sizes.
    QByteArray text(276, '\0');
    for (int k = 0; k < 128; ++k)
        text[2 * k] = 'T';
    QKolsServerText serverText;
    EXPECT_TRUE(QKolsServerText::read(text.constData(), 276, serverText));
    EXPECT_EQ(serverText.text, QString(127, QLatin1Char('T'))) << "unit 127 reads as zero";
    EXPECT_FALSE(QKolsServerText::read(text.constData(), 275, serverText));
    QKolsUserPresence presence;
    const QByteArray p = hex("02000000" "78563412") + QByteArray(12, '\0');
    EXPECT_TRUE(QKolsUserPresence::read(p.constData(), 20, presence));
    EXPECT_EQ(presence.state, 2);
    EXPECT_EQ(presence.time, 0x12345678u);
    EXPECT_FALSE(QKolsUserPresence::read(p.constData(), 19, presence));
    EXPECT_FALSE(QKolsUserPresence::read((p + "x").constData(), 21, presence));

    // Channel states skip four bytes; PTZ entries hold a 32-unit name.
    const QByteArray states = hex("01000000ffffffff04000000");
    EXPECT_EQ(QKolsChannelStates::read(states.constData(), 12).motion, 1u);
    EXPECT_EQ(QKolsChannelStates::read(states.constData(), 12).signal, 4u);
    EXPECT_EQ(QKolsChannelStates::read(states.constData(), 8).signal, 0u);
    QByteArray ptz(80, '\0');
    ptz[0] = 2;
    ptz[4] = 7;
    ptz[8] = 1;
    for (int k = 0; k < 32; ++k)
        ptz[16 + 2 * k] = 'p';
    const QKolsPtzEntry entry = QKolsPtzEntry::read(ptz.constData(), ptz.size());
    EXPECT_EQ(entry.camera, 2);
    EXPECT_EQ(entry.type, 7);
    EXPECT_TRUE(entry.adminOnly);
    EXPECT_EQ(entry.name, QString(31, QLatin1Char('p')));

    // The frame header is 21 packed bytes.
    QKolsFrameHeader header;
    header.time = 116444736000000000LL;
    header.metaSize = 12;
    header.camera = 3;
    header.flags = QKolsFrameHeader::Key | QKolsFrameHeader::Mark;
    header.total = 1000;
    const QByteArray hb = header.toBytes();
    EXPECT_EQ(hb.toHex(), QByteArray("00803ed5deb19d01" "0000" "0c000000" "03" "41" "00" "e8030000"));
    const QKolsFrameHeader hr = QKolsFrameHeader::read(hb.constData(), hb.size());
    EXPECT_EQ(hr.time, header.time);
    EXPECT_EQ(hr.total, 1000);
    EXPECT_EQ(hr.metaSize, 12);
    EXPECT_EQ(QKolsFrameHeader::read(hb.constData(), 17).total, 0);
}

// Records sent on a real socket arrive at the independent fake as the same bytes; the fake reads
// the dome command with its own layout.
TEST(KolsRecorderRecords, FakeServerReceivesTheBytesAndReadsTheDomeCommand)
{
    FakeKolsServer fake;
    if (!fake.start()) {
        HUX_SKIP_WITHOUT_TOOL() << "python3 or the fake server is missing";
    }
    QNetTestLoop loop;
    QMsgRecorder client;
    fake.setSpin([&] { loop.io.run_for(std::chrono::milliseconds(2)); });
    QIfPtr<QMsgSocket> socket(new QMsgSocket(1, loop.io, &client));
    socket->connectToHost("127.0.0.1", fake.port());
    ASSERT_TRUE(fake.waitFor([&] { return client.hasState(1, IfMsgSocket::Connected); }));

    QKolsDomeCommand dome;
    dome.camera = 12;
    dome.code = 33;
    const double params[6] = { 0.25, -1, 3.5e10, 0, 1e-9, 42 };
    std::copy(params, params + 6, dome.params);
    const QByteArray quality = qualityRecord(1, 2, 3, 4);
    socket->send(DomeKind, dome.toBytes().constData(), 52);
    socket->send(QualityKind, quality.constData(), quint32(quality.size()));
    ASSERT_TRUE(fake.waitFor([&] { return fake.frames(QualityKind).size() == 1; }));
    EXPECT_EQ(fake.frames(DomeKind).first().data, dome.toBytes());
    EXPECT_EQ(fake.frames(QualityKind).first().data, quality);
    const QJsonObject seen = fake.events(QStringLiteral("dome")).first();
    EXPECT_EQ(seen.value("camera").toInt(), 12);
    EXPECT_EQ(seen.value("code").toInt(), 33);
    const QJsonArray got = seen.value("params").toArray();
    ASSERT_EQ(got.size(), 6);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(got[k].toDouble(), params[k]);
    socket->abort();
}

// A test busy elsewhere reads none of the fake's reports for a while (the screen of a road), and the
// pipe they go through fills. A recorder answers its clients all the same: a request that follows a
// flood of frames, each one reported, on the same socket is answered, and every report is read
// afterwards, none lost.
TEST(KolsRecorderRecords, FakeServerAnswersWhileTheTestReadsNoneOfItsReports)
{
    FakeKolsServer fake;
    if (!fake.start()) {
        HUX_SKIP_WITHOUT_TOOL() << "python3 or the fake server is missing";
    }
    const auto frame = [](quint32 kind, const QByteArray& payload) {
        return qFrameHeader(kind, quint32(payload.size())) + payload;
    };
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), fake.port());
    ASSERT_TRUE(client.waitForConnected(hux_test::scaledMsec(5000)));
    // About 1.4 MB of reports (each frame's payload as hex), many times what a pipe holds.
    constexpr int kFrames = 3000;
    constexpr quint32 kFloodKind = 9999;
    const QByteArray payload(200, 'f');
    for (int i = 0; i < kFrames; ++i)
        client.write(frame(kFloodKind, payload));
    // Then a request of an interface the fake cannot make: answered with status 7 (1503: the
    // command's identifier, then the status).
    const QByteArray cid = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray name = QByteArray("o\0b\0j\0", 6);
    QByteArray request = cid + QByteArray(16, '\x42') + QByteArray(4, '\0') + name;
    qToLittleEndian(quint32(name.size()), request.data() + 32);
    client.write(frame(1502, request));
    QByteArray answer;
    for (QDeadlineTimer answered = hux_test::scaledDeadline(10000); answer.size() < 28 && !answered.hasExpired();) {
        if (client.bytesToWrite() > 0)
            client.waitForBytesWritten(20);
        client.waitForReadyRead(20);
        answer += client.readAll();
    }
    ASSERT_GE(answer.size(), 28) << "no answer while the reports were not read";
    EXPECT_EQ(qFromLittleEndian<quint32>(answer.constData()), 1503u);
    EXPECT_EQ(answer.mid(8, 16).toHex(), cid.toHex());
    EXPECT_EQ(qFromLittleEndian<quint32>(answer.constData() + 24), 7u);

    ASSERT_TRUE(fake.waitFor([&] { return !fake.events(QStringLiteral("request")).isEmpty(); }, 30000))
        << fake.frames(kFloodKind).size() << " of " << kFrames << " frames reported";
    EXPECT_EQ(fake.frames(kFloodKind).size(), kFrames);
    for (const FakeKolsServer::Frame& f : fake.frames(kFloodKind))
        ASSERT_EQ(f.data, payload);
    EXPECT_EQ(fake.events(QStringLiteral("request")).size(), 1);
}
