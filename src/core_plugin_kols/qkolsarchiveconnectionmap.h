#pragma once

#include "callbacks/qcorecallback.h"
#include "tasks/qcoretask.h"
#include "qkolsarchivesocket.h"

#include <QtCore/QString>
#include <QtCore/QVector>

// A recording-map reply (kind 17): the four times (ms since 1970, UTC) and the three expanded slot
// arrays of channel masks.
struct QKolsMapReply
{
    qint64 times[4] = {};
    QVector<qint32> map;
    QVector<qint32> err;
    QVector<qint32> wrn;

    // False for a reply without flag bit 31, shorter than its header, payload length or counts
    // demand (all compared in 64 bits), or with an array longer than maxSlots.
    static bool read(const char* data, qint64 size, QKolsMapReply* out, int maxSlots = 65536);
};

class IfBookmarkListChangedMsg;
class IfBookmarkQuery;
class IfObjectProxy;
class QKolsArchive;

// Keeps the archive maps of a recording server's 32 channels filled for the archive player's time
// window: a socket of its own at the server's live port asks for the window's recording map, whose
// run-length coded slot masks become one colour per slot and channel; the bookmarks of the window
// come from the server's bookmarks object and are asked for again a second after its list changed.
// The socket exists only while the player has a window. Runs on the archive set's queue; no locks.
class QKolsArchiveConnectionMap : public QKolsArchiveSocket
{
public:
    static constexpr quint32 Recorded = 0xFF00FF00u; // green
    static constexpr quint32 Warning = 0xFFFFFF00u; // yellow
    static constexpr quint32 Error = 0xFFFF0000u; // red
    static constexpr quint32 Empty = 0xFF0000FFu; // blue
    // At most this many slots per array; a longer reply is ignored.
    static constexpr int MaxSlots = 65536;
    static constexpr qint64 BookmarkDelayMs = 1000;

    QKolsArchiveConnectionMap(QKolsArchive* archive, const QString& bookmarksObject);
    ~QKolsArchiveConnectionMap() override;
    QKolsArchiveConnectionMap(const QKolsArchiveConnectionMap&) = delete;
    QKolsArchiveConnectionMap& operator=(const QKolsArchiveConnectionMap&) = delete;


    // The colour of one slot for a channel; slots past the end of a shorter array count as clear.
    static quint32 colour(int channel, int slot, const QVector<qint32>& map, const QVector<qint32>& err,
        const QVector<qint32>& wrn);

    bool isLoggedIn() const { return m_loggedIn; }
    bool hasPendingQuery() const { return bool(m_query); }

    // The player's window changed (or the map was made).
    void windowChanged();

private:
    void connectSocket();
    void disconnectSocket();
    void dropQuery();
    void sendMapRequest();
    void requestBookmarks();
    void armBookmarks();
    void socketStateChanged(int state, const QString& text) override;
    void loginResult(int status) override;
    void recordReceived(quint32 kind, const char* data, quint32 size) override;
    void onMapReply(const char* data, quint32 size);
    void onQueryDone();
    void onListChanged(IfBookmarkListChangedMsg* msg);
    void log(const QString& text);

    QIfPtr<IfBookmarkQuery> m_query;
    IfObjectProxy* m_bookmarkProxy = nullptr;
    QCoreTask m_reconnectTask;
    QCoreTask m_bookmarkTask;
    QCoreCallback m_callbacks;
    bool m_loggedIn = false;
};
