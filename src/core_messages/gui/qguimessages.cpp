#include "qguimessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

Q_RECORD_FAMILY("gui_messages")

Q_DEFINE_RECORD(QGuiLayoutListItem)
Q_DEFINE_RECORD(QGuiCameraListItem)
Q_DEFINE_RECORD(QGuiGridRect)
Q_DEFINE_RECORD(QGuiLayoutDefinition)
Q_DEFINE_RECORD(QGuiGetLayoutListReq)
Q_DEFINE_RECORD(QGuiGetLayoutListRes)
Q_DEFINE_RECORD(QGuiSetLayoutReq)
Q_DEFINE_RECORD(QGuiSetLayoutRes)
Q_DEFINE_RECORD(QGuiSetLayoutByNameReq)
Q_DEFINE_RECORD(QGuiSetLayoutExReq)
Q_DEFINE_RECORD(QGuiGetTabListReq)
Q_DEFINE_RECORD(QGuiGetTabListRes)
Q_DEFINE_RECORD(QGuiSetCurrentTabReq)
Q_DEFINE_RECORD(QGuiSetCurrentTabRes)
Q_DEFINE_RECORD(QGuiGetCurrentTabReq)
Q_DEFINE_RECORD(QGuiGetCurrentTabRes)
Q_DEFINE_RECORD(QGuiSetWindowStateReq)
Q_DEFINE_RECORD(QGuiSetWindowStateRes)
Q_DEFINE_RECORD(QGuiGetWindowStateReq)
Q_DEFINE_RECORD(QGuiGetWindowStateRes)
Q_DEFINE_RECORD(QGuiResizeWindowReq)
Q_DEFINE_RECORD(QGuiResizeWindowRes)
Q_DEFINE_RECORD(QGuiActivateWindowReq)
Q_DEFINE_RECORD(QGuiActivateWindowRes)
Q_DEFINE_RECORD(QGuiSetAutoShowPanelsReq)
Q_DEFINE_RECORD(QGuiSetAutoShowPanelsRes)
Q_DEFINE_RECORD(QGuiGetCameraListReq)
Q_DEFINE_RECORD(QGuiGetCameraListRes)
Q_DEFINE_RECORD(QGuiArchiveSeekReq)
Q_DEFINE_RECORD(QGuiArchiveSeekRes)
Q_DEFINE_RECORD(QGuiArchiveSeekDateReq)
Q_DEFINE_RECORD(QGuiArchiveSeekDateRes)
Q_DEFINE_RECORD(QGuiArchivePlayReq)
Q_DEFINE_RECORD(QGuiArchivePlayRes)
Q_DEFINE_RECORD(QGuiArchiveStopReq)
Q_DEFINE_RECORD(QGuiArchiveStopRes)
Q_DEFINE_RECORD(QGuiLayoutListChanged)

Q_DEFINE_CMD(GuiGetLayoutList, 0)
Q_DEFINE_CMD(GuiSetLayout, 0)
Q_DEFINE_CMD(GuiSetLayoutByName, 0)
Q_DEFINE_CMD(GuiSetLayoutEx, 0)
Q_DEFINE_CMD(GuiGetTabList, 0)
Q_DEFINE_CMD(GuiSetCurrentTab, 0)
Q_DEFINE_CMD(GuiGetCurrentTab, 0)
Q_DEFINE_CMD(GuiSetWindowState, 0)
Q_DEFINE_CMD(GuiGetWindowState, 0)
Q_DEFINE_CMD(GuiResizeWindow, 0)
Q_DEFINE_CMD(GuiActivateWindow, 0)
Q_DEFINE_CMD(GuiSetAutoShowPanels, 0)
Q_DEFINE_CMD(GuiGetCameraList, 0)
Q_DEFINE_CMD(GuiArchiveSeek, 0)
Q_DEFINE_CMD(GuiArchiveSeekDate, 0)
Q_DEFINE_CMD(GuiArchivePlay, 0)
Q_DEFINE_CMD(GuiArchiveStop, 0)
Q_DEFINE_MSG(GuiLayoutListChangedMsg)

void registerRemoteGuiMessages(IfIoManager* manager)
{
    qRegisterMessages<QGuiGetLayoutList, QGuiSetLayout, QGuiSetLayoutByName, QGuiSetLayoutEx, QGuiGetTabList,
        QGuiSetCurrentTab, QGuiGetCurrentTab, QGuiSetWindowState, QGuiGetWindowState, QGuiResizeWindow,
        QGuiActivateWindow, QGuiSetAutoShowPanels, QGuiGetCameraList, QGuiArchiveSeek, QGuiArchiveSeekDate,
        QGuiArchivePlay, QGuiArchiveStop, QGuiLayoutListChangedMsg>(manager);
}
