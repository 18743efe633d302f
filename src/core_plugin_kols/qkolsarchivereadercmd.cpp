#include "qkolsarchivereadercmd.h"

#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("kols_messages")

Q_DEFINE_RECORD(QKolsArchiveReaderCmdData)

namespace {

class QKolsArchiveReaderCmd final : public QMsg<QKolsArchiveReaderCmdData, IfKolsArchiveReaderCmd>
{
public:
    static constexpr const char* RegistryName = "KolsArchiveCommand";
    QKolsArchiveReaderCmd() : QMsg(nullptr) {}
    const char* name() const override { return RegistryName; }
};

} // namespace

QIfPtr<IfKolsArchiveReaderCmd> qCreateKolsArchiveReaderCmd(const QKolsArchiveReaderCmdData& data)
{
    QIfPtr<IfKolsArchiveReaderCmd> cmd(new QKolsArchiveReaderCmd);
    cmd->data() = data;
    return cmd;
}
