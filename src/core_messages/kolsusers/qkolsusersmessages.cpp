#include "qkolsusersmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

#include "qassert.h"

Q_RECORD_FAMILY("kols_users_messages")

// The fewest bytes one account takes: empty texts and no addresses.
static constexpr qint64 LeastUserSize = 148 + 4;

// An account list whose count could not fit in the bytes left is corrupt: the read fails, before the
// cursor passes the count, so the record's acceptance of input that ends at a field does not turn it
// into an empty list. The users lists of both commands are read through here (argument-dependent
// lookup prefers it to the generic list reader).
bool qBinReadField(QBinIoReader& r, QList<QKolsUser>& users)
{
    QBinIoReader probe = r;
    qint32 count = 0;
    if (!probe.readCount(count))
        return false;
    if (count > 0 && qint64(count) * LeastUserSize > probe.remaining()) {
        Q_ASSERTL(qint64(count) * LeastUserSize <= probe.remaining());
        return false;
    }
    return QBinIo::readList(r, users);
}

Q_DEFINE_RECORD(QKolsCheckPresence)
Q_DEFINE_RECORD(QKolsUser)
Q_DEFINE_RECORD(QKolsGetUsersReq)
// The reply's whole-record read keeps the accounts read whole when the input ends inside the list
// (the record contract); `cut` tells the reader of the reply that the list is not the recorder's
// whole list, so that nothing writes it back in place of the recorder's.
qint64 binSize(const QKolsGetUsersRes& record) { return QRecordCodec::recordBinSize(record); }
bool qBinWrite(QBinIoWriter& w, const QKolsGetUsersRes& record) { return QRecordCodec::recordBinWrite(w, record); }
bool qBinReadField(QBinIoReader& r, QKolsGetUsersRes& record) { return QRecordCodec::recordBinRead(r, record); }
bool qBinRead(QBinIoReader& r, QKolsGetUsersRes& record)
{
    QBinIoReader probe = r;
    qint32 count = 0;
    const bool counted = probe.readCount(count);
    const bool read = QRecordCodec::recordBinRead(r, record) || r.atEnd();
    // A count of 0 or less is an empty list, the recorder's whole one.
    record.cut = !counted || count > record.users.size();
    return read;
}
Q_DEFINE_RECORD_XML(QKolsGetUsersRes)
Q_DEFINE_RECORD_JSON_WRITE(QKolsGetUsersRes)
Q_DEFINE_RECORD_JSON_READ(QKolsGetUsersRes)
Q_DEFINE_RECORD(QKolsSetUsersReq)
Q_DEFINE_RECORD(QKolsSetUsersRes)

Q_DEFINE_CMD(KolsGetUsers, 0)
Q_DEFINE_CMD(KolsSetUsers, 1)

void registerKolsUsersMessages(IfIoManager* manager)
{
    qRegisterMessages<QKolsGetUsers, QKolsSetUsers>(manager);
}
