#pragma once

// The engine pieces the API handlers reach (message registry, object registry, device manager,
// plugin manager, settings) and a running server on 127.0.0.1, driven by curl or a raw socket.

#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakelog.h"
#include "fakeusermanager.h"
#include "interfaces/ifobjectproxy.h"
#include "objects/qcoreobjectmanager.h"
#include "app/qcorepluginmanager.h"
#include "app/qcoresettingsmanager.h"
#include "tasks/qcoretaskscheduler2.h"
#include "devices/qdevicemanager.h"
#include "qhttpserver.h"
#include "qhttpserverstate.h"
#include "objects/qiomanager.h"
#include "qmediaframeallocator.h"
#include "callbacks/qobjectproxyobserver.h"
#include "core_messages/scheduler/qschedulermessages.h"
#include "testmessages.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

struct HttpReply
{
    bool ran = false;
    int status = 0;
    // Names in lower case.
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
    QByteArray header(const char* name) const { return headers.value(QByteArray(name).toLower()); }
};

// The provider of a service object: answers "TestPing" with echoed = 2 * value, or keeps the
// commands when told to, and records the login of every sender. "SchedulerAddAction" is bound to
// administrators only, as the scheduler binds it, and answers the factory id with "1" appended.
class HttpTestService
{
public:
    HttpTestService(IfTaskScheduler* scheduler, IfObjectManager* objects, const QString& name);
    ~HttpTestService();

    void onPing(int, IfTestPing* command);
    void onNotify(int, IfTestNotify* message);
    void onAddAction(int, IfSchedulerAddAction* command);
    bool hold = false;
    QList<int> notified;
    QStringList senders;
    QList<QIfPtr<IfTestPing>> held;

private:
    QObjectProxyObserver m_observer;
};

class HttpApiTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Before startServer.
    FakeUserManager* addUserManager();
    void setAllowAnonymous(bool allow);
    void startServer(bool api = true, bool www = true);
    void stopServer();

    QString url(const QString& pathAndQuery) const;
    // curl -s -i with the URL last; runs the main thread's event loop meanwhile.
    HttpReply curl(const QStringList& args, const QString& pathAndQuery);
    // A registered plain object ("object.test" -> "object.test..hux") with its provider.
    HttpTestService* addService(const QString& object);
    QIfPtr<IfObjectProxy> proxy(const QString& name);

    // A raw client for the streaming answers.
    std::unique_ptr<QTcpSocket> openStream(const QByteArray& request);
    // Reads until the predicate holds on what arrived (or 10 s passed); true when it held.
    bool readUntil(
        QTcpSocket* socket, QByteArray* received, const std::function<bool(const QByteArray&)>& done);
    // Runs the main thread's events until the predicate holds or 10 s passed.
    bool waitFor(const std::function<bool()>& done);

    // Before the registries, which may hold frames until they go.
    QMediaFrameAllocator allocator;
    FakeApp app;
    FakeLog log;
    FakeCmdLine cmdLine;
    QIoManager io;
    QCoreObjectManager objects;
    std::unique_ptr<QCoreTaskScheduler2> mainThread;
    std::unique_ptr<QDeviceManager> devices;
    std::unique_ptr<QCorePluginManager> plugins;
    QCoreSettingsManager settings;
    QTemporaryDir dir;
    QHttpServerState state;
    std::unique_ptr<QHttpServer> server;
    FakeUserManager* users = nullptr;
    std::vector<std::unique_ptr<HttpTestService>> services;
    quint16 port = 0;
};

// One part of a multipart stream; header names in lower case.
struct HttpPart
{
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

// The test's own reader of the never-ending multipart answers: the response head, then "\r\n", then
// parts that each start with "--<boundary>\r\n", carry headers with a Content-length and end with
// "\r\n" after the body. Gives the complete parts so far; false when the bytes break that form.
bool splitMultipart(
    const QByteArray& stream, const QByteArray& boundary, QByteArray* head, QList<HttpPart>* parts);

// "Basic " and the Base64 of login:password.
QByteArray basicAuth(const QByteArray& login, const QByteArray& password);
