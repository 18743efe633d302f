#pragma once

#include "persons/qpersonmessages.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

class QWidget;

// The persons controller of one server (made by the persons plugin). Lives on the GUI thread. The
// parent widget of an operation is the one the wait dialog and message boxes appear over.
class PersonControllerInterface : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~PersonControllerInterface() override = default;

    // Flags of the last loaded list; never load.
    virtual bool isEditable() const = 0;
    virtual bool notAcceptedPersons() const = 0;
    // These four start a list load when the cache is stale, then answer from the cache.
    // Every person, sorted by last name, then first name.
    virtual QList<QPersonData> persons() = 0;
    virtual bool contains(qint64 id) = 0;
    // The person of that id; an empty record when unknown.
    virtual QPersonData person(qint64 id) = 0;
    // As person(), fetching the picture first when the cached one is empty.
    virtual QPersonData personWithImage(QWidget* parent, qint64 id) = 0;
    // Fetches the person's picture in the background when the cached one is empty: no wait, no box
    // (pictureArrived once it is cached; a failure keeps the cache as it is and is logged).
    virtual void requestPicture(qint64) { }
    // Stores the record on the server; its id, or 0.
    virtual qint64 setPerson(QWidget* parent, const QPersonData& person) = 0;
    virtual void removePerson(QWidget* parent, qint64 id) = 0;
    // The person dialog, then setPerson with the accepted record; 0 when cancelled.
    virtual qint64 editPerson(QWidget* parent, const QPersonData& person) = 0;
    // The incident dialog, then the accepted report sent to the server.
    virtual void reportIncident(QWidget* parent, const QNotAcceptedPersonReport& report) = 0;
    // The server's folder of person pictures, or empty.
    virtual QString imagesPath(QWidget* parent) = 0;
    virtual void setImagesPath(QWidget* parent, const QString& path) = 0;
    // The server offers a person list: connected with its persons object found, and no load was
    // answered that the object does not exist there. Never loads.
    virtual bool isAvailable() const { return true; }

signals:
    // After every successful list load.
    void personListChanged();
    // The person's picture is in the cache (person(id) has it).
    void pictureArrived(qint64 id);
    // isAvailable() changed.
    void availabilityChanged();
};

#define PersonControllerInterface_iid "com.vesko.Hux.PersonControllerInterface/1.0"
Q_DECLARE_INTERFACE(PersonControllerInterface, PersonControllerInterface_iid)
