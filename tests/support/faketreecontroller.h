#pragma once

#include "interfaces/dvrtreecontrollerinterface.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

// A server-tree controller that records every command it would send, as "<command> <arguments>",
// over a server map the test fills. As the real one: configuring anything but an active server
// (type 0) sends nothing and succeeds; configuring an active one takes the id the server reports;
// adding an id already known fails without a command. Each command's answer is set by the test,
// and so are the two dialogs' answers.
class FakeTreeController : public DvrTreeControllerInterface
{
public:
    QDvrInfo dvr(const QString& dvrId) override { return m_servers.value(dvrId); }
    bool configureDvr(const QCsServerAddress& server, QDvrInfo& dvr) override
    {
        if (dvr.type != 0)
            return true;
        m_calls << QStringLiteral("configure %1:%2 via %3")
                       .arg(dvr.address)
                       .arg(dvr.port + 1)
                       .arg(server.address);
        if (!answer(QStringLiteral("configure")))
            return false;
        dvr.dvrId = m_reportedId;
        return true;
    }
    bool unconfigureDvr(const QDvrInfo& dvr) override
    {
        m_calls << QStringLiteral("unconfigure %1").arg(dvr.dvrId);
        return answer(QStringLiteral("unconfigure"));
    }
    bool addDvr(const QString& groupId, QDvrInfo& dvr) override
    {
        if (m_servers.contains(dvr.dvrId))
            return false;
        m_calls << QStringLiteral("addDvr %1 %2").arg(groupId, dvr.dvrId);
        return answer(QStringLiteral("addDvr"));
    }
    bool addGroup(const QString& parentId, const QString& name) override
    {
        m_calls << QStringLiteral("addGroup %1 %2").arg(parentId, name);
        return answer(QStringLiteral("addGroup"));
    }
    bool setGroupName(const QString& groupId, const QString& name) override
    {
        m_calls << QStringLiteral("setGroupName %1 %2").arg(groupId, name);
        return answer(QStringLiteral("setGroupName"));
    }
    bool removeDvr(const QString& dvrId) override
    {
        m_calls << QStringLiteral("removeDvr %1").arg(dvrId);
        return answer(QStringLiteral("removeDvr"));
    }
    bool removeGroup(const QString& groupId) override
    {
        m_calls << QStringLiteral("removeGroup %1").arg(groupId);
        return answer(QStringLiteral("removeGroup"));
    }
    bool updateDvr(const QDvrEditData& data) override
    {
        m_calls << QStringLiteral("updateDvr %1 %2").arg(data.dvrId, data.name);
        return answer(QStringLiteral("updateDvr"));
    }
    bool moveDvr(const QString& itemId, const QString& newParentId) override
    {
        m_calls << QStringLiteral("moveDvr %1 %2").arg(itemId, newParentId);
        return answer(QStringLiteral("moveDvr"));
    }
    bool newDvrDialog(QWidget*, QDvrInfo& dvr, QCsServerAddress& server) override
    {
        m_calls << QStringLiteral("newDvrDialog");
        if (!m_newDialogAccepts)
            return false;
        dvr = m_newDvr;
        server = m_receiver;
        return true;
    }
    bool editDvrDialog(QWidget*, const QDvrInfo& dvr, bool simple, QDvrEditData& edited) override
    {
        m_calls << QStringLiteral("editDvrDialog %1 %2").arg(dvr.dvrId, simple ? "simple" : "full");
        if (m_editedName.isEmpty())
            return false;
        edited.dvrId = dvr.dvrId;
        edited.name = m_editedName;
        return true;
    }

    bool answer(const QString& command) const { return !m_failing.contains(command); }

    QStringList m_calls;
    QHash<QString, QDvrInfo> m_servers;
    QStringList m_failing; // commands that fail
    QString m_reportedId = QStringLiteral("kols.reported");
    bool m_newDialogAccepts = false;
    QDvrInfo m_newDvr;
    QCsServerAddress m_receiver;
    QString m_editedName; // empty: the edit dialog is cancelled
};
