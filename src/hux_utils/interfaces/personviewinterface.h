#pragma once

#include "persons/qpersonmessages.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QImage>

// The embeddable person panel ("PersonView"): shows one person of a server's persons database.
class PersonViewInterface
{
public:
    virtual ~PersonViewInterface() = default;
    // Binds to that server's person controller.
    virtual void setServer(const QString& server) = 0;
    // Shows the record and keeps it as the current person.
    virtual void setPerson(const QPersonData& person) = 0;
    virtual void setName(const QString& text) = 0;
    // "ID: <card id>"; the line is hidden for an empty card id.
    virtual void setId(const QString& cardId) = 0;
    virtual void setDescription(const QString& text) = 0;
    // An empty picture clears it.
    virtual void setImage(const QImage& image) = 0;
};

#define PersonViewInterface_iid "com.vesko.Hux.PersonViewInterface/1.0"
Q_DECLARE_INTERFACE(PersonViewInterface, PersonViewInterface_iid)
