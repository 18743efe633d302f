#include "general/qgeneralmessages.h"

#include "generaltestkit.h"

#include <gtest/gtest.h>

#include <QtCore/QtEndian>

using namespace GeneralTestKit;

namespace {

struct Row
{
    const char* name;
    const char* iid; // null: the identifier the channel-state pair declares
    bool command;
    int classNumber;
};

// The family's table, in registration order.
const Row kGeneral[] = {
    { "InitObjectStateMsg", nullptr, false, 0 },
    { "PtzPresetListState", "{1480E00C-26F8-4A46-85D9-1DA4AB02D1D3}", false, 0 },
    { "PtzCmdListState", "{21B0B03D-1AA8-4B12-BC8F-1591D242FF27}", false, 0 },
    { "PtzAutopanState", "{50646C69-6AC6-4BC4-9D19-BAC9534B34AE}", false, 0 },
    { "ChannelStateNotify", nullptr, false, 0 },
    { "OutputNotify", "{06EDBE97-D9B5-4EBE-8DA7-146D147ABDE5}", false, 0 },
    { "InputNotify", "{7DB3AFC2-A1F6-4ADF-A58C-60689BA16352}", false, 0 },
    { "AudioBackDataMsg", "{CBBC0671-EE68-4F69-A690-819C31FF7C45}", false, 0 },
    { "AudioBackSessionStateNotify", "{F4C560BB-83ED-40E5-B8AA-9C2E157BADCD}", false, 0 },
    { "AudioPlayedChannelsNotify", "{BCB0DB45-786E-481B-9340-62F9924D244D}", false, 0 },
    { "AudioPlaybackSettings", "{DB4B03B0-D11B-4D1B-A70C-59AA1C907F17}", false, 0 },
    { "UserPresenceMsg", "{B37D993F-332B-4399-A0D4-0232E80D1C0B}", false, 0 },
    { "SetOutput", "{66AFD260-5A20-4848-8B01-D70FA89BF83E}", true, 2 },
    { "PtzCmd", "{87265199-B8D7-4D32-89D3-EB6E4404C305}", true, 0 },
    { "PtzMoveCmd", "{36E9A945-C733-4E77-AC51-1590F6904CAC}", true, 0 },
    { "PtzZoomCmd", "{01E428C1-396B-499A-80A0-7EBC3DD54050}", true, 0 },
    { "PtzMoveZoomCmd", "{4B06C379-3FF4-41BF-8770-E1DC18D6A771}", true, 0 },
    { "PtzFocusCmd", "{72CCF156-8D56-422E-8386-DE3AF5ABE9C5}", true, 0 },
    { "PtzIrisCmd", "{342B7FB5-A67B-4B30-A870-6F68B7C98692}", true, 0 },
    { "PtzPresetSaveCmd", "{596262F1-C51C-4763-AC4F-03BFF5FCA6C7}", true, 1 },
    { "PtzPresetRecallCmd", "{0CED6D44-8034-4359-A2A0-80E9A2C82230}", true, 0 },
    { "PtzSetPresetNameCmd", "{48AA5311-0060-4ECB-8EA2-8C93391ED915}", true, 1 },
    { "PtzDelPresetNameCmd", "{7D3A97EB-85AD-457E-B570-D404D069F070}", true, 1 },
    { "PtzAbsoluteMoveCmd", "{E3324719-7FC2-4018-80FA-6B58F6B9F7EE}", true, 0 },
    { "PtzCenterOnPosCmd", "{9951CD2E-1635-4F25-9EF7-0CE08D626868}", true, 0 },
    { "PtzRelativeMoveCmd", "{1971F843-965E-47CF-9A55-B37EC537E0CA}", true, 0 },
    { "PtzAbsoluteZoomCmd", "{F52A4006-120F-4189-BD8B-D53D8970B7AB}", true, 0 },
    { "PtzAbsoluteFocusCmd", "{11D6F77F-62AA-4E6F-B6A0-D052FA6A3AC5}", true, 0 },
    { "PtzSetHomePositionCmd", "{D98B61D9-4953-4EE7-8DC5-611BFDC29749}", true, 1 },
    { "PtzGotoHomePositionCmd", "{F0EB3773-B9AB-4152-8151-5A4332AD895F}", true, 0 },
    { "PtzStartPresetTourCmd", "{13888A2D-15EF-45B9-984E-F16D350351A0}", true, 0 },
    { "PtzStopPresetTourCmd", "{F64734F9-2CFD-41C2-A777-EAAD793D64A3}", true, 0 },
    { "PtzSendAuxCommandCmd", "{CE670B92-1618-4564-9E7E-2CF671131EE8}", true, 0 },
    { "PtzAutopanCmd", "{04AE8FC7-5C00-44E7-BA85-BFCB74F66B66}", true, 0 },
    { "SnapshotGet", "{11023C9D-0DF8-477C-8CD0-8B2CE80DFB4A}", true, 0 },
    { "InputGetState", "{D8C0B7E3-0F9F-47FE-9953-FBB59D0E0A04}", true, 0 },
    { "OutputGetState", "{2B13451C-26DC-4086-9460-3A8EE5F3891C}", true, 0 },
    { "OutputConfigGet", "{3B6971F2-67DF-46AB-81C3-9213AD63F23E}", true, 0 },
    { "OutputConfigSet", "{DD5F155B-05A4-49F4-930D-1E16D9AF43EF}", true, 1 },
    { "OutputActivate", "{3C127191-C080-4061-BC54-9116D01EDD6E}", true, 0 },
    { "InputConfigSet", "{C370249B-0009-4E60-BFA9-62D4230A83B1}", true, 0 },
    { "InputConfigGet", "{497BA2EC-FC28-4039-A26B-4B52958C8931}", true, 0 },
    { "AudioBackDataCmd", "{026D5BEF-6CC8-494F-A452-F23C0664CFBC}", true, 0 },
    { "AudioBackGetSounds", "{4CBA1E65-3896-4D3D-AEE5-487794F16071}", true, 0 },
    { "AudioBackAddSound", "{071BBC17-9442-4843-BBBC-6CC23CF7E2EE}", true, 1 },
    { "AudioBackGetSound", "{9CA7DCA2-EBE6-490A-BFF4-43547CFD41F2}", true, 0 },
    { "AudioBackRemoveSound", "{311DFE80-E772-42A3-B5D6-96243F447099}", true, 1 },
    { "AudioBackPlaySound", "{4E947D27-B2A2-44E3-8593-0AC4CBD26D8A}", true, 0 },
    { "AudioGetDevices", "{F7215E9E-FB90-4801-9A71-4122637BF271}", true, 0 },
    { "AudioSetDevice", "{01F020A8-33B1-46F7-8C19-2FF280E0E776}", true, 1 },
    { "AudioGetDevice", "{34599CEA-E73D-45EA-A9B9-8E3271C69EAD}", true, 0 },
    { "AudioGetVolume", "{4FF8E951-57EB-4B64-AD67-1568D24F886D}", true, 0 },
    { "AudioSetVolume", "{2DEB0175-1D10-4D91-92CA-F3E34EF1C956}", true, 0 },
    { "AudioGetAudioChannel", "{7D3467A6-8E27-4C43-9229-044DDDB22632}", true, 0 },
    { "AudioSetAudioChannel", "{CBFA0560-F93D-4CE0-A846-6C0066F6AD1E}", true, 0 },
    { "AudioSetPlayedChannels", "{208B6909-F0DA-4D14-8ED4-4665EBF294D2}", true, 0 },
    { "AudioEnablePlayedChannels", "{83DA6B51-540E-4A9B-B46D-98BC2220CE9C}", true, 0 },
    { "AudioGetPlayedChannels", "{D6DADCDB-58AB-4C03-88A1-094A817FC5F6}", true, 0 },
    { "AudioSetMuted", "{73B41E10-4A3F-44FD-BEA4-8168A58FD078}", true, 0 },
    { "AudioGetMuted", "{0396DE0B-B967-46AB-8383-10B20B470B9E}", true, 0 },
    { "AudioBackPlayBeep", "{C5C2308D-4A69-448E-8CDF-3D9930CF4958}", true, 0 },
    { "AudioMicrophoneGetLocalPlayConfig", "{02F36D86-689E-44D6-800D-567982B3680E}", true, 0 },
    { "AudioMicrophoneSetLocalPlayEnabled", "{08322A0E-2CA7-4DD2-BE76-7B42F1AC8ACD}", true, 1 },
};

QGuid iidOf(const Row& row)
{
    if (row.iid)
        return QGuid(row.iid);
    return QByteArray(row.name) == "InitObjectStateMsg" ? IfInitObjectStateMsg::IID
                                                        : IfChannelStateNotify::IID;
}

class GeneralFamily : public FamilyFixture
{
protected:
    void SetUp() override
    {
        m_manager.init(&m_app);
        registerGeneralMessages(&m_manager);
    }
};

} // namespace

