#pragma once

// A server's persons database ("object.persons" of "centralServer" by default) as the person
// family describes it: GetPersons answers the whole list without pictures (ids empty) or the asked
// ids with their pictures (images true); SetPerson stores and answers the id, giving a new one for
// dbId 0; DelPerson removes; AddNotAcceptedPerson files the report; Get/SetPersonImagesPath keep
// the folder. After every change it posts PersonListChangedNotify on itself. Each command's user
// login is recorded; a command without a user (one that did not come over a connection) is refused
// with status 4. Needs a registry with the person family registered.
//
// The reports pending approval: GetNotAcceptedPersons answers one report by dbId (its photo only with
// images), or searches by decision (-1 any), time range (time1..time2, both 0: any), number (an SQL
// LIKE pattern without case: "_" one character, "%" any string) and limit, newest first, photos only
// with images; AcceptPerson decides one waiting report (any other id fails with status 2), takes the
// updated fields when update is set, stamps decisionTime and posts PersonListChangedNotify when it
// accepted. The synchronisation: the daily hour (-1:-1, none, at first), each server's last
// synchronisation times as a list (several entries per server may be set), ClearLastSyncTime drops a
// server's entries, SynchronizePersonsOnDvr stamps the server (an empty id: every server of
// setServers) and posts PersonSyncFinishedNotify.

#include "callbacks/qobjectproxyobserver.h"
#include "persons/qpersonmessages.h"

#include <QtCore/QMap>
#include <QtCore/QStringList>

#include <functional>
#include <mutex>

class IfApp;
class IfObjectProxyService;

class FakePersonsObject
{
public:
    FakePersonsObject(
        IfApp* app, IfTaskQueue* queue, const QString& device = QStringLiteral("centralServer"));
    ~FakePersonsObject();
    FakePersonsObject(const FakePersonsObject&) = delete;
    FakePersonsObject& operator=(const FakePersonsObject&) = delete;

    // Binds to the registry's "object.persons..<device>"; false when there is none.
    bool bind();
    void unbind();

    // Stores a person as SetPerson does (a new id for dbId 0) and announces the change; the id.
    qint64 addPerson(const QPersonData& person);
    // Replaces a stored person's record as it is, and announces the change.
    void changePerson(const QPersonData& person);
    QList<QPersonData> persons() const;
    QPersonData person(qint64 id) const;
    QList<QNotAcceptedPersonReport> reports() const;
    QString imagesPath() const;
    void setEditable(bool editable);
    void setNotAcceptedPersons(bool flag);
    // A status other than 0 or 1 makes every further answer of that command (registry name) fail.
    void setFailure(const QString& command, int status);
    // The list answer as raw bytes instead of the stored list: the client's reader decodes them.
    void setRawListAnswer(const QByteArray& payload);
    // On: list answers (GetPersons without ids) are kept until completeHeld, which answers them with
    // the list as it is then and returns how many there were.
    void holdList(bool on);
    // On: picture answers (GetPersons with images) are kept as well until completeHeld, which
    // answers each held command by its kind.
    void holdPictures(bool on);
    int completeHeld();
    // A status other than 0 or 1 makes every further picture request (GetPersons with images) fail
    // with it, while the list is still answered: a server that refuses pictures.
    void setPictureFailure(int status);
    // Posts PersonListChangedNotify; false when unbound.
    bool postListChanged();
    // A report pending approval; a new id when its report's dbId is 0. The id.
    qint64 addNotAccepted(const QNotAcceptedPersonItem& item);
    QList<QNotAcceptedPersonItem> notAccepted() const;
    QNotAcceptedPersonItem notAccepted(qint64 id) const;
    // The search answer as raw bytes instead of the stored reports (as setRawListAnswer).
    void setRawNotAcceptedAnswer(const QByteArray& payload);
    // The search requests and AcceptPerson requests received, oldest first.
    QList<QGetNotAcceptedPersonsReq> searches() const;
    QList<QAcceptPersonReq> decisions() const;
    // The clock of decisionTime and of synchronisations (ms since 1970 UTC); the system's by default.
    void setClock(std::function<qint64()> clock);

    QPersonSyncHour syncHour() const;
    void setSyncHour(qint32 h, qint32 m);
    QList<QPersonSyncTime> lastSyncTimes() const;
    void setLastSyncTimes(const QList<QPersonSyncTime>& times);
    // The servers that an empty SynchronizePersonsOnDvr id stands for.
    void setServers(const QStringList& ids);
    // The ids of the SynchronizePersonsOnDvr and ClearLastSyncTime requests, oldest first.
    QStringList syncRequests() const;
    QStringList clearRequests() const;
    // Posts PersonSyncFinishedNotify; false when unbound.
    bool postSyncFinished();
    // Where a test adds handlers of other families before bind (header-only fakes of families the
    // support library does not link).
    QObjectProxyObserver& observer() { return m_observer; }
    // The login of a command's user; empty for a command without one.
    static QString loginOf(IfCmd* cmd);

    // Each answered command as "<name> <login>", oldest first.
    QStringList received() const;
    int calls(const QString& command) const;

private:
    bool begin(IfCmd* cmd);
    void answerList(IfGetPersons* cmd);
    void answerIds(IfGetPersons* cmd);
    void onGetPersons(int, IfGetPersons* cmd);
    void onSetPerson(int, IfSetPerson* cmd);
    void onDelPerson(int, IfDelPerson* cmd);
    void onAddReport(int, IfAddNotAcceptedPerson* cmd);
    void onGetPath(int, IfGetPersonImagesPath* cmd);
    void onSetPath(int, IfSetPersonImagesPath* cmd);
    void onGetNotAccepted(int, IfGetNotAcceptedPersons* cmd);
    void onAccept(int, IfAcceptPerson* cmd);
    void onGetSyncConfig(int, IfGetPersonsSyncConfig* cmd);
    void onSetSyncConfig(int, IfSetPersonsSyncConfig* cmd);
    void onClearSyncTime(int, IfClearLastSyncTime* cmd);
    void onSynchronize(int, IfSynchronizePersonsOnDvr* cmd);
    qint64 now() const;

    IfApp* m_app;
    QString m_name;
    mutable std::mutex m_mutex;
    QMap<qint64, QPersonData> m_persons;
    qint64 m_nextId = 1;
    QList<QNotAcceptedPersonReport> m_reports;
    QString m_path;
    bool m_editable = true;
    bool m_notAccepted = false;
    QMap<QString, int> m_failures;
    QByteArray m_rawList;
    bool m_useRawList = false;
    QStringList m_received;
    bool m_holdList = false;
    bool m_holdPictures = false;
    int m_pictureFailure = 0;
    QList<IfGetPersons*> m_held;
    QList<QNotAcceptedPersonItem> m_reportItems;
    qint64 m_nextReportId = 1;
    QByteArray m_rawNotAccepted;
    bool m_useRawNotAccepted = false;
    QList<QGetNotAcceptedPersonsReq> m_searches;
    QList<QAcceptPersonReq> m_decisions;
    std::function<qint64()> m_clock;
    QPersonSyncHour m_hour;
    QList<QPersonSyncTime> m_syncTimes;
    QStringList m_servers;
    QStringList m_syncRequests;
    QStringList m_clearRequests;
    IfObjectProxyService* m_service = nullptr;
    QObjectProxyObserver m_observer;
};
