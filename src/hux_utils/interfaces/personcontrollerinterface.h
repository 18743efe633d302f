#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

// One person of a server's persons database, as far as the GUI helpers read it.
struct QPersonData
{
    qint64 dbId = 0;
    QString firstName;
    QString lastName;
};

// The persons controller of a server (made by the persons plugin). Lives on the GUI thread.
class PersonControllerInterface : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~PersonControllerInterface() override = default;
    // Every person, in the controller's own sorted order.
    virtual QList<QPersonData> persons() const = 0;
    // The person of that id; an empty record when unknown.
    virtual QPersonData person(qint64 dbId) const = 0;

signals:
    void personListChanged();
};