TEST_F(GeneralFamily, RegistersTheTableInOrderAndCreatesBothWays)
{
    ASSERT_EQ(m_manager.order.size(), std::size(kGeneral));
    for (size_t i = 0; i < std::size(kGeneral); ++i) {
        const Row& row = kGeneral[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_manager.order[i].first, row.name);
        EXPECT_EQ(m_manager.order[i].second, iidOf(row));
        IfMsgBase* byName = nullptr;
        ASSERT_TRUE(m_manager.create(row.name, &byName));
        auto a = QIfPtr<IfMsgBase>::adopt(byName);
        IfMsgBase* byId = nullptr;
        ASSERT_TRUE(m_manager.create(iidOf(row), &byId));
        auto b = QIfPtr<IfMsgBase>::adopt(byId);
        for (IfMsgBase* m : { a.get(), b.get() }) {
            EXPECT_STREQ(m->name(), row.name);
            EXPECT_EQ(*m->interfaceId(), iidOf(row));
            EXPECT_EQ(m->isCommand(), row.command);
            EXPECT_EQ(m->auditFlags(), row.classNumber);
            EXPECT_EQ(m->auditValue(), 0);
            void* own = nullptr;
            ASSERT_TRUE(m->queryInterface(iidOf(row), &own));
            static_cast<IfMsgBase*>(own)->release();
            void* base = nullptr;
            ASSERT_TRUE(m->queryInterface(row.command ? IfCmd::IID : IfMsg::IID, &base));
            static_cast<IfMsgBase*>(base)->release();
        }
    }
    // A second registration (the GUI plugins repeat it) keeps every first allocator.
    const size_t before = m_manager.order.size();
    registerGeneralMessages(&m_manager);
    registerGeneralMessages(nullptr);
    EXPECT_EQ(m_manager.names().size(), int(before));
}

