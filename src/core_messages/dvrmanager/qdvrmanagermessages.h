#pragma once

// The server-list family ("dvr_manager_messages"): 13 commands on the list of recording servers
// and its tree, and two notifications (one entry changed, the list changed). "object.dvrs" answers
// all but the two servers-to-connect commands, which the server controller answers.

#include "qdvrmanagerrecords.h"
#include "qmessageclass.h"

#include <QtCore/QByteArray>

class IfIoManager;

Q_DECLARE_MSG(DvrListChanged, "{01BAE369-4A70-4A95-97CE-4037084CA722}", QDvrListChangedData)
Q_DECLARE_MSG(DvrChanged, "{78C71B4C-749F-4B60-A7C2-2E2BF72EA102}", QDvrChangedData)
Q_DECLARE_CMD(DvrAddGroup, "{97152425-29A2-4CD6-A0E1-3FD6D727C3AD}", QDvrAddGroupReq, QDvrAddGroupRes)
Q_DECLARE_CMD(DvrDelGroup, "{37096E56-138F-446A-A19E-917101A93316}", QDvrDelGroupReq, QDvrDelGroupRes)
Q_DECLARE_CMD(
    DvrSetGroupName, "{B8FC20DD-4984-4413-9678-5C6EB432450A}", QDvrSetGroupNameReq, QDvrSetGroupNameRes)
Q_DECLARE_CMD(DvrAdd, "{FB0D6949-6062-4F58-A3EF-D1F65D786E4A}", QDvrAddReq, QDvrAddRes)
Q_DECLARE_CMD(DvrDel, "{4E613D53-139A-4150-9BBB-FDE04BDEEEDC}", QDvrDelReq, QDvrDelRes)
Q_DECLARE_CMD(DvrSet, "{F8313A1F-BA29-48A9-B83E-8FE8D4610596}", QDvrSetReq, QDvrSetRes)
Q_DECLARE_CMD(DvrMove, "{CD540D86-7B4D-4E6E-959A-F4F5239928B3}", QDvrMoveReq, QDvrMoveRes)
Q_DECLARE_CMD(DvrGetTree, "{40FE0F98-1A9F-483B-8EA1-6F1180F13B2B}", QDvrGetTreeReq, QDvrGetTreeRes)
Q_DECLARE_CMD(DvrGetList, "{BD1563F6-65C5-4D7F-8214-2CEE2CC1882A}", QDvrGetListReq, QDvrGetListRes)
Q_DECLARE_CMD(DvrGet, "{7545CECA-585D-4BA1-B37C-A81E222A2FC1}", QDvrGetReq, QDvrGetRes)
Q_DECLARE_CMD(
    DvrConfirmAlarm, "{E02C8C86-A0C1-4A2D-9116-692CABA90FC1}", QDvrConfirmAlarmReq, QDvrConfirmAlarmRes)
Q_DECLARE_CMD(DvrGetServersToConnect, "{6BB1E2F7-39CF-47D8-B975-5171E71F664D}", QDvrGetServersToConnectReq,
    QDvrGetServersToConnectRes)
Q_DECLARE_CMD(DvrSetServersToConnect, "{5ADC6251-3423-4CAA-9691-7B161AF6E395}", QDvrSetServersToConnectReq,
    QDvrSetServersToConnectRes)

// Registers the 15 types in catalogue order; identifiers or names already registered stay as they are.
void registerDvrManagerMessages(IfIoManager* manager);

// The byte-array form in which the settings storage keeps an entry: its binary form (76 bytes plus
// two per code unit of its ten texts); empty when the writer fails.
QByteArray dvrInfoToBytes(const QDvrInfo& info);
// A cleared entry read from the bytes: a short array leaves the trailing fields cleared, bytes beyond
// the entry are ignored.
QDvrInfo dvrInfoFromBytes(const QByteArray& bytes);
