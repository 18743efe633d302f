#pragma once

#include "qmessageclass.h"
#include "qrecord.h"

// A command of an archive reader to its archive connection's reader-command object. It only travels
// inside the process; the receiver reads only the fields of the command at hand.
struct QKolsArchiveReaderCmdData
{
    enum Command {
        CmdOpen = 0,
        CmdClose = 1,
        CmdSeek = 2,
        CmdRequest = 3,
        CmdPause = 4,
        CmdSize = 5,
    };

    qint32 command = 0;
    // Request number; the width for CmdSize.
    qint32 id = 0;
    // Frames asked for by CmdRequest; the height for CmdSize.
    qint32 count = 0;
    // Seek time of CmdSeek (ms since 1970, UTC).
    qint64 time = 0;
    qint32 flags = 0;

    Q_DECLARE_RECORD(QKolsArchiveReaderCmdData)
    template <class V> void fields(V& v)
    {
        v("command", command), v("id", id), v("count", count), v("time", time), v("flags", flags);
    }
};

Q_DECLARE_MSG(KolsArchiveReaderCmd, "{BA33A4FB-FCF8-4560-9832-53EAEBF0FB03}", QKolsArchiveReaderCmdData)

// A new command with the caller's one reference.
QIfPtr<IfKolsArchiveReaderCmd> qCreateKolsArchiveReaderCmd(const QKolsArchiveReaderCmdData& data);