TEST_F(GeneralFamily, SetOutputTellsOnFromOff)
{
    auto set = make<IfSetOutput>("SetOutput");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->auditValue(), 0);
    set->req().on = true;
    EXPECT_EQ(set->auditValue(), 1);
}

TEST_F(GeneralFamily, EveryTypeRoundTripsInEachEncodingAndPassesXmllintAndJq)
{
    Forms forms;
#define Q_MSG(Name) roundTripNotification(forms, #Name, make<If##Name>(#Name), make<If##Name>(#Name));
#define Q_CMD(Name) roundTripCommand(forms, #Name, make<If##Name>(#Name), make<If##Name>(#Name));
    Q_MSG(PtzPresetListState)
    Q_MSG(PtzCmdListState) Q_MSG(PtzAutopanState) Q_MSG(OutputNotify) Q_MSG(InputNotify)
        Q_MSG(AudioBackDataMsg) Q_MSG(AudioBackSessionStateNotify) Q_MSG(AudioPlayedChannelsNotify) Q_MSG(
            AudioPlaybackSettings) Q_MSG(UserPresenceMsg) Q_MSG(InitObjectStateMsg) Q_MSG(ChannelStateNotify)
            Q_CMD(SetOutput) Q_CMD(PtzCmd) Q_CMD(PtzMoveCmd) Q_CMD(PtzZoomCmd) Q_CMD(PtzMoveZoomCmd) Q_CMD(
                PtzFocusCmd) Q_CMD(PtzIrisCmd) Q_CMD(PtzPresetSaveCmd) Q_CMD(PtzPresetRecallCmd)
                Q_CMD(PtzSetPresetNameCmd) Q_CMD(PtzDelPresetNameCmd) Q_CMD(PtzAbsoluteMoveCmd) Q_CMD(
                    PtzCenterOnPosCmd) Q_CMD(PtzRelativeMoveCmd) Q_CMD(PtzAbsoluteZoomCmd)
                    Q_CMD(PtzAbsoluteFocusCmd) Q_CMD(PtzSetHomePositionCmd) Q_CMD(
                        PtzGotoHomePositionCmd) Q_CMD(PtzStartPresetTourCmd) Q_CMD(PtzStopPresetTourCmd)
                        Q_CMD(PtzSendAuxCommandCmd) Q_CMD(PtzAutopanCmd) Q_CMD(SnapshotGet) Q_CMD(
                            InputGetState) Q_CMD(OutputGetState) Q_CMD(OutputConfigGet) Q_CMD(OutputConfigSet)
                            Q_CMD(OutputActivate) Q_CMD(InputConfigSet) Q_CMD(InputConfigGet) Q_CMD(
                                AudioBackDataCmd) Q_CMD(AudioBackGetSounds) Q_CMD(AudioBackAddSound)
                                Q_CMD(AudioBackGetSound) Q_CMD(AudioBackRemoveSound) Q_CMD(AudioBackPlaySound)
                                    Q_CMD(AudioGetDevices) Q_CMD(AudioSetDevice) Q_CMD(AudioGetDevice) Q_CMD(
                                        AudioGetVolume) Q_CMD(AudioSetVolume) Q_CMD(AudioGetAudioChannel)
                                        Q_CMD(AudioSetAudioChannel) Q_CMD(AudioSetPlayedChannels) Q_CMD(
                                            AudioEnablePlayedChannels) Q_CMD(AudioGetPlayedChannels)
                                            Q_CMD(AudioSetMuted) Q_CMD(AudioGetMuted) Q_CMD(AudioBackPlayBeep)
                                                Q_CMD(AudioMicrophoneGetLocalPlayConfig)
                                                    Q_CMD(AudioMicrophoneSetLocalPlayEnabled)
#undef Q_MSG
#undef Q_CMD
                                                        EXPECT_EQ(forms.xmlCount(), 2 * (12 + 2 * 51));
    forms.expectWellFormedXml();
    // jq reads back exactly what was written, and the maps as [key, value] pairs in key order.
    EXPECT_EQ(forms.jq("."), QJsonValue(forms.json()));
    EXPECT_EQ(
        forms.jq(".[\"PtzPresetListState.data\"].presets | map(.[0])"), QJsonValue(QJsonArray { -2, 7 }));
    EXPECT_EQ(forms.jq(".[\"PtzCmdListState.data\"].commands[1][1] | keys | length"), QJsonValue(9));
    EXPECT_EQ(forms.jq(".[\"PtzMoveCmd.req\"].panSpeed"), QJsonValue(-3));
    EXPECT_EQ(forms.jq(".[\"SnapshotGet.req\"].time"), QJsonValue(double((qint64(1) << 40) + 1)));
    EXPECT_EQ(forms.jq(".[\"PtzGotoHomePositionCmd.req\"] | length"), QJsonValue(0));
}

