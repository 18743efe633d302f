#include "httprequesthandlerbase.h"

#include "channels/qchannelinfo.h"
#include "devices/qconfigiteminfo.h"
#include "httpanonymoususer.h"
#include "httpclientlog.h"
#include "httploginthrottle.h"
#include "httprequest.h"
#include "httpresponse.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifaudiochannelservice.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifsettingsmanager.h"
#include "interfaces/ifuserex.h"
#include "interfaces/ifusermanager.h"
#include "interfaces/ifvideochannelservice.h"
#include "qassert.h"
#include "texts/qstringhelpers.h"

#include <QtCore/QSet>
#include <QtCore/QVector>

#include <atomic>
#include <cstring>

namespace {

const QString kCategory = QStringLiteral("Core");

// Names whose parts are joined with ".." must not carry that separator themselves, or a parameter
// could address an object of another device.
bool isPlainPart(const QString& text) { return !text.contains(QLatin1String("..")); }

std::atomic<bool> s_warnedPlainBasic { false };
std::atomic<bool> s_warnedAnonymous { false };

} // namespace

void HttpRequestHandlerBase::resetOnceWarnings()
{
    s_warnedPlainBasic = false;
    s_warnedAnonymous = false;
}

HttpRequestHandlerBase::HttpRequestHandlerBase(int number, const QString& deviceId, QObject* parent,
    IfApp* app, IfTaskScheduler* scheduler, const QHttpConfigData& config)
    : HttpHandler(parent)
    , m_app(app)
    , m_number(number)
    , m_deviceId(deviceId)
    , m_callback(scheduler, 0)
    , m_interface(config.interfaceAddr)
{
    Q_ASSERTL(scheduler);
}

HttpRequestHandlerBase::~HttpRequestHandlerBase()
{
    m_callback.disconnectAll();
    m_user.reset();
}

void HttpRequestHandlerBase::serve(HttpRequest* request, HttpResponse* response)
{
    if (!request || !response)
        return;
    m_client = request->peerAddress().toString();
    m_clientLog = request->clientLog();
    QIfPtr<IfUnknownObject> user;
    if (!authenticateRequest(*request, &user)) {
        response->setStatus(401, "Unauthorized");
        response->setHeader("WWW-Authenticate", "Basic realm=\"Http\"");
        finish();
        return;
    }
    m_user = user;
    handleRequest(request, response);
}

bool HttpRequestHandlerBase::allowsAnonymous(IfApp* app)
{
    if (!app || !app->settings())
        return false;
    IfSettings* found = nullptr;
    if (!app->settings()->group(QStringLiteral("HttpConfig"), &found) || !found)
        return false;
    const QIfPtr<IfSettings> group = QIfPtr<IfSettings>::adopt(found);
    return group->value(QStringLiteral("httpAllowAnonymous"), false).toBool();
}

bool HttpRequestHandlerBase::isLoopback(const QHostAddress& address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return (v4 >> 24) == 127;
    return address.isLoopback();
}

void HttpRequestHandlerBase::anonymousUser(const QHostAddress& peer, QIfPtr<IfUnknownObject>* user)
{
    // The program's own machine may administer an engine without a user manager; a client from
    // anywhere else must not pass as local.
    if (isLoopback(peer))
        user->reset();
    else
        *user = QIfPtr<IfUnknownObject>(new HttpAnonymousUser);
}

QString HttpRequestHandlerBase::anonymousWarning(const QString& interfaceAddr)
{
    const QString where = interfaceAddr.trimmed().isEmpty() ? QStringLiteral("every interface")
                                                            : QStringLiteral("interface ") + interfaceAddr.trimmed();
    return QStringLiteral("No user manager: the HTTP API is open to every client without authentication "
                          "(httpAllowAnonymous), listening on %1; only clients on this machine keep local rights")
        .arg(where);
}

