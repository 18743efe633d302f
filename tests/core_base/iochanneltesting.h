#pragma once

// The bench of the tests of the point-of-sale, input, output, door and alarm-system objects: the
// registry with their factories, the message registry, "mainThread" on a clock the test moves, a
// provider on a thread of its own and one ordered record of what the object publishes.

#include "channeltesting.h"
#include "eventsequence.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakeioprovider.h"
#include "fakenameddevices.h"
#include "fakequeue.h"
#include "general/qgeneralmessages.h"
#include "interfaces/ifdevicesettings.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "qmessagefamilies.h"
#include "qmsg.h"
#include "auth/qmsgfilter.h"
#include "objects/qobjectfactory.h"
#include "testmessages.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <functional>

namespace iotest {

// Where the provider's reports are made from: the test's own thread, or the provider's thread
// while the test thread is the consumer.
enum class Road { SameThread, ProviderThread };

inline const char* roadName(Road road)
{
    return road == Road::SameThread ? "same thread" : "provider thread";
}

// A published message as "<name> <data as compact JSON>" (keys in alphabetical order).
inline QString describeMessage(IfUnknownObject* sender)
{
    IfMsg* message = nullptr;
    if (!sender || !sender->queryInterface(IfMsg::IID, reinterpret_cast<void**>(&message)) || !message)
        return QStringLiteral("(no message)");
    const QIfPtr<IfMsg> held = QIfPtr<IfMsg>::adopt(message);
    const QJsonValue data = message->dataToJson();
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(message->name()),
        QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact)));
}

// The device and channel of the message's filter as "<device>/<type>/<number>", empty without one.
inline QString filterOf(IfMsg* message)
{
    IfMsgFilter* filter = nullptr;
    if (!message || !message->filter(&filter) || !filter)
        return QString();
    const QIfPtr<IfMsgFilter> held = QIfPtr<IfMsgFilter>::adopt(filter);
    const QMsgFilter* typed = dynamic_cast<const QMsgFilter*>(filter);
    if (!typed)
        return QStringLiteral("(foreign filter)");
    return QStringLiteral("%1/%2/%3").arg(typed->device(), typed->channelType()).arg(typed->channelNumber());
}

// describeMessage followed by " @<filter>" when the message carries one.
inline QString describePublished(IfUnknownObject* sender, int = 0)
{
    QString text = describeMessage(sender);
    IfMsg* message = nullptr;
    if (sender && sender->queryInterface(IfMsg::IID, reinterpret_cast<void**>(&message)) && message) {
        const QIfPtr<IfMsg> held = QIfPtr<IfMsg>::adopt(message);
        const QString filter = filterOf(message);
        if (!filter.isEmpty())
            text += QStringLiteral(" @") + filter;
    }
    return text;
}

// A notification that gives the type identifier of Posing but answers only the test notification's
// interface, so its data cannot be read as Posing's.
template <class Posing> class ImpostorMsg final : public QMsg<IfTestNotify::DataType, IfTestNotify>
{
public:
    ImpostorMsg()
        : QMsg(nullptr)
    {
    }
    const QGuid* interfaceId() const override { return &Posing::IID; }
    const char* name() const override { return "Impostor"; }
};

class Bench
{
public:
    Bench()
    {
        registerGeneralMessages(&messages);
        registerMessageFamilies(&messages);
        registerDeviceSettingsMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        app.setMainThread(&mainThread);
        app.setDevices(&devices);
    }
    ~Bench() { messages.exit(); }

    template <class T> void registerType(const char* type)
    {
        EXPECT_TRUE(
            registry.registerObject(type, QIfPtr<IfObjectFactory>(new QObjectFactory<T>(&app)).get()));
    }

    // The registry's object of that name as the concrete class.
    template <class T, class I> QIfPtr<T> object(const QString& name)
    {
        I* found = nullptr;
        if (!registry.object(name, &found) || !found)
            return QIfPtr<T>();
        return QIfPtr<T>::adopt(static_cast<T*>(found));
    }

    template <class I> QIfPtr<I> make()
    {
        I* created = nullptr;
        if (!messages.create(&created) || !created)
            return QIfPtr<I>();
        return QIfPtr<I>::adopt(created);
    }

    // Runs a provider's report on the road's thread and waits for it.
    void report(Road road, const std::function<void()>& fn)
    {
        if (road == Road::SameThread)
            fn();
        else
            ASSERT_TRUE(runOn(providerQueue, fn));
    }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeClockScheduler mainThread;
    FakeNamedDevices devices;
    QFakeThreadQueue providerQueue;
};

} // namespace iotest
