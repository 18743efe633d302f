#pragma once

#include "bookmark/qbookmarkmessages.h"
#include "callbacks/qobjectproxyobserver.h"
#include "pos/qposmessages.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>

#include <mutex>

class IfApp;
class IfObjectProxyService;

// A recording server's bookmark object ("object.bookmarks..<device>"), one scheduler object and its
// POS manager ("object.pos.manager..<device>"), in-process and handled on the given queue, as the
// bookmark and point-of-sale message families ask of them:
// - BookmarkAdd keeps the bookmark at (camera, time), private to the login when asked (it then comes
//   back with the login as its user, a public one with an empty user); a second one at the same
//   place replaces the first. BookmarkUpdate replaces text and privacy, BookmarkDel removes; both
//   answer 5 (invalid argument) for a place without a bookmark. BookmarkQuery gives the bookmarks
//   from..to (both ends included) of the listed cameras (all for an empty list) whose text holds
//   the description (case-insensitive), private ones only when asked, at most maxCount, in time
//   order. Every change posts BookmarkListChangedMsg.
// - The scheduler object answers BookmarkGet/SetSchedulerAction per (taskId, actionId); an unknown
//   action reads as empty fields; setSchedulerFailure makes the set fail.
// - The POS manager answers PosGetCamOverlay from the table the test sets, or holds the requests.
class FakeRecorderBookmarks
{
public:
    struct Action
    {
        QString cameras;
        QString camera;
        QString description;
    };

    FakeRecorderBookmarks(IfApp* app, IfTaskQueue* queue, const QString& device, const QString& login,
        const QString& scheduler = QString());
    ~FakeRecorderBookmarks();
    FakeRecorderBookmarks(const FakeRecorderBookmarks&) = delete;
    FakeRecorderBookmarks& operator=(const FakeRecorderBookmarks&) = delete;

    // Binds to the registry's objects; false when one is missing.
    bool bind();

    QList<QBookmark> bookmarks() const;
    void setBookmarks(const QList<QBookmark>& bookmarks);
    // Every later query is answered with exactly these, as a faulty server might send them.
    void setQueryAnswer(const QList<QBookmark>& answer);
    // Every later bookmark command fails with this status (1: none fails).
    void setFailure(int status);
    QList<QBookmarkQueryReq> queries() const;
    QList<QBookmarkAddReq> adds() const;
    QList<QBookmarkUpdateReq> updates() const;
    QList<QBookmarkDelReq> removals() const;
    int commands() const;
    int notifications() const;

    void setAction(const QString& taskId, const QString& actionId, const Action& action);
    Action action(const QString& taskId, const QString& actionId) const;
    void setSchedulerFailure(int status);
    int schedulerSets() const;

    void setOverlay(const QPosGetCamOverlayResponse& answer);
    // Overlay requests are left pending until releaseOverlays(), which answers them.
    void holdOverlays(bool hold);
    void releaseOverlays();
    int overlayRequests() const;

private:
    void onAdd(int, IfBookmarkAdd* cmd);
    void onUpdate(int, IfBookmarkUpdate* cmd);
    void onDel(int, IfBookmarkDel* cmd);
    void onQuery(int, IfBookmarkQuery* cmd);
    void onGetAction(int, IfBookmarkGetSchedulerAction* cmd);
    void onSetAction(int, IfBookmarkSetSchedulerAction* cmd);
    void onOverlay(int, IfPosGetCamOverlay* cmd);
    bool failed(IfCmdBase* cmd);
    void changed(qint64 time, qint32 camera);

    using Key = QPair<qint32, qint64>;

    IfApp* m_app;
    IfTaskQueue* m_queue = nullptr;
    QString m_login;
    QString m_bookmarksName;
    QString m_schedulerName;
    QString m_posName;
    mutable std::mutex m_mutex;
    QMap<Key, QBookmark> m_store;
    bool m_fixedAnswer = false;
    QList<QBookmark> m_answer;
    int m_failure = 1;
    QList<QBookmarkQueryReq> m_queries;
    QList<QBookmarkAddReq> m_adds;
    QList<QBookmarkUpdateReq> m_updates;
    QList<QBookmarkDelReq> m_removals;
    int m_commands = 0;
    int m_notifications = 0;
    QHash<QString, Action> m_actions;
    int m_schedulerFailure = 1;
    int m_schedulerSets = 0;
    QPosGetCamOverlayResponse m_overlay;
    bool m_holdOverlays = false;
    QList<IfPosGetCamOverlay*> m_heldOverlays;
    int m_overlayRequests = 0;
    IfObjectProxyService* m_service = nullptr;

public:
    QObjectProxyObserver bookmarksObserver;
    QObjectProxyObserver schedulerObserver;
    QObjectProxyObserver posObserver;
};