bool HttpRequestHandlerBase::authenticateRequest(const HttpRequest& request, QIfPtr<IfUnknownObject>* user)
{
    if (!user || !m_app)
        return false;
    user->reset();
    IfUserManager* manager = nullptr;
    if (!m_app->plugins() || !m_app->plugins()->object(QStringLiteral("UserManager"), &manager) || !manager) {
        // Nobody can check credentials: the API stays closed unless the installation opened it.
        if (!allowsAnonymous(m_app))
            return false;
        if (!s_warnedAnonymous.exchange(true))
            logWarning(anonymousWarning(m_interface));
        anonymousUser(request.peerAddress(), user);
        return true;
    }

    const QByteArray header = request.getHeader("Authorization").simplified();
    const QList<QByteArray> parts = header.split(' ');
    if (parts.size() != 2 || parts[0].trimmed().toLower() != "basic")
        return false;
    if (!request.isSecure() && !s_warnedPlainBasic.exchange(true))
        logWarning(QStringLiteral("Basic authentication over plain HTTP: passwords travel unencrypted"));
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1], QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QList<QByteArray> credentials = decoded.decoded.split(':');
    if (credentials.size() != 2)
        return false;
    const QString login = QString::fromUtf8(credentials[0]);
    const QString password = QString::fromUtf8(credentials[1]);
    const QString address = request.peerAddress().toString();

    HttpLoginThrottle* throttle = HttpLoginThrottle::shared();
    if (throttle->delay(address, login) > 0) {
        // The login comes from the client: no line breaks of its own in the log.
        logInfo(QStringLiteral("Login of %1 from %2 refused: too many failed attempts")
                    .arg(shownText(login), address));
        return false;
    }
    IfUnknownObject* found = nullptr;
    const bool ok = manager->authenticate(login, password, &found);
    const QIfPtr<IfUnknownObject> held = QIfPtr<IfUnknownObject>::adopt(found);
    // A user whose rights cannot be read would pass as a local sender: refuse it.
    if (!ok || !held || !held.query<IfUserEx>()) {
        throttle->failed(address, login);
        return false;
    }
    throttle->succeeded(address, login);
    *user = held;
    return true;
}

void HttpRequestHandlerBase::finish()
{
    if (m_finished) {
        Q_ASSERTL(!m_finished);
        return;
    }
    m_finished = true;
    m_callback.disconnectAll();
    emit requestFinished();
}

void HttpRequestHandlerBase::answer(int code, const QByteArray& text)
{
    if (m_response && !m_response->hasSentHeaders())
        m_response->setStatus(code, text);
    finish();
}

void HttpRequestHandlerBase::refuse(HttpResponse* response, int code, const QByteArray& text,
    const QString& line, const QString& logged) const
{
    logWarning(logged.isEmpty() ? line : logged);
    if (!response || response->hasSentHeaders())
        return;
    response->setStatus(code, text);
    response->setHeader("Content-Type", "text/plain; charset=utf-8");
    response->write(line.toUtf8() + "\r\n", true);
}

void HttpRequestHandlerBase::logInfo(const QString& text) const
{
    if (m_app)
        HttpClientLog::info(
            m_clientLog.get(), m_app->log(), m_client, text, QStringLiteral("Http%1").arg(m_number), kCategory);
}

void HttpRequestHandlerBase::logWarning(const QString& text) const
{
    if (m_app) {
        HttpClientLog::warning(
            m_clientLog.get(), m_app->log(), m_client, text, QStringLiteral("Http%1").arg(m_number), kCategory);
    }
}

QString HttpRequestHandlerBase::shownText(const QString& text) { return QStringHelpers::shownText(text); }

QByteArray HttpRequestHandlerBase::apiName(const HttpRequest& request) { return request.getPath().mid(5); }

bool HttpRequestHandlerBase::toNumber(const QByteArray& text, int* value)
{
    bool ok = false;
    const int number = text.toInt(&ok, 10);
    if (ok && value)
        *value = number;
    return ok;
}

QString HttpRequestHandlerBase::numberProblem(
    const HttpRequest& request, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const QByteArray text = request.getParameter(name);
        if (!text.isEmpty() && !toNumber(text, nullptr))
            return QStringLiteral("%1 is not a number").arg(QLatin1String(name));
    }
    return QString();
}