TEST(GeneralFamilyRecords, GoldenBinaryForms)
{
    QPtzMove move;
    move.panSpeed = 400;
    move.tiltSpeed = -150;
    EXPECT_EQ(QBinIoWriter::toBytes(move), hex("90 01 00 00 6A FF FF FF"));

    QPtzStopPresetTour stop;
    stop.pause = true;
    stop.tour = 2;
    EXPECT_EQ(QBinIoWriter::toBytes(stop), hex("01 02 00 00 00"));

    QPtzSetPresetName name;
    name.preset = 3;
    name.name = "abcd";
    EXPECT_EQ(QBinIoWriter::toBytes(name), hex("03000000 04000000 6100 6200 6300 6400"));

    QPtzPresetListData presets;
    presets.presets.insert(1, "A");
    EXPECT_EQ(QBinIoWriter::toBytes(presets), hex("01000000 01000000 01000000 4100"));

    // One command entry, key 0, a name of five code units, the rest at defaults: 51 bytes.
    QPtzCmdListData commands;
    QPtzCmdListItem item;
    item.name = "Wiper";
    commands.commands.insert(0, item);
    const QByteArray expected = hex("01000000 00000000 05000000 5700 6900 7000 6500 7200 00000000 00000000"
                                    "00000000 00000000 00000000 00000000 00 00000000");
    ASSERT_EQ(expected.size(), 51);
    EXPECT_EQ(binSize(commands), 51);
    EXPECT_EQ(QBinIoWriter::toBytes(commands), expected);

    QPtzRequest request;
    EXPECT_EQ(binSize(request), 28);
    EXPECT_EQ(binSize(QPtzResponse()), 0);
    EXPECT_EQ(QBinIoWriter::toBytes(QPtzSendAuxCommand()), hex("00000000"));

    QAudioSetVolumeReq volume;
    volume.volume = 55;
    EXPECT_EQ(QBinIoWriter::toBytes(volume), hex("37 00 00 00"));
    QAudioPlaybackSettingsData playback;
    EXPECT_EQ(QBinIoWriter::toBytes(playback), hex("00 00 00 00 01"));
    playback.audioChannels = { 1, 3 };
    playback.enabled = false;
    EXPECT_EQ(QBinIoWriter::toBytes(playback), hex("02 00 00 00 01 00 00 00 03 00 00 00 00"));
    QAudioGetAudioChannelRes channel;
    channel.channelId = "ab";
    channel.mode = 1;
    EXPECT_EQ(QBinIoWriter::toBytes(channel), hex("02 00 00 00 61 00 62 00 00 00 00 00 01 00 00 00"));
    QAudioPlayedChannelsData played;
    played.channelIds = QStringList { "x" };
    played.muted = true;
    EXPECT_EQ(QBinIoWriter::toBytes(played), hex("01 00 00 00 01 00 00 00 78 00 01"));

    QAudioBackData back;
    back.sessionId = "s1";
    back.data = "abc";
    EXPECT_EQ(binSize(back), 20 + 4 + 3);

    QSnapshotGetRequest snapshot;
    const QByteArray snap = QBinIoWriter::toBytes(snapshot);
    ASSERT_EQ(snap.size(), 30);
    EXPECT_EQ(snap.mid(17, 4), hex("FFFFFFFF")); // quality -1 after time, archive, options, format
    QUserPresenceData presence;
    presence.deviceId = "d";
    EXPECT_EQ(binSize(presence), 18);
    EXPECT_EQ(binSize(QOutputConfigGetRes()), 6);
    EXPECT_EQ(binSize(QSnapshotGetResponse()), 28);
}

TEST_F(GeneralFamily, OutputNotifyWrapsWithItsIdentifierInRfc4122Order)
{
    auto notify = make<IfOutputNotify>("OutputNotify");
    ASSERT_TRUE(notify);
    notify->data().state = true;
    EXPECT_EQ(qGuidToRfc4122(*notify->interfaceId()), hex("06 ED BE 97 D9 B5 4E BE 8D A7 14 6D 14 7A BD E5"));
    QBinIoWriter w(notify->dataSize());
    ASSERT_TRUE(notify->writeData(w));
    EXPECT_EQ(w.bytes(), hex("01 00"));

    // Unwrapped by identifier through the registry, the bytes rebuild an equal notification.
    IfMsgBase* created = nullptr;
    ASSERT_TRUE(m_manager.create(qGuidFromRfc4122(hex("06EDBE97D9B54EBE8DA7146D147ABDE5")), &created));
    auto base = QIfPtr<IfMsgBase>::adopt(created);
    IfOutputNotify* again = nullptr;
    ASSERT_TRUE(base->queryInterface(IfOutputNotify::IID, reinterpret_cast<void**>(&again)));
    auto rebuilt = QIfPtr<IfOutputNotify>::adopt(again);
    const QByteArray bytes = w.bytes();
    QBinIoReader r(bytes);
    ASSERT_TRUE(rebuilt->readData(r));
    EXPECT_TRUE(rebuilt->data().state);
    EXPECT_FALSE(rebuilt->data().changed);
}

