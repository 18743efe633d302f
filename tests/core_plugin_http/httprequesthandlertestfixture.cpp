#include "httprequesthandlertestfixture.h"

#include "httphandler.h"
#include "interfaces/ifsettings.h"
#include "callbacks/qcorecallbackqueued.h"
#include "objects/qobjectproxy.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtCore/QTimer>

QByteArray basicAuth(const QByteArray& login, const QByteArray& password)
{
    return "Basic " + (login + ':' + password).toBase64();
}

HttpTestService::HttpTestService(IfTaskScheduler* scheduler, IfObjectManager* objects, const QString& name)
    : m_observer(scheduler, QStringLiteral("hux"))
{
    m_observer.registerHandler<IfTestPing>(this, &HttpTestService::onPing);
    m_observer.registerHandler<IfTestNotify>(this, &HttpTestService::onNotify);
    m_observer.registerHandlerForAdmin<IfSchedulerAddAction>(this, &HttpTestService::onAddAction);
    EXPECT_TRUE(m_observer.connectEx(objects, name));
}

HttpTestService::~HttpTestService()
{
    m_observer.disconnect();
    for (const QIfPtr<IfTestPing>& command : held)
        command->setError(IfCmdBase::Cancelled);
}

void HttpTestService::onNotify(int, IfTestNotify* message) { notified.append(message->data().code); }

void HttpTestService::onAddAction(int, IfSchedulerAddAction* command)
{
    command->res().actionId = command->req().factoryId + QStringLiteral("1");
    command->setResult(true);
}

void HttpTestService::onPing(int, IfTestPing* command)
{
    const QIfPtr<IfUserEx> user = QIfPtr<IfUnknownObject>(command->user()).query<IfUserEx>();
    senders.append(user ? user->login() : QStringLiteral("<local>"));
    if (hold) {
        held.append(QIfPtr<IfTestPing>(command));
        return;
    }
    // A refusal that says why, as the camera plugins refuse an address: the request's text is the line.
    if (command->req().value < 0) {
        command->setError(IfCmdBase::InvalidArgument, command->req().text);
        return;
    }
    command->res().echoed = 2 * qint64(command->req().value);
    command->setResult(true);
}

void HttpApiTest::SetUp()
{
    // Threads started from here on get Qt's own event dispatcher: glib's wake-up descriptor is
    // synchronised inside uninstrumented libraries, which thread checkers report as races.
    qputenv("QT_NO_GLIB", "1");
    ASSERT_TRUE(dir.isValid());
    mainThread = std::make_unique<QCoreTaskScheduler2>();
    registerSupportTestMessages(&io);
    registerSchedulerMessages(&io);
    io.init(&app);
    settings.setRoot(dir.filePath(QStringLiteral("settings")));
    devices = std::make_unique<QDeviceManager>(mainThread.get(), &objects, nullptr);
    plugins = std::make_unique<QCorePluginManager>(&app);
    app.setLog(&log);
    app.setCmdLine(&cmdLine);
    app.setIoManager(&io);
    app.setObjects(&objects);
    app.setDevices(devices.get());
    app.setPlugins(plugins.get());
    app.setSettings(&settings);
    app.setMainThread(mainThread.get());
}

void HttpApiTest::TearDown()
{
    stopServer();
    services.clear();
    waitFor([] { return true; });
    plugins->exit();
    plugins.reset();
    devices.reset();
    io.exit();
}

FakeUserManager* HttpApiTest::addUserManager()
{
    users = new FakeUserManager;
    EXPECT_TRUE(plugins->addObject(users));
    return users;
}

void HttpApiTest::setAllowAnonymous(bool allow)
{
    IfSettings* group = nullptr;
    ASSERT_TRUE(settings.group(QStringLiteral("HttpConfig"), &group) && group);
    const QIfPtr<IfSettings> held = QIfPtr<IfSettings>::adopt(group);
    held->setValue(QStringLiteral("httpAllowAnonymous"), allow);
    held->sync();
}

void HttpApiTest::startServer(bool api, bool www)
{
    QHttpConfigData config;
    config.interfaceAddr = QStringLiteral("127.0.0.1");
    config.port = 0;
    config.isEnabled = true;
    config.api = api;
    config.www = www;
    server = std::make_unique<QHttpServer>(&app, config, QStringLiteral("hux"), state, &createRequestHandler);
    server->start();
    ASSERT_TRUE(server->waitUntilListening(10000));
    port = server->boundPort();
    ASSERT_NE(port, 0);
}

