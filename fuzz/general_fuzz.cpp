// The binary, XML and JSON readers of the general and command-server families' larger records. The
// first byte picks the encoding (low two bits) and the record (the rest); a record that reads is
// written again in the same encoding and must read back.

#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"

#include "qbinio.h"
#include "qjsonio.h"
#include "qxmlio.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <cstdint>
#include <cstdlib>

namespace {

template <class T> void check(bool ok)
{
    if (!ok)
        std::abort();
}

template <class T> void fuzzRecord(int encoding, const QByteArray& input)
{
    T record;
    if (encoding == 0) {
        QBinIoReader reader(input);
        if (!reader.read(record))
            return;
        const QByteArray bytes = QBinIoWriter::toBytes(record);
        check<T>(bytes.size() == binSize(record));
        T again;
        QBinIoReader back(bytes);
        check<T>(back.read(again) && back.atEnd());
    } else if (encoding == 1) {
        QXmlStreamReader stream(input);
        QXmlIoReader reader(&stream);
        if (!reader.read(record))
            return;
        for (bool qualified : { false, true }) {
            QByteArray text;
            {
                QXmlStreamWriter out(&text);
                QXmlIoWriter writer(&out, qualified);
                writer.write(record);
            }
            T again;
            QXmlStreamReader in(text);
            QXmlIoReader back(&in);
            check<T>(back.read(again));
        }
    } else {
        const QJsonDocument doc = QJsonDocument::fromJson(input);
        const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        if (!fromJson(value, record))
            return;
        T again;
        check<T>(fromJson(toJson(record), again) && toJson(again) == toJson(record));
    }
}

using Reader = void (*)(int, const QByteArray&);
const Reader kReaders[] = {
    &fuzzRecord<QPtzCmdListData>,
    &fuzzRecord<QPtzPresetListData>,
    &fuzzRecord<QPtzRequest>,
    &fuzzRecord<QPtzSetPresetName>,
    &fuzzRecord<QChannelStateNotifyData>,
    &fuzzRecord<QSnapshotGetRequest>,
    &fuzzRecord<QSnapshotGetResponse>,
    &fuzzRecord<QUserPresenceData>,
    &fuzzRecord<QAudioBackData>,
    &fuzzRecord<QAudioBackSessionData>,
    &fuzzRecord<QAudioPlaybackSettingsData>,
    &fuzzRecord<QAudioEnablePlayedChannelsReq>,
    &fuzzRecord<QAudioSetAudioChannelReq>,
    &fuzzRecord<QNetLoginStatus>,
    &fuzzRecord<QNetLoginData>,
    &fuzzRecord<QNetGetLoggedUsersRes>,
    &fuzzRecord<QNetGetBlockedUsersRes>,
    &fuzzRecord<QNetBlockUserReq>,
    &fuzzRecord<QNetSetClientInfoReq>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int encoding = (data[0] & 3) % 3;
    const size_t which = size_t(data[0] >> 2) % (sizeof(kReaders) / sizeof(kReaders[0]));
    const QByteArray input(reinterpret_cast<const char*>(data + 1), int(size - 1));
    kReaders[which](encoding, input);
    return 0;
}
