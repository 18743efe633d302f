#pragma once

// A command server for tests, shared by the network tests and the roads that reach an engine through
// the command protocol. Link core_utils_network to use it.

#include "fakeuser.h"
#include "qauthserver.h"
#include "qcmdserver.h"

#include <QtCore/QHash>

// The credential check the real server gets from its user database: a table of password users, and
// domain users accepted by name.
class TestCmdServer : public QCmdServer
{
public:
    using QCmdServer::QCmdServer;

    bool authorize(
        quint32, const QAuthCredentials& credentials, IfUserEx** user, QNetLoginStatusData* data) override
    {
        ++authorizeCalls;
        lastCredentials = credentials;
        const auto it = users.constFind(credentials.login);
        if (it == users.constEnd())
            return false;
        if (credentials.authType == 0 && passwords.value(credentials.login) != credentials.password)
            return false;
        if (credentials.authType == 1 && !domainUsers.contains(credentials.login))
            return false;
        (*it)->addRef();
        *user = it->get();
        data->message = QStringLiteral("welcome ") + credentials.login;
        data->userData = userData;
        return true;
    }
    // A password user (with domain: also accepted by a domain login), without rights.
    QIfPtr<FakeUser> addUser(const QString& login, const QString& password, bool domain = false)
    {
        QIfPtr<FakeUser> user(new FakeUser(login, login.toUpper()));
        users.insert(login, user);
        passwords.insert(login, password);
        if (domain)
            domainUsers.insert(login, true);
        return user;
    }

    // A password user who administers device.
    QIfPtr<FakeUser> addAdministrator(const QString& login, const QString& password, const QString& device)
    {
        QIfPtr<FakeUser> user = addUser(login, password);
        user->allowDevice(device);
        user->setAdmin(device);
        return user;
    }

    QHash<QString, QIfPtr<FakeUser>> users;
    QHash<QString, QString> passwords;
    QHash<QString, bool> domainUsers;
    QAuthCredentials lastCredentials;
    QByteArray userData;
    int authorizeCalls = 0;
};

