#include "fakekolsserver.h"

#include "kols/qkolsmessages.h"
#include "testtime.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QThread>
#include <QtCore/QtEndian>

FakeKolsServer::FakeKolsServer() = default;

FakeKolsServer::~FakeKolsServer() { stop(); }

QString FakeKolsServer::scriptPath() { return QStringLiteral(HUX_FAKEKOLS_SCRIPT); }

QString FakeKolsServer::integrationSchema()
{
    return QStringLiteral(
        "<device><config><item object=\"object.pos.manager\"/><item object=\"object.pos\"/>"
        "<item object=\"object.pos.images\"/>"
        "<item object=\"object.lpr\"/><item object=\"object.lpr.config\"/>"
        "<item object=\"object.vca\"/><item object=\"object.vca.counters\"/></config><types>"
        "<type id=\"zone\" name=\"Zones\" liveMask=\"11\"><item number=\"0\" name=\"Hall\"/>"
        "<item number=\"1\" name=\"Store\"/></type>"
        "<type id=\"sensor\" name=\"Sensors\" liveMask=\"11\">"
        "<item number=\"0\" name=\"Boiler\" properties=\"temperature\"/>"
        "<item number=\"1\" name=\"Window\"/></type>"
        "<type id=\"door\" name=\"Doors\" liveMask=\"1111\"><item number=\"3\" name=\"Gate\"/></type>"
        "<type id=\"video\" name=\"Cameras\" liveMask=\"111\">"
        "<item number=\"2\" name=\"Lane\" properties=\"lpr\"/></type>"
        "</types></device>");
}

bool FakeKolsServer::start()
{
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")) || !QFileInfo::exists(scriptPath()))
        return false;
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-u"), scriptPath() });
    if (!m_process.waitForStarted(10000))
        return false;
    const bool ok = waitFor([this] { return !events(QStringLiteral("listening")).isEmpty(); }, 20000);
    if (ok)
        m_port = quint16(events(QStringLiteral("listening")).first().value(QStringLiteral("port")).toInt());
    return ok && m_port != 0;
}

void FakeKolsServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.write("{\"cmd\": \"quit\"}\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool FakeKolsServer::down()
{
    const int before = events(QStringLiteral("down")).size();
    command({ { "cmd", "down" } });
    return waitFor([&] { return events(QStringLiteral("down")).size() > before; });
}

bool FakeKolsServer::up()
{
    const int before = events(QStringLiteral("listening")).size();
    command({ { "cmd", "up" } });
    return waitFor([&] { return events(QStringLiteral("listening")).size() > before; });
}

void FakeKolsServer::command(const QJsonObject& command)
{
    // The server reads its commands on a thread of its own. A command that sets what the server
    // answers waits for its "ok", so that a request made right after this call meets the new
    // state, not the one before (a recording still being cut answers a seek with no data).
    const QString name = command.value(QStringLiteral("cmd")).toString();
    const bool acked = name == QLatin1String("config") || name == QLatin1String("reply")
        || name == QLatin1String("map") || name == QLatin1String("recording")
        || name == QLatin1String("snapshot") || name == QLatin1String("ptz")
        || name == QLatin1String("objects") || name == QLatin1String("release_logins");
    const auto acks = [this, &name] {
        int n = 0;
        for (const QJsonObject& e : m_events)
            n += e.value(QStringLiteral("ev")) == QLatin1String("ok") && e.value(QStringLiteral("cmd")) == name;
        return n;
    };
    int before = 0;
    if (acked) {
        poll();
        before = acks();
    }
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    m_process.waitForBytesWritten(1000);
    if (acked)
        waitFor([&] { return acks() > before; });
}

void FakeKolsServer::configure(const QString& user, const QString& password, int result, const QJsonObject& reply)
{
    command({ { "cmd", "config" }, { "user", user }, { "password", password }, { "result", result },
        { "reply", reply } });
}

void FakeKolsServer::reply(const QGuid& iid, int status, const QByteArray& body)
{
    command({ { "cmd", "reply" }, { "iid", QString::fromLatin1(iid.toBytes().toHex()) }, { "status", status },
        { "hex", QString::fromLatin1(body.toHex()) } });
}

void FakeKolsServer::channels(const QJsonObject& info, const QJsonObject& settings)
{
    const auto hex = [](const QGuid& iid) { return QString::fromLatin1(iid.toBytes().toHex()); };
    // Returns once the script took it, so that the next request meets the new answers.
    const auto acks = [this] {
        int n = 0;
        for (const QJsonObject& e : m_events)
            n += e.value(QStringLiteral("ev")) == QLatin1String("ok") && e.value(QStringLiteral("cmd")) == QLatin1String("channels");
        return n;
    };
    poll();
    const int before = acks();
    command({ { "cmd", "channels" }, { "info_iid", hex(IfKolsGetVideoChannelInfo::IID) },
        { "get_iid", hex(IfKolsGetVideoChannelSettings::IID) }, { "set_iid", hex(IfKolsSetVideoChannelSettings::IID) },
        { "info", info }, { "settings", settings } });
    waitFor([&] { return acks() > before; });
}

void FakeKolsServer::hold(const QGuid& iid)
{
    command({ { "cmd", "reply" }, { "iid", QString::fromLatin1(iid.toBytes().toHex()) }, { "hold", true } });
}

quint32 FakeKolsServer::formatCode(int codec, int cx, int cy)
{
    const int b3 = cx / 16, b2 = cy / 16, b1 = codec;
    return quint32(b3) << 24 | quint32(b2) << 16 | quint32(b1) << 8 | quint32((b3 + b2 + b1) % 256);
}

void FakeKolsServer::send(int socket, quint32 kind, const QByteArray& payload)
{
    command({ { "cmd", "send" }, { "sock", socket }, { "kind", qint64(kind) },
        { "hex", QString::fromLatin1(payload.toHex()) } });
}

void FakeKolsServer::sendHeader(int socket, quint32 kind, quint32 size, const QByteArray& payload)
{
    command({ { "cmd", "send" }, { "sock", socket }, { "kind", qint64(kind) }, { "size", qint64(size) },
        { "hex", QString::fromLatin1(payload.toHex()) } });
}

void FakeKolsServer::sendUserPresence(int socket, qint32 seconds)
{
    QByteArray record;
    for (qint32 value : { qint32(1), seconds, qint32(0), qint32(0), qint32(0) }) {
        for (int i = 0; i < 4; ++i)
            record.append(char((quint32(value) >> (8 * i)) & 0xff));
    }
    send(socket, 50, record);
}

QVector<QByteArray> FakeKolsServer::userPresenceRecords() const
{
    QVector<QByteArray> out;
    for (const Frame& frame : frames(50))
        out << frame.data;
    return out;
}

void FakeKolsServer::objects(const QStringList& names)
{
    command({ { "cmd", "objects" }, { "names", QJsonArray::fromStringList(names) } });
}

void FakeKolsServer::ptz(int camera, const QString& name, const QVector<PtzCommand>& commands, bool autopan)
{
    QJsonArray list;
    for (const PtzCommand& c : commands)
        list.append(QJsonObject { { "type", c.type }, { "admin", c.admin }, { "name", c.name } });
    command({ { "cmd", "ptz" }, { "camera", camera }, { "name", name }, { "commands", list }, { "autopan", autopan } });
}

bool FakeKolsServer::bridge(int socket, quint16 port, const QByteArray& login)
{
    const auto bridged = [this, socket] {
        for (const QJsonObject& e : events(QStringLiteral("bridged")))
            if (e.value(QStringLiteral("sock")).toInt() == socket)
                return true;
        return false;
    };
    command({ { "cmd", "bridge" }, { "sock", socket }, { "port", int(port) },
        { "hex", QString::fromLatin1(login.toHex()) } });
    return waitFor(bridged);
}

void FakeKolsServer::drop(int socket) { command({ { "cmd", "drop" }, { "sock", socket } }); }

void FakeKolsServer::poll()
{
    m_buffer += m_process.readAllStandardOutput();
    int end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            m_events.append(doc.object());
    }
}

