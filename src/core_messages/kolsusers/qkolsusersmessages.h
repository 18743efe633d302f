#pragma once

// The recorder user-account family ("kols_users_messages"): KolsGetUsers reads a Kols recording
// server's complete account list, KolsSetUsers replaces it with a complete list. Each type's
// interface identifier is also its registry identifier.

#include "qkolsusersrecords.h"
#include "qmessageclass.h"

class IfIoManager;

Q_DECLARE_CMD(KolsGetUsers, "{D998C226-EA5F-42F6-9E16-286A9696BE80}", QKolsGetUsersReq, QKolsGetUsersRes)
Q_DECLARE_CMD(KolsSetUsers, "{FE3B1FF5-119B-4C8C-8692-5D1D6584AD8C}", QKolsSetUsersReq, QKolsSetUsersRes)

// Registers both commands. The registry keeps the first registration, so a second call changes nothing.
void registerKolsUsersMessages(IfIoManager* manager);
