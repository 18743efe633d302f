#include "qguimessages.h"

#include "qcmd.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

#include <cstring>
#include <type_traits>

Q_RECORD_FAMILY("gui_messages")

namespace {

template <class T> struct CountedList : std::false_type
{
};
template <class T> struct CountedList<QList<T>> : std::true_type
{
    using Item = T;
};
template <> struct CountedList<QStringList> : std::true_type
{
    using Item = QString;
};

// A layout from a controller is read whole or not at all: a list count that is negative or more
// than the bytes left could hold, or a body that ends inside a field, makes the command malformed.
// The shared reader keeps what came, and a count of 0x7fffffff before one view ran the layout. A
// body that ends where a field begins still leaves the rest default, as everywhere.
struct LayoutReadWhole : QRecordVisitorKind<QRecordEncoding::Binary, true>
{
    QBinIoReader& r;
    bool ok = true;
    bool endedAtAField = false;
    template <class F> void operator()(const char*, F& field, const char* = nullptr)
    {
        if (!ok)
            return;
        if constexpr (std::is_same<F, QGuiLayoutDefinition>::value) {
            field.fields(*this);
            return;
        }
        const bool atEnd = r.atEnd();
        if constexpr (CountedList<F>::value) {
            if (!atEnd && !countFits(QBinIo::leastItemSize<typename CountedList<F>::Item>())) {
                ok = false;
                return;
            }
        }
        ok = qBinReadField(r, field);
        if (!ok)
            endedAtAField = atEnd;
    }
    bool countFits(qint64 itemBytes) const
    {
        qint32 count = 0;
        if (r.remaining() < qint64(sizeof(count)))
            return false;
        std::memcpy(&count, r.cursor(), sizeof(count));
        count = qFromLittleEndian(count);
        return count >= 0 && qint64(count) * itemBytes <= r.remaining() - qint64(sizeof(count));
    }
};

} // namespace

Q_DEFINE_RECORD(QGuiLayoutListItem)
Q_DEFINE_RECORD(QGuiCameraListItem)
Q_DEFINE_RECORD(QGuiGridRect)
Q_DEFINE_RECORD(QGuiLayoutDefinition)
Q_DEFINE_RECORD(QGuiGetLayoutListReq)
Q_DEFINE_RECORD(QGuiGetLayoutListRes)
Q_DEFINE_RECORD(QGuiSetLayoutReq)
Q_DEFINE_RECORD(QGuiSetLayoutRes)
Q_DEFINE_RECORD(QGuiSetLayoutByNameReq)
qint64 binSize(const QGuiSetLayoutExReq& record) { return QRecordCodec::recordBinSize(record); }
bool qBinWrite(QBinIoWriter& w, const QGuiSetLayoutExReq& record) { return QRecordCodec::recordBinWrite(w, record); }
bool qBinReadField(QBinIoReader& r, QGuiSetLayoutExReq& record) { return QRecordCodec::recordBinRead(r, record); }
bool qBinRead(QBinIoReader& r, QGuiSetLayoutExReq& record)
{
    LayoutReadWhole v { {}, r };
    record.fields(v);
    return v.ok || v.endedAtAField;
}
Q_DEFINE_RECORD_XML(QGuiSetLayoutExReq)
Q_DEFINE_RECORD_JSON_WRITE(QGuiSetLayoutExReq)
Q_DEFINE_RECORD_JSON_READ(QGuiSetLayoutExReq)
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
