#pragma once

// The configuration views' fixture: the handling fixture (a loaded manager on the fake alarm
// engine, the views' hooks) and, on demand, the central server's users object answering the
// alarm-handling users query, or failing it.

#include "../handlingkit.h"
#include "callbacks/qobjectproxyobserver.h"
#include "devices/qconfigiteminfo.h"
#include "users/qusermessages.h"

namespace ConfigKit {

using namespace HandlingKit;

// The users object of the central server, reduced to the one query the alarm dialog sends.
class HandlingUsers
{
public:
    explicit HandlingUsers(IfTaskQueue* queue)
        : observer(queue, QStringLiteral("centralServer"))
    {
        observer.registerHandler<IfUserGetUsersWithRight>(this, &HandlingUsers::onUsers);
    }
    void onUsers(int, IfUserGetUsersWithRight* cmd)
    {
        ++calls;
        if (failure) {
            cmd->setError(failure);
            return;
        }
        cmd->res().users = users;
        cmd->setResult(true);
    }
    QStringList users;
    int failure = 0;
    int calls = 0;
    QObjectProxyObserver observer;
};

class ConfigFixture : public HandlingFixture
{
protected:
    void beforeInit() override { registerUserMessages(app->ioManager()); }
    // A users object without users: a dialog's query succeeds and offers nobody.
    void SetUp() override
    {
        HandlingFixture::SetUp();
        bindUsers({});
    }
    // Binds the users object with these users, in place of the one bound.
    void bindUsers(const QStringList& names, int failure = 0)
    {
        unbindUsers();
        usersObject.reset(new HandlingUsers(app->mainThread()));
        usersObject->users = names;
        usersObject->failure = failure;
        ASSERT_TRUE(usersObject->observer.connectEx(app->objects(),
            QConfigItemInfo(QStringLiteral("object.users.manager"), QStringLiteral("centralServer")).name()));
    }
    void unbindUsers()
    {
        if (usersObject)
            usersObject->observer.disconnect();
        usersObject.reset();
    }
    void TearDown() override
    {
        unbindUsers();
        HandlingFixture::TearDown();
    }
    QDvrAlarmConfiguration stored(const QString& id) const
    {
        for (const QDvrAlarmConfiguration& c : engine->configurations())
            if (c.id == id)
                return c;
        return QDvrAlarmConfiguration();
    }
    std::unique_ptr<HandlingUsers> usersObject;
};

template <class W> W* child(QObject* parent, const char* name)
{
    W* w = parent->findChild<W*>(QLatin1String(name));
    EXPECT_TRUE(w) << name;
    return w;
}

} // namespace ConfigKit