bool FakeKolsServer::waitFor(const std::function<bool()>& condition, int deadlineMsec)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        poll();
        if (condition())
            return true;
        if (timer.elapsed() > hux_test::scaledMsec(deadlineMsec))
            return false;
        if (m_spin)
            m_spin();
        else
            QThread::msleep(1);
        m_process.waitForReadyRead(m_spin ? 0 : 1);
        QCoreApplication::processEvents();
    }
}

QVector<QJsonObject> FakeKolsServer::events(const QString& name) const
{
    QVector<QJsonObject> result;
    for (const QJsonObject& e : m_events)
        if (e.value(QStringLiteral("ev")).toString() == name)
            result.append(e);
    return result;
}

QVector<FakeKolsServer::Frame> FakeKolsServer::frames(qint64 kind, int socket) const
{
    QVector<Frame> result;
    for (const QJsonObject& e : m_events) {
        if (e.value(QStringLiteral("ev")).toString() != QLatin1String("frame"))
            continue;
        const int s = e.value(QStringLiteral("sock")).toInt();
        const quint32 k = quint32(e.value(QStringLiteral("kind")).toDouble());
        if ((kind >= 0 && k != quint32(kind)) || (socket && s != socket))
            continue;
        result.append({ s, k, QByteArray::fromHex(e.value(QStringLiteral("hex")).toString().toLatin1()) });
    }
    return result;
}

bool FakeKolsServer::liveStream(int socket, int* camera, int* stream) const
{
    const auto int32At = [](const QByteArray& data, int at) {
        return data.size() >= at + 4 ? qFromLittleEndian<qint32>(data.constData() + at) : 0;
    };
    if (socket <= 0)
        return false;
    bool video = false, rate = false, second = false;
    quint32 mask = 0;
    for (const Frame& f : frames(-1, socket)) {
        if (f.kind == 11)
            video = int32At(f.data, 0) == 1;
        else if (f.kind == 13 && f.data.size() >= 4)
            mask = quint32(int32At(f.data, 0));
        else if (f.kind == 45 && f.data.size() == 16)
            rate = true;
        else if (f.kind == 41 && f.data.size() == 16 && int32At(f.data, 4) == 1)
            second = true;
    }
    if (!video || !rate || mask == 0)
        return false;
    if (camera)
        *camera = int(qCountTrailingZeroBits(mask));
    if (stream)
        *stream = second ? 1 : 0;
    return true;
}

QVector<int> FakeKolsServer::sockets(const QString& port) const
{
    QVector<int> result;
    for (const QJsonObject& e : events(QStringLiteral("connected")))
        if (port.isEmpty() || e.value(QStringLiteral("port")).toString() == port)
            result.append(e.value(QStringLiteral("sock")).toInt());
    return result;
}

QVector<int> FakeKolsServer::closedSockets() const
{
    QVector<int> result;
    for (const QJsonObject& e : events(QStringLiteral("closed")))
        result.append(e.value(QStringLiteral("sock")).toInt());
    return result;
}