bool HttpRequestHandlerBase::refuseNumbers(
    const HttpRequest& request, HttpResponse* response, std::initializer_list<const char*> names)
{
    const QString problem = numberProblem(request, names);
    if (problem.isEmpty())
        return false;
    refuse(response, 400, "Bad request", problem);
    finish();
    return true;
}

bool HttpRequestHandlerBase::acceptsJson(const HttpRequest& request)
{
    return request.getHeader("Accept").contains("application/json");
}

QString HttpRequestHandlerBase::requestDevice(const HttpRequest& request) const
{
    const QString device = QString::fromUtf8(request.getParameter("device"));
    return device.isEmpty() ? m_deviceId : device;
}

QString HttpRequestHandlerBase::requestObjectName(const HttpRequest& request) const
{
    if (!m_app || !m_app->devices())
        return QString();
    const QString device = requestDevice(request);
    const QString object = QString::fromUtf8(request.getParameter("object"));
    if (!isPlainPart(device) || !isPlainPart(object))
        return QString();
    // A number that does not read names no object: never channel 0, nor the configuration item.
    if (!numberProblem(request, { "number", "arch" }).isEmpty())
        return QString();
    int number = 0;
    if (toNumber(request.getParameter("number"), &number)) {
        const QByteArray arch = request.getParameter("arch");
        int archive = -1;
        if (!arch.isEmpty()) {
            archive = 0;
            toNumber(arch, &archive);
        }
        return m_app->devices()->channelObject(QChannelInfo(device, object, number, archive));
    }
    if (object.isEmpty())
        return QString();
    return m_app->devices()->configItemObject(QConfigItemInfo(object, device));
}

bool HttpRequestHandlerBase::findRequestObject(const HttpRequest& request, QIfPtr<IfObjectProxy>* proxy) const
{
    if (!proxy)
        return false;
    proxy->reset();
    QString name = requestObjectName(request);
    if (name.isEmpty() || !m_app || !m_app->objects())
        return false;
    if (!m_app->objects()->contains(name)) {
        // The device plugins answer on objects of this engine named without a device ("object.rtsp.camera").
        const QString plain = QString::fromUtf8(request.getParameter("object"));
        if (request.hasParameter("number") || requestDevice(request) != m_deviceId
            || !m_app->objects()->contains(plain))
            return false;
        name = plain;
    }
    IfObjectProxy* found = nullptr;
    if (!m_app->objects()->object(name, &found) || !found)
        return false;
    const QIfPtr<IfObjectProxy> held = QIfPtr<IfObjectProxy>::adopt(found);
    if (!held->isConnected())
        return false;
    *proxy = held;
    return true;
}

QString HttpRequestHandlerBase::requestChannelName(const HttpRequest& request, IfUnknownObject* user) const
{
    if (!m_app || !m_app->devices())
        return QString();
    QString type = QString::fromUtf8(apiName(request));
    if (type == QLatin1String("mjpeg"))
        type = QStringLiteral("video");
    const QString device = requestDevice(request);
    if (type.isEmpty() || !isPlainPart(type) || !isPlainPart(device))
        return QString();
    // "1abc" is not channel 0 (nor is its rights check).
    if (!numberProblem(request, { "channel", "arch" }).isEmpty())
        return QString();
    int number = 0;
    toNumber(request.getParameter("channel"), &number);
    const QByteArray arch = request.getParameter("arch");
    int archive = -1;
    if (!arch.isEmpty()) {
        archive = 0;
        toNumber(arch, &archive);
    }
    const QIfPtr<IfUserEx> rights = QIfPtr<IfUnknownObject>(user).query<IfUserEx>();
    if (user && (!rights || !rights->hasAccess(device) || !rights->hasRight(device, type, number)))
        return QString();
    // Listening to the workstation's own microphone switches it on in the operator room.
    if (device == QLatin1String(LocalAudioDevice) && (!rights || !rights->isAdmin(device)))
        return QString();
    return m_app->devices()->channelObject(QChannelInfo(device, type, number, archive));
}

