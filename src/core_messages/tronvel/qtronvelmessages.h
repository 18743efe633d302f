#pragma once

// The Tronvel monitoring-log family ("tronvel_messages"): the four commands the database object
// "object.tronvel" answers. Each type's interface identifier is also its registry identifier.

#include "qmessageclass.h"
#include "qtronvelrecords.h"

class IfIoManager;

Q_DECLARE_CMD(TronvelGetDatabase, "{DD971BF9-520B-479B-9BA8-095F8A7D6B4E}", QTronvelGetDatabaseReq,
    QTronvelGetDatabaseRes)
Q_DECLARE_CMD(TronvelSetDatabase, "{C20E7BEA-CAB5-471A-9812-E8C9764364D2}", QTronvelSetDatabaseReq,
    QTronvelSetDatabaseRes)
Q_DECLARE_CMD(TronvelGetOperations, "{BF23F5C9-6F5D-4A36-A8E6-84C6240C9D90}", QTronvelGetOperationsReq,
    QTronvelGetOperationsRes)
Q_DECLARE_CMD(TronvelBrowseDatabase, "{D5FACDB5-07D8-4821-8675-D21745F150C2}", QTronvelBrowseDatabaseReq,
    QTronvelBrowseDatabaseRes)

// Registers the four commands in table order. The registry keeps the first registration, so the
// engine plugin and the GUI plugin may both call it.
void registerTronvelMessages(IfIoManager* manager);
