#pragma once

#include "dvrmanager/qdvrmanagerrecords.h"
#include "servermanagerclient/qservermanagerclientrecords.h"

#include <QtCore/QString>

class QWidget;

// The server tree's editing operations as the layout tree editor uses them: one synchronous call per
// change of the server list, each true when the change was made (the controller reports its own
// failures to the operator). The two dialogs of the recording-server GUI are run through it too.
class DvrTreeControllerInterface
{
public:
    virtual ~DvrTreeControllerInterface() = default;

    // The cached entry of a server; an empty entry (no dvrId) for an unknown id.
    virtual QDvrInfo dvr(const QString& dvrId) = 0;
    // Makes an active server (type 0) report to the central server; any other type succeeds at once.
    virtual bool configureDvr(const QCsServerAddress& server, QDvrInfo& dvr) = 0;
    virtual bool unconfigureDvr(const QDvrInfo& dvr) = 0;
    virtual bool addDvr(const QString& groupId, QDvrInfo& dvr) = 0;
    virtual bool addGroup(const QString& parentId, const QString& name) = 0;
    virtual bool setGroupName(const QString& groupId, const QString& name) = 0;
    virtual bool removeDvr(const QString& dvrId) = 0;
    virtual bool removeGroup(const QString& groupId) = 0;
    virtual bool updateDvr(const QDvrEditData& data) = 0;
    // Moves a server or a group under another group.
    virtual bool moveDvr(const QString& itemId, const QString& newParentId) = 0;

    // The new-server dialog: true when accepted, with the entry and the central server's receiver.
    virtual bool newDvrDialog(QWidget* parent, QDvrInfo& dvr, QCsServerAddress& server) = 0;
    // The edit-server dialog for an entry; simple is true outside a server-manager connection.
    virtual bool editDvrDialog(QWidget* parent, const QDvrInfo& dvr, bool simple, QDvrEditData& edited) = 0;
};