void HttpApiTest::stopServer()
{
    if (!server)
        return;
    server->stop();
    server.reset();
}

QString HttpApiTest::url(const QString& pathAndQuery) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(pathAndQuery);
}

bool HttpApiTest::waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    return true;
}

HttpReply HttpApiTest::curl(const QStringList& args, const QString& pathAndQuery)
{
    HttpReply reply;
    QProcess process;
    QStringList all { QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("--max-time"),
        QStringLiteral("15") };
    all += args;
    all << url(pathAndQuery);
    process.start(QStringLiteral("curl"), all);
    if (!process.waitForStarted(10000))
        return reply;
    QEventLoop loop;
    QObject::connect(
        &process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return reply;
    }
    QByteArray out = process.readAllStandardOutput();
    reply.ran = true;
    // Skip interim answers ("100 Continue").
    for (;;) {
        const int end = out.indexOf("\r\n\r\n");
        if (end < 0)
            return reply;
        const QList<QByteArray> lines = out.left(end).split('\n');
        const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
        reply.status = statusLine.value(1).toInt();
        out = out.mid(end + 4);
        if (reply.status == 100)
            continue;
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                reply.headers.insert(
                    lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        reply.body = out;
        return reply;
    }
}

HttpTestService* HttpApiTest::addService(const QString& object)
{
    const QString name = object + QStringLiteral("..hux");
    const QIfPtr<QObjectProxy> created(new QObjectProxy(&app, name));
    EXPECT_TRUE(objects.registerObject(name, static_cast<IfObjectProxy*>(created.get())));
    services.push_back(std::make_unique<HttpTestService>(mainThread.get(), &objects, name));
    return services.back().get();
}

QIfPtr<IfObjectProxy> HttpApiTest::proxy(const QString& name)
{
    IfObjectProxy* found = nullptr;
    if (!objects.object(name, &found) || !found)
        return QIfPtr<IfObjectProxy>();
    return QIfPtr<IfObjectProxy>::adopt(found);
}

std::unique_ptr<QTcpSocket> HttpApiTest::openStream(const QByteArray& request)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (!socket->waitForConnected(10000))
        return nullptr;
    socket->write(request);
    socket->flush();
    return socket;
}

bool HttpApiTest::readUntil(
    QTcpSocket* socket, QByteArray* received, const std::function<bool(const QByteArray&)>& done)
{
    QDeadlineTimer deadline(10000);
    while (!done(*received)) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (socket->bytesAvailable() == 0)
            socket->waitForReadyRead(20);
        received->append(socket->readAll());
    }
    return true;
}

bool splitMultipart(
    const QByteArray& stream, const QByteArray& boundary, QByteArray* head, QList<HttpPart>* parts)
{
    parts->clear();
    head->clear();
    const int headEnd = stream.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return true;
    *head = stream.left(headEnd + 4);
    int pos = headEnd + 4;
    if (stream.size() < pos + 2)
        return true;
    if (stream.mid(pos, 2) != "\r\n")
        return false;
    pos += 2;
    const QByteArray opening = "--" + boundary + "\r\n";
    for (;;) {
        if (stream.size() < pos + opening.size())
            return stream.mid(pos) == opening.left(stream.size() - pos);
        if (stream.mid(pos, opening.size()) != opening)
            return false;
        const int headersStart = pos + opening.size();
        const int headersEnd = stream.indexOf("\r\n\r\n", headersStart);
        if (headersEnd < 0)
            return true;
        HttpPart part;
        for (const QByteArray& line : stream.mid(headersStart, headersEnd - headersStart).split('\n')) {
            const int colon = line.indexOf(':');
            if (colon <= 0)
                return false;
            part.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        bool ok = false;
        const int length = part.headers.value("content-length").toInt(&ok);
        if (!ok || length < 0)
            return false;
        const int bodyStart = headersEnd + 4;
        if (stream.size() < bodyStart + length + 2)
            return true;
        part.body = stream.mid(bodyStart, length);
        if (stream.mid(bodyStart + length, 2) != "\r\n")
            return false;
        parts->append(part);
        pos = bodyStart + length + 2;
    }
}
