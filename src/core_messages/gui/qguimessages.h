#pragma once

// The GUI remote-control family: the commands another program or a video-wall controller sends to
// "object.api" of a workstation to drive its windows, layouts, tabs and archive players, and the
// notification that the list of layouts changed. XML prefix "gui_messages".

#include "qguirecords.h"
#include "qmessageclass.h"

class IfIoManager;

Q_DECLARE_CMD(GuiGetLayoutList, "{8BC84E87-6F96-4953-AF58-618E2D8FB80C}", QGuiGetLayoutListReq, QGuiGetLayoutListRes)
Q_DECLARE_CMD(GuiSetLayout, "{D9E9A42F-A250-4FA5-BD0B-0086CBFAAB3E}", QGuiSetLayoutReq, QGuiSetLayoutRes)
Q_DECLARE_CMD(GuiSetLayoutByName, "{F202BE09-D1C7-4349-87C6-5E0017A52DB3}", QGuiSetLayoutByNameReq, QGuiSetLayoutRes)
Q_DECLARE_CMD(GuiSetLayoutEx, "{D55CE92F-7ED8-4513-8890-AE9F5F9A0A16}", QGuiSetLayoutExReq, QGuiSetLayoutRes)
Q_DECLARE_CMD(GuiGetTabList, "{5856B0DD-C19D-49A0-BB6F-14590A46D9EB}", QGuiGetTabListReq, QGuiGetTabListRes)
Q_DECLARE_CMD(GuiSetCurrentTab, "{755ABC08-56FB-4243-A10E-D2FD49B2EBFD}", QGuiSetCurrentTabReq, QGuiSetCurrentTabRes)
Q_DECLARE_CMD(GuiGetCurrentTab, "{853243BE-1A04-4D8A-A81D-574BD256DDDD}", QGuiGetCurrentTabReq, QGuiGetCurrentTabRes)
Q_DECLARE_CMD(
    GuiSetWindowState, "{6382D6B7-1D4C-4603-ADEE-F62EDAA7EA82}", QGuiSetWindowStateReq, QGuiSetWindowStateRes)
Q_DECLARE_CMD(
    GuiGetWindowState, "{2D34C171-BDB9-4424-B0B0-72433C593C3E}", QGuiGetWindowStateReq, QGuiGetWindowStateRes)
Q_DECLARE_CMD(GuiResizeWindow, "{698BF242-361F-4E43-A3F5-ED08D7C94427}", QGuiResizeWindowReq, QGuiResizeWindowRes)
Q_DECLARE_CMD(
    GuiActivateWindow, "{92BFC4C7-44AE-409C-AC05-3E655474A41A}", QGuiActivateWindowReq, QGuiActivateWindowRes)
Q_DECLARE_CMD(GuiSetAutoShowPanels, "{1C2FFF98-D258-4B04-949A-23F8957C4198}", QGuiSetAutoShowPanelsReq,
    QGuiSetAutoShowPanelsRes)
Q_DECLARE_CMD(GuiGetCameraList, "{62A69D77-AA06-48A6-9382-2B967EF150BE}", QGuiGetCameraListReq, QGuiGetCameraListRes)
Q_DECLARE_CMD(GuiArchiveSeek, "{AFE214B2-4671-4D22-BAA6-1438C62CEB6A}", QGuiArchiveSeekReq, QGuiArchiveSeekRes)
Q_DECLARE_CMD(
    GuiArchiveSeekDate, "{4B4E0614-1057-4748-8BC7-A911C23090EB}", QGuiArchiveSeekDateReq, QGuiArchiveSeekDateRes)
Q_DECLARE_CMD(GuiArchivePlay, "{CC5E5D24-B056-4CDC-8188-4930FF45899E}", QGuiArchivePlayReq, QGuiArchivePlayRes)
Q_DECLARE_CMD(GuiArchiveStop, "{BB092000-BFCA-479E-A764-29D356D3B257}", QGuiArchiveStopReq, QGuiArchiveStopRes)
Q_DECLARE_MSG(GuiLayoutListChangedMsg, "{3A9ACB89-5026-496B-B766-C815247EE2AA}", QGuiLayoutListChanged)

// Registers the 17 commands and the notification in the order above; the registry keeps a first
// registration. Only the GUI API plugin calls it, so the family exists only after that plugin started.
void registerRemoteGuiMessages(IfIoManager* manager);
