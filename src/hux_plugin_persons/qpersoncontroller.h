#pragma once

#include "interfaces/personcontrollerinterface.h"

#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <memory>

class HuxInterface;
class IfCmd;
class IfGetPersons;
class IfObjectProxy;
class IfPersonListChangedNotify;
class QCoreCallback;

// The GUI's client of one server's persons database ("object.persons" on the server's device): a
// cached person list reloaded on the server's list-changed notification, pictures fetched on demand
// (behind the command wait, or in the background for the list's cards) and the person commands,
// each behind the command wait. A server that answers it has no persons object is not asked again
// until the next connection, a notification of the object or a provider bound to it. GUI thread
// only.
class QPersonController : public PersonControllerInterface
{
    Q_OBJECT
    Q_INTERFACES(PersonControllerInterface)

public:
    QPersonController(HuxInterface* app, const QString& server, QObject* parent = nullptr);
    ~QPersonController() override;

    bool isEditable() const override { return m_editable; }
    bool notAcceptedPersons() const override { return m_notAcceptedPersons; }
    QList<QPersonData> persons() override;
    bool contains(qint64 id) override;
    QPersonData person(qint64 id) override;
    QPersonData personWithImage(QWidget* parent, qint64 id) override;
    // One request per person at a time; a failure is logged once per connection, and the person is
    // not asked again until the next connection.
    void requestPicture(qint64 id) override;
    qint64 setPerson(QWidget* parent, const QPersonData& person) override;
    void removePerson(QWidget* parent, qint64 id) override;
    qint64 editPerson(QWidget* parent, const QPersonData& person) override;
    void reportIncident(QWidget* parent, const QNotAcceptedPersonReport& report) override;
    QString imagesPath(QWidget* parent) override;
    void setImagesPath(QWidget* parent, const QString& path) override;
    bool isAvailable() const override { return m_proxy && !m_absent; }

    QString server() const { return m_server; }
    // The persons object of a server: "object.persons..<server>".
    static QString objectName(const QString& server);
    bool isLoading() const { return m_pending != nullptr; }
    bool isDirty() const { return m_dirty; }
    // Background picture requests not answered yet.
    int picturesInFlight() const { return m_pictures.size(); }

public slots:
    void onConnectionStateChanged(bool connected);

private:
    template <class I> I* create() const;
    // Sends the command through the proxy and waits behind the command wait.
    bool run(IfCmd* cmd, QWidget* parent, const QString& message, bool withLog = true);
    void loadIfDirty();
    void load();
    void dropPending();
    void onLoaded();
    // availabilityChanged when isAvailable() differs from before.
    void announceAvailability(bool before);
    void onProviderChanged();
    void dropPictures();
    void onPictures();
    void onListChanged(IfPersonListChangedNotify* message);
    void fetchImage(QWidget* parent, qint64 id);

    HuxInterface* m_app = nullptr;
    QString m_server;
    QByteArray m_placeholder;
    IfObjectProxy* m_proxy = nullptr;
    std::unique_ptr<QCoreCallback> m_callbacks;
    QMap<qint64, QPersonData> m_persons;
    IfGetPersons* m_pending = nullptr;
    // Background picture requests by person.
    QMap<qint64, IfGetPersons*> m_pictures;
    QSet<qint64> m_pictureFailed;
    bool m_pictureFailureLogged = false;
    bool m_dirty = false;
    // The server answered the list load that it keeps no persons.
    bool m_absent = false;
    bool m_notAcceptedPersons = false;
    bool m_editable = false;
};
