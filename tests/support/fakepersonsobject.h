#pragma once

// A server's persons database ("object.persons" of "centralServer" by default) as the person
// family describes it: GetPersons answers the whole list without pictures (ids empty) or the asked
// ids with their pictures (images true); SetPerson stores and answers the id, giving a new one for
// dbId 0; DelPerson removes; AddNotAcceptedPerson files the report; Get/SetPersonImagesPath keep
// the folder. After every change it posts PersonListChangedNotify on itself. Each command's user
// login is recorded; a command without a user (one that did not come over a connection) is refused
// with status 4. Needs a registry with the person family registered.

#include "callbacks/qobjectproxyobserver.h"
#include "persons/qpersonmessages.h"

#include <QtCore/QMap>
#include <QtCore/QStringList>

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
    int completeHeld();
    // Posts PersonListChangedNotify; false when unbound.
    bool postListChanged();
    // Each answered command as "<name> <login>", oldest first.
    QStringList received() const;
    int calls(const QString& command) const;

private:
    bool begin(IfCmd* cmd);
    void answerList(IfGetPersons* cmd);
    void onGetPersons(int, IfGetPersons* cmd);
    void onSetPerson(int, IfSetPerson* cmd);
    void onDelPerson(int, IfDelPerson* cmd);
    void onAddReport(int, IfAddNotAcceptedPerson* cmd);
    void onGetPath(int, IfGetPersonImagesPath* cmd);
    void onSetPath(int, IfSetPersonImagesPath* cmd);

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
    QList<IfGetPersons*> m_held;
    IfObjectProxyService* m_service = nullptr;
    QObjectProxyObserver m_observer;
};