template <class I>
bool HttpRequestHandlerBase::findChannel(const HttpRequest& request, QIfPtr<I>* channel) const
{
    if (!channel)
        return false;
    channel->reset();
    const QString name = requestChannelName(request, m_user.get());
    if (name.isEmpty() || !m_app || !m_app->objects() || !m_app->objects()->contains(name))
        return false;
    I* found = nullptr;
    if (!m_app->objects()->object(name, &found) || !found)
        return false;
    const QIfPtr<I> held = QIfPtr<I>::adopt(found);
    if (!held->isConnected())
        return false;
    *channel = held;
    return true;
}

bool HttpRequestHandlerBase::findVideoChannel(
    const HttpRequest& request, QIfPtr<IfVideoChannel>* channel) const
{
    return findChannel(request, channel);
}

bool HttpRequestHandlerBase::findAudioChannel(
    const HttpRequest& request, QIfPtr<IfAudioChannel>* channel) const
{
    return findChannel(request, channel);
}

void HttpRequestHandlerBase::setNoCacheHeaders(HttpResponse* response, bool xml)
{
    if (!response)
        return;
    if (xml)
        response->setHeader("Content-Type", "application/xml; charset=utf-8");
    response->setHeader("Cache-Control", "no-cache, no-store, max-age=0, must-revalidate");
    response->setHeader("Pragma", "no-cache");
    response->setHeader("Expires", "0");
}

namespace {

// A JSON string starting at text[pos] == '"'; the decoded text (UTF-16, as Qt compares keys) in *out,
// pos after the closing quote.
bool scanString(const QByteArray& text, int& pos, QString* out)
{
    ++pos;
    QByteArray run;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '"') {
            out->append(QString::fromUtf8(run));
            ++pos;
            return true;
        }
        if (c != '\\') {
            run.append(c);
            ++pos;
            continue;
        }
        out->append(QString::fromUtf8(run));
        run.clear();
        if (pos + 1 >= text.size())
            return false;
        const char e = text[pos + 1];
        if (e == 'u') {
            if (pos + 5 >= text.size())
                return false;
            bool ok = false;
            const ushort unit = text.mid(pos + 2, 4).toUShort(&ok, 16);
            if (!ok)
                return false;
            out->append(QChar(unit));
            pos += 6;
            continue;
        }
        static const char simple[] = "\"\\/bfnrt";
        static const char values[] = "\"\\/\b\f\n\r\t";
        const char* found = e ? strchr(simple, e) : nullptr;
        if (!found)
            return false;
        out->append(QLatin1Char(values[found - simple]));
        pos += 2;
    }
    return false;
}

} // namespace

bool HttpRequestHandlerBase::hasDuplicateJsonKeys(const QByteArray& json, QString* repeated)
{
    // One key set per open container; arrays get none.
    struct Level
    {
        bool object;
        QSet<QString> keys;
        bool expectKey;
    };
    QVector<Level> stack;
    int pos = 0;
    while (pos < json.size()) {
        const char c = json[pos];
        if (c == '{') {
            stack.append(Level { true, {}, true });
            ++pos;
        } else if (c == '[') {
            stack.append(Level { false, {}, false });
            ++pos;
        } else if (c == '}' || c == ']') {
            if (!stack.isEmpty())
                stack.removeLast();
            ++pos;
        } else if (c == ',') {
            if (!stack.isEmpty() && stack.last().object)
                stack.last().expectKey = true;
            ++pos;
        } else if (c == '"') {
            QString key;
            if (!scanString(json, pos, &key))
                return false; // malformed: Qt's parser refuses it before any object is built
            if (!stack.isEmpty() && stack.last().object && stack.last().expectKey) {
                if (stack.last().keys.contains(key)) {
                    if (repeated)
                        *repeated = key;
                    return true;
                }
                stack.last().keys.insert(key);
                stack.last().expectKey = false;
            }
        } else {
            ++pos;
        }
    }
    return false;
}