TEST_F(GeneralFamily, NewMessagesHoldTheirDefaults)
{
    auto playback = make<IfAudioPlaybackSettings>("AudioPlaybackSettings");
    ASSERT_TRUE(playback);
    EXPECT_TRUE(playback->data().enabled);
    EXPECT_TRUE(playback->data().audioChannels.isEmpty());
    EXPECT_EQ(playback->dataToJson(),
        QJsonValue(QJsonObject { { "audioChannels", QJsonArray() }, { "enabled", true } }));
    QByteArray text;
    {
        QXmlStreamWriter stream(&text);
        QXmlIoWriter writer(&stream);
        playback->writeDataXml(writer);
    }
    EXPECT_EQ(text,
        "<AudioPlaybackSettingsData><audioChannels/><enabled>true</enabled></AudioPlaybackSettingsData>");

    auto snapshot = make<IfSnapshotGet>("SnapshotGet");
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->req().quality, -1);
    EXPECT_EQ(snapshot->requestSize(), 30);
    EXPECT_TRUE(toXml(snapshot->req()).contains("<quality>-1</quality>"));
    QSnapshotGetRequest back;
    back.quality = 5;
    ASSERT_TRUE(fromXml(toXml(QSnapshotGetRequest()), back));
    EXPECT_EQ(back.quality, -1);
    EXPECT_EQ(toJson(QSnapshotGetRequest()),
        (QJsonObject { { "time", 0 }, { "archive", false }, { "options", 0 }, { "format", "" },
            { "quality", -1 }, { "precise", false }, { "width", 0 }, { "height", 0 } }));

    auto cmd = make<IfPtzCmd>("PtzCmd");
    ASSERT_TRUE(cmd);
    EXPECT_EQ(cmd->requestSize(), 28);
    EXPECT_EQ(toJson(cmd->req()),
        QJsonObject({ { "type", 0 }, { "param0", 0 }, { "param1", 0 }, { "param2", 0 }, { "param3", 0 },
            { "param4", 0 }, { "param5", 0 } }));
    auto channel = make<IfAudioSetAudioChannel>("AudioSetAudioChannel");
    ASSERT_TRUE(channel);
    EXPECT_TRUE(channel->req().channelId.isEmpty());
    EXPECT_EQ(channel->req().mode, 0);
}

