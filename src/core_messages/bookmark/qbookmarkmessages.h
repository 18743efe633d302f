#pragma once

// The bookmark family: the commands a workstation sends to a recording server's bookmark object
// ("object.bookmarks" of the server's device) and scheduler object, and the notification the
// bookmark object posts when its list changes. XML prefix "bookmark_messages".

#include "qbookmarkrecords.h"
#include "qmessageclass.h"

class IfIoManager;

Q_DECLARE_MSG(BookmarkListChangedMsg, "{0755AFC9-A762-4A9F-ABC1-2FA9A8850B1E}", QBookmarkListChangedData)
Q_DECLARE_CMD(BookmarkAdd, "{F802664D-6596-4120-A03A-6C9F79F6626C}", QBookmarkAddReq, QBookmarkAddRes)
Q_DECLARE_CMD(BookmarkUpdate, "{C7ECFDA5-FA88-4D6D-A606-36104C6E454F}", QBookmarkUpdateReq, QBookmarkUpdateRes)
Q_DECLARE_CMD(BookmarkDel, "{EF3E521B-D8CB-4FEA-AF6C-0828F59133C5}", QBookmarkDelReq, QBookmarkDelRes)
Q_DECLARE_CMD(BookmarkQuery, "{00FD9694-4589-49E0-8C89-2CC5C01EC0A7}", QBookmarkQueryReq, QBookmarkQueryRes)
Q_DECLARE_CMD(BookmarkSetSchedulerAction, "{60066259-8F8E-4B68-9C65-49A73750E422}", QBookmarkSetSchedulerActionReq,
    QBookmarkSetSchedulerActionRes)
Q_DECLARE_CMD(BookmarkGetSchedulerAction, "{4B29E527-F8E8-40D4-88BA-6323ED74E9D4}", QBookmarkGetSchedulerActionReq,
    QBookmarkGetSchedulerActionRes)

// Registers the seven types above, in that order; the registry keeps a first registration.
void registerBookmarkMessages(IfIoManager* manager);
