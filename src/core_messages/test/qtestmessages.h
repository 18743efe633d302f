#pragma once

// The test family ("test_messages"): five notifications and one command over the records of
// qtestrecords.h. Only Wirebench registers it; no component of the system handles them.
// "TestNetSchemaMsgOld" shares its identifier with "TestNetSchemaMsg", so once both are registered
// the registry knows only the new one.

#include "qmessageclass.h"
#include "qtestrecords.h"

class IfIoManager;

Q_DECLARE_MSG(TestNetSchemaMsg, "{A3D93F60-CFFE-44DB-899D-DD222FF5296D}", QTestNetSchemaData)
Q_DECLARE_MSG(TestNetSchemaMsgOld, "{A3D93F60-CFFE-44DB-899D-DD222FF5296D}", QTestNetSchemaDataOld)
Q_DECLARE_MSG(TestMapMsg, "{6541A5D3-DE67-4B19-A830-EFCE6C2952FF}", QTestMapData)
Q_DECLARE_MSG(TestMsg, "{807730D6-A72A-432F-B303-42AFFC2472FA}", QTestMsgData)
Q_DECLARE_MSG(TestAllMsg, "{04D7C825-DFD8-4282-929B-4859D85B5CF0}", QTestAllData)
Q_DECLARE_CMD(TestCmd, "{E5C374C2-7C47-46B6-9624-FC35ADB1AE1F}", QTestCmdReq, QTestCmdRes)

// Registers the six types in this order: TestNetSchemaMsg, TestNetSchemaMsgOld (refused by the
// registry's first-wins rule), TestMapMsg, TestMsg, TestAllMsg, TestCmd.
void registerTestMessages(IfIoManager* manager);