TEST(GeneralFamilyRecords, ShortBinaryInputKeepsDefaultsAndRejectsCutFields)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool ok;
    };
    const QByteArray moveBytes = hex("90 01 00 00 6A FF FF FF");
    for (const Case& c : { Case { "empty", {}, true }, Case { "pan only", moveBytes.left(4), true },
             Case { "inside tilt", moveBytes.left(6), false } }) {
        SCOPED_TRACE(c.what);
        QPtzMove move;
        EXPECT_EQ(fromBinary(c.bytes, move), c.ok);
        if (c.ok) {
            EXPECT_EQ(move.panSpeed, c.bytes.isEmpty() ? 0 : 400);
            EXPECT_EQ(move.tiltSpeed, 0);
        }
    }
    QPtzRequest request;
    ASSERT_TRUE(fromBinary(hex("05000000 01000000 02000000"), request));
    EXPECT_EQ(request.param1, 2);
    EXPECT_EQ(request.param2, 0);
    ASSERT_TRUE(fromBinary(QByteArray(28, '\x01') + "xy", request));
    EXPECT_EQ(request.param5, 0x01010101);

    QPtzAutopanReq autopan;
    autopan.active = true;
    autopan.clear();
    ASSERT_TRUE(fromBinary(QByteArray(), autopan));
    EXPECT_FALSE(autopan.active);
    ASSERT_TRUE(fromBinary(hex("07"), autopan)); // any non-zero byte is true
    EXPECT_TRUE(autopan.active);

    // The string is one field: a count alone is accepted, a cut body is not.
    QPtzSendAuxCommand aux;
    EXPECT_TRUE(fromBinary(hex("02000000"), aux));
    EXPECT_TRUE(aux.command.isEmpty());
    EXPECT_FALSE(fromBinary(hex("02000000 4100"), aux));
    ASSERT_TRUE(fromBinary(hex("02000000 4100 4200"), aux));
    EXPECT_EQ(aux.command, "AB");
    QPtzSendAuxCommand negative;
    EXPECT_FALSE(fromBinary(hex("FFFFFFFF 4100"), negative));

    // Command lists: complete entries survive a cut; a cut inside a key fails.
    QPtzCmdListData two;
    QPtzCmdListItem item;
    item.name = "Wiper";
    two.commands.insert(0, item);
    two.commands.insert(4, item);
    QByteArray bytes = QBinIoWriter::toBytes(two);
    bytes[0] = 2;
    const int first = 4 + 4 + 43;
    QPtzCmdListData back;
    ASSERT_TRUE(fromBinary(bytes.left(first), back));
    EXPECT_EQ(back.commands.keys(), QList<qint32>({ 0 }));
    ASSERT_TRUE(fromBinary(bytes.left(first + 4), back));
    EXPECT_EQ(back.commands.keys(), QList<qint32>({ 0 }));
    ASSERT_TRUE(fromBinary(bytes.left(first + 4 + 4), back)); // right after the second name's count
    EXPECT_EQ(back.commands.size(), 1);
    EXPECT_FALSE(fromBinary(bytes.left(first + 2), back));
    ASSERT_TRUE(fromBinary(bytes, back));
    EXPECT_EQ(back.commands.keys(), QList<qint32>({ 0, 4 }));
    EXPECT_EQ(back.commands.value(4).name, "Wiper");
    // A hostile or negative count costs nothing.
    ASSERT_TRUE(fromBinary(hex("FFFFFF7F"), back));
    EXPECT_TRUE(back.commands.isEmpty());
    QPtzPresetListData presets;
    presets.presets.insert(9, "x");
    ASSERT_TRUE(fromBinary(hex("FFFFFFFF"), presets));
    EXPECT_TRUE(presets.presets.isEmpty());
    // A repeated number replaces the earlier name.
    ASSERT_TRUE(fromBinary(hex("02000000 01000000 01000000 4100 01000000 01000000 4200"), presets));
    EXPECT_EQ(presets.presets, (QMap<qint32, QString> { { 1, "B" } }));

    QOutputConfigGetRes config;
    ASSERT_TRUE(fromBinary(hex("01"), config));
    EXPECT_TRUE(config.normallyClosed);
    EXPECT_EQ(config.switchOffAfterSec, 0);
    EXPECT_FALSE(fromBinary(hex("01 05 00"), config));

    QSnapshotGetRequest snapshot;
    ASSERT_TRUE(fromBinary(QByteArray(13, '\0'), snapshot));
    EXPECT_EQ(snapshot.quality, -1);
    EXPECT_TRUE(snapshot.format.isEmpty());

    QAudioSetAudioChannelReq channel;
    ASSERT_TRUE(fromBinary(hex("01000000 6100 03000000"), channel));
    EXPECT_EQ(channel.channelId, "a");
    EXPECT_TRUE(channel.sessionId.isEmpty());
    EXPECT_FALSE(fromBinary(hex("01000000 6100 03000000 6200"), channel));
    QAudioEnablePlayedChannelsReq enable;
    ASSERT_TRUE(fromBinary(hex("01000000 01000000 7800"), enable));
    EXPECT_EQ(enable.channelIds, QStringList { "x" });
    EXPECT_FALSE(enable.enabled);
    QAudioPlaybackSettingsData playback;
    ASSERT_TRUE(fromBinary(hex("01000000 02000000"), playback));
    EXPECT_TRUE(playback.enabled);
    EXPECT_FALSE(fromBinary(hex("01000000 0200"), playback));
    QAudioSetVolumeReq volume;
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(fromBinary(QByteArray(n, '\x01'), volume)) << n;
    QAudioBackAddSoundReq sound;
    ASSERT_TRUE(fromBinary(hex("01000000 6100 02000000 0102"), sound));
    EXPECT_EQ(sound.data, hex("0102"));
    EXPECT_EQ(sound.frequency, 0);
    QChannelStateNotifyData state;
    ASSERT_TRUE(fromBinary(QByteArray(), state));
    EXPECT_TRUE(state.uuid.isEmpty());
}

