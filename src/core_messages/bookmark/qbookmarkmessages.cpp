#include "qbookmarkmessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("bookmark_messages")

Q_DEFINE_RECORD(QBookmark)
Q_DEFINE_RECORD(QBookmarkListChangedData)
Q_DEFINE_RECORD(QBookmarkAddReq)
Q_DEFINE_RECORD(QBookmarkAddRes)
Q_DEFINE_RECORD(QBookmarkDelReq)
Q_DEFINE_RECORD(QBookmarkDelRes)
Q_DEFINE_RECORD(QBookmarkUpdateReq)
Q_DEFINE_RECORD(QBookmarkUpdateRes)
Q_DEFINE_RECORD(QBookmarkQueryReq)
Q_DEFINE_RECORD(QBookmarkQueryRes)
Q_DEFINE_RECORD(QBookmarkGetSchedulerActionReq)
Q_DEFINE_RECORD(QBookmarkGetSchedulerActionRes)
Q_DEFINE_RECORD(QBookmarkSetSchedulerActionReq)
Q_DEFINE_RECORD(QBookmarkSetSchedulerActionRes)

Q_DEFINE_MSG(BookmarkListChangedMsg)
Q_DEFINE_CMD(BookmarkAdd, 1)
Q_DEFINE_CMD(BookmarkUpdate, 1)
Q_DEFINE_CMD(BookmarkDel, 1)
Q_DEFINE_CMD(BookmarkQuery, 0)
Q_DEFINE_CMD(BookmarkSetSchedulerAction, 1)
Q_DEFINE_CMD(BookmarkGetSchedulerAction, 0)

void registerBookmarkMessages(IfIoManager* manager)
{
    qRegisterMessages<QBookmarkListChangedMsg, QBookmarkAdd, QBookmarkUpdate, QBookmarkDel, QBookmarkQuery,
        QBookmarkSetSchedulerAction, QBookmarkGetSchedulerAction>(manager);
}