TEST(GeneralFamilyRecords, JsonReadersAreStrict)
{
    QPtzMove move;
    EXPECT_FALSE(fromJson(QJsonObject(), move));
    ASSERT_TRUE(fromJson(QJsonObject { { "panSpeed", 250.9 }, { "tiltSpeed", -250.9 } }, move));
    EXPECT_EQ(move.panSpeed, 250);
    EXPECT_EQ(move.tiltSpeed, -250);
    EXPECT_FALSE(fromJson(QJsonObject { { "panSpeed", "250" }, { "tiltSpeed", 0 } }, move));
    QPtzAutopanReq autopan;
    EXPECT_FALSE(fromJson(QJsonObject { { "active", 1 } }, autopan));
    for (const QJsonValue& any : { QJsonValue(5), QJsonValue(QJsonArray()), QJsonValue("x") }) {
        QPtzResponse response;
        EXPECT_TRUE(fromJson(any, response));
        QAudioGetVolumeReq volume;
        EXPECT_TRUE(fromJson(any, volume));
        QOutputSetRes set;
        EXPECT_TRUE(fromJson(any, set));
    }
    QAudioSetVolumeReq volume;
    ASSERT_TRUE(fromJson(QJsonObject { { "volume", 42.7 } }, volume));
    EXPECT_EQ(volume.volume, 42);
    ASSERT_TRUE(fromJson(QJsonObject { { "volume", -0.5 } }, volume));
    EXPECT_EQ(volume.volume, 0);
    EXPECT_FALSE(fromJson(QJsonObject { { "volume", "42" } }, volume));
    QAudioSetAudioChannelReq channel;
    EXPECT_FALSE(fromJson(QJsonObject { { "channelId", "c" }, { "sessionId", "s" } }, channel));
    EXPECT_EQ(channel.sessionId, "s");
    QAudioSetMutedReq muted;
    EXPECT_FALSE(fromJson(QJsonObject { { "muted", 1 } }, muted));
    QAudioBackSessionData session;
    EXPECT_FALSE(fromJson(
        QJsonObject { { "sessions", QJsonArray { "a" } }, { "users", QJsonArray { 1 } }, { "state", 0 } },
        session));
    EXPECT_EQ(session.sessions, QStringList { "a" });
    QSnapshotGetRequest snapshot;
    QJsonObject noQuality = toJson(QSnapshotGetRequest());
    noQuality.remove("quality");
    EXPECT_FALSE(fromJson(noQuality, snapshot));
    QPtzPresetRecall recall;
    ASSERT_TRUE(fromJson(QJsonObject { { "position", 2.9 } }, recall));
    EXPECT_EQ(recall.position, 2);

    // Maps: [key, value] pairs, exactly two, a numeric key; the later of two equal keys wins.
    QPtzPresetListData presets;
    ASSERT_TRUE(fromJson(
        QJsonObject { { "presets", QJsonArray { QJsonArray { 5, "a" }, QJsonArray { 5, "b" } } } }, presets));
    EXPECT_EQ(presets.presets, (QMap<qint32, QString> { { 5, "b" } }));
    // A lone array in braces is wrapped in QJsonValue: clang copies QJsonArray { QJsonArray { … } }
    // where gcc nests it.
    for (const QJsonArray& bad : { QJsonArray { QJsonValue(QJsonArray { 1, "a", "b" }) },
             QJsonArray { QJsonValue(QJsonArray { "1", "a" }) }, QJsonArray { QJsonValue(QJsonArray { 1, 2 }) },
             QJsonArray { 3 } }) {
        QPtzPresetListData p;
        EXPECT_FALSE(fromJson(QJsonObject { { "presets", bad } }, p));
    }
    QPtzCmdListData commands;
    commands.commands.insert(5, QPtzCmdListItem());
    commands.commands.insert(1, QPtzCmdListItem());
    commands.commands.insert(3, QPtzCmdListItem());
    const QJsonArray written = toJson(commands).value("commands").toArray();
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written.at(0).toArray().at(0), QJsonValue(1));
    EXPECT_EQ(written.at(2).toArray().at(0), QJsonValue(5));
    QJsonObject entry = toJson(QPtzCmdListItem());
    entry.remove("data");
    QPtzCmdListData back;
    EXPECT_FALSE(
        fromJson(QJsonObject { { "commands",
                     QJsonArray { QJsonArray { 0, toJson(QPtzCmdListItem()) }, QJsonArray { 1, entry } } } },
            back));
    EXPECT_EQ(back.commands.keys(), QList<qint32>({ 0 }));
}

TEST(GeneralFamilyRecords, XmlNamesOrderAndLeniency)
{
    QPtzStopPresetTour stop;
    stop.pause = true;
    stop.tour = 2;
    EXPECT_EQ(toXml(stop), "<PtzStopPresetTour><pause>true</pause><tour>2</tour></PtzStopPresetTour>");
    EXPECT_EQ(toXml(QPtzRequest()).left(13), "<PtzRequest><");
    EXPECT_EQ(toXml(QPtzResponse()), "<PtzResponse/>");
    EXPECT_EQ(toXml(QPtzSetHomePos()), "<PtzSetHomePos/>");
    EXPECT_EQ(toXml(QAudioGetVolumeReq()), "<AudioGetVolumeReq/>");
    EXPECT_EQ(toXml(QPtzSendAuxCommand()), "<PtzSendAuxCommand><command></command></PtzSendAuxCommand>");
    QOutputConfigGetRes config;
    config.switchOffAfterSec = 30;
    config.normalStateAvailable = true;
    EXPECT_EQ(toXml(config),
        "<OutputConfigGetRes><normallyClosed>false</normallyClosed><switchOffAfterSec>30"
        "</switchOffAfterSec><normalStateAvailable>true</normalStateAvailable></OutputConfigGetRes>");

    QPtzPresetListData presets;
    presets.presets.insert(1, "A");
    EXPECT_EQ(toXml(presets),
        "<PtzPresetListData><presets><item><key>1</key><value>A</value></item></presets>"
        "</PtzPresetListData>");
    QPtzCmdListData commands;
    QPtzCmdListItem item;
    item.data = QStringList { "d" };
    commands.commands.insert(0, item);
    const QByteArray qualified = toXml(commands, true);
    EXPECT_TRUE(qualified.startsWith("<general_messages:PtzCmdListData xmlns:base="))
        << qualified.constData();
    EXPECT_TRUE(qualified.contains("<general_messages:commands><general_messages:item><key>0</key><value>"
                                   "<general_messages:name></general_messages:name>"))
        << qualified.constData();
    EXPECT_TRUE(qualified.contains("<general_messages:data><general_messages:item>d</general_messages:item>"
                                   "</general_messages:data></value></general_messages:item>"))
        << qualified.constData();
    QPtzCmdListData back;
    ASSERT_TRUE(fromXml(qualified, back));
    EXPECT_EQ(back.commands.value(0).data, QStringList { "d" });

    struct Case
    {
        const char* text;
        bool ok;
    };
    for (const Case& c : {
             Case { "<PtzMove><panSpeed>1</panSpeed><tiltSpeed>2</tiltSpeed></PtzMove>", true },
             Case {
                 "<x:PtzMove xmlns:x='u'><x:panSpeed>1</x:panSpeed><x:tiltSpeed>2</x:tiltSpeed></x:PtzMove>",
                 true },
             Case { "<PtzMove><tiltSpeed>2</tiltSpeed><panSpeed>1</panSpeed></PtzMove>", false },
             Case { "<PtzMove><panSpeed>1</panSpeed><tiltSpeed>2</tiltSpeed><more/></PtzMove>", false },
             Case { "<PtzMoveCmd><panSpeed>1</panSpeed><tiltSpeed>2</tiltSpeed></PtzMoveCmd>", false },
         }) {
        SCOPED_TRACE(c.text);
        QPtzMove move;
        EXPECT_EQ(fromXml(QByteArray(c.text), move), c.ok);
        if (c.ok) {
            EXPECT_EQ(move.tiltSpeed, 2);
        }
    }
    QPtzRequest request;
    EXPECT_FALSE(fromXml(QByteArray("<PtzCmd><type>1</type></PtzCmd>"), request));
    QPtzZoom zoom;
    zoom.zoomSpeed = 9;
    ASSERT_TRUE(fromXml(QByteArray("<PtzZoom><zoomSpeed>fast</zoomSpeed></PtzZoom>"), zoom));
    EXPECT_EQ(zoom.zoomSpeed, 0);
    QPtzStopPresetTour tour;
    ASSERT_TRUE(fromXml(
        QByteArray("<PtzStopPresetTour><pause>True</pause><tour>abc</tour></PtzStopPresetTour>"), tour));
    EXPECT_FALSE(tour.pause);
    QPtzAutopanReq autopan;
    ASSERT_TRUE(fromXml(QByteArray("<PtzAutopanReq><active>1</active></PtzAutopanReq>"), autopan));
    EXPECT_FALSE(autopan.active);
    QPtzResponse response;
    EXPECT_FALSE(fromXml(QByteArray("<PtzMove/>"), response));
    EXPECT_FALSE(fromXml(QByteArray("<PtzResponse><x/></PtzResponse>"), response));
    QAudioPlaybackSettingsData playback;
    ASSERT_TRUE(fromXml(QByteArray("<AudioPlaybackSettingsData><audioChannels><item>2</item><item>x</item>"
                                   "</audioChannels><enabled>false</enabled></AudioPlaybackSettingsData>"),
        playback));
    EXPECT_EQ(playback.audioChannels, QList<qint32>({ 2, 0 }));
    QAudioGetDevicesRes devices;
    EXPECT_FALSE(fromXml(
        QByteArray("<AudioGetDevicesRes><devices><dev>a</dev></devices></AudioGetDevicesRes>"), devices));
    QAudioBackGetSoundsRes sounds;
    sounds.sounds = QStringList { "old" };
    ASSERT_TRUE(fromXml(QByteArray("<AudioBackGetSoundsRes><sounds/></AudioBackGetSoundsRes>"), sounds));
    EXPECT_TRUE(sounds.sounds.isEmpty());
    QPtzPresetListData map;
    EXPECT_FALSE(fromXml(QByteArray("<PtzPresetListData><presets><item><value>A</value><key>1</key></item>"
                                    "</presets></PtzPresetListData>"),
        map));
    EXPECT_FALSE(
        fromXml(QByteArray("<PtzPresetListData><presets><item><key>1</key><value>A</value><x/></item>"
                           "</presets></PtzPresetListData>"),
            map));
    QUserPresenceData presence;
    ASSERT_TRUE(fromXml(QByteArray("<UserPresenceData><deviceId>d</deviceId><state>1</state><time>soon</time>"
                                   "</UserPresenceData>"),
        presence));
    EXPECT_EQ(presence.time, 0);
}

TEST_F(GeneralFamily, BackChannelDataBodiesMatchForMessageAndCommand)
{
    auto msg = make<IfAudioBackDataMsg>("AudioBackDataMsg");
    auto cmd = make<IfAudioBackDataCmd>("AudioBackDataCmd");
    ASSERT_TRUE(msg && cmd);
    msg->data() = filled<QAudioBackData>();
    cmd->req() = msg->data();
    QBinIoWriter a(msg->dataSize()), b(cmd->requestSize());
    ASSERT_TRUE(msg->writeData(a));
    ASSERT_TRUE(cmd->writeRequest(b));
    EXPECT_EQ(a.bytes(), b.bytes());
    EXPECT_EQ(msg->dataToJson(), cmd->requestToJson());
    QByteArray x1, x2;
    {
        QXmlStreamWriter s1(&x1), s2(&x2);
        QXmlIoWriter w1(&s1), w2(&s2);
        msg->writeDataXml(w1);
        cmd->writeRequestXml(w2);
    }
    EXPECT_EQ(x1, x2);
    EXPECT_TRUE(x1.startsWith("<AudioBackData>"));
    // An empty command payload reads with every field empty.
    QBinIoReader empty(QByteArray {});
    auto fresh = make<IfAudioBackDataCmd>("AudioBackDataCmd");
    ASSERT_TRUE(fresh->readRequest(empty));
    EXPECT_TRUE(fresh->req().sessionId.isEmpty());
}
