#pragma once

// A device's POS manager object ("object.pos.manager..<device>") in-process: it answers every
// command at once on the sender's thread, as a connected object of the device would, and keeps what
// it is told: terminals (PosSet adds or replaces by id), overlay placement, protocols (PosAddProtocol
// answers "errors" for a document without "posConfig"), event type names, column captions, serial
// ports as item XML, the serial capture buffer, and a small parser for PosParseBuffer: every
// eventPattern of the document is a regular expression over the buffer read as Latin-1, each match
// an event of that type at its byte offset. A command of a type listed in `failing` fails with
// that status; every command is recorded. Until it is connected (setConnected) a command fails at
// once with status 10, "Destination object does not exist!", as the object of a device not yet
// connected answers. Header only: its users link core_messages.

#include "interfaces/ifobjectproxy.h"
#include "pos/qposmessages.h"
#include "qnotify.h"
#include "serial/qserialmessages.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>
#include <QtXml/QDomDocument>

#include <algorithm>
#include <functional>

class FakePosManager : public QRefCounted<IfObjectProxy>
{
public:
    struct Protocol
    {
        QString document;
        bool readOnly = false;
        bool internalSource = false;
    };

    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfObjectProxy, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool isConnected() const override { return connected; }
    IfNotify* connectionNotify() override { return &m_connection; }
    IfNotify* messageNotify() override { return &m_notify; }
    bool post(IfMsg*) override { return false; }
    void initState() override { }

    void send(IfMsgBase* message) override
    {
        if (!message)
            return;
        received << QIfPtr<IfMsgBase>(message);
        if (!message->isCommand())
            return;
        auto* cmd = static_cast<IfCmdBase*>(message);
        if (!connected) {
            cmd->setError(IfCmdBase::NoObject);
            return;
        }
        const QGuid iid = *message->interfaceId();
        if (failing.contains(iid)) {
            cmd->setError(failing.value(iid));
            return;
        }
        if (pending.contains(iid))
            return;
        if (!answer(message)) {
            cmd->setError(IfCmdBase::Failed);
            return;
        }
        cmd->setResult(true);
    }

    // Changes the state and tells the connection's observers, as the object does on its thread.
    void setConnected(bool on)
    {
        connected = on;
        m_connection.notify(this, on ? 1 : 0);
    }
    bool connected = true;

    // The received commands of interface I, in arrival order.
    template <class I> QList<QIfPtr<I>> sent() const
    {
        QList<QIfPtr<I>> typed;
        for (const QIfPtr<IfMsgBase>& m : received) {
            I* t = nullptr;
            if (m->queryInterface(I::IID, reinterpret_cast<void**>(&t)) && t)
                typed << QIfPtr<I>::adopt(t);
        }
        return typed;
    }
    template <class I> int count() const { return sent<I>().size(); }
    template <class I> void fail(int status = IfCmdBase::Failed) { failing.insert(I::IID, status); }
    template <class I> void unfail() { failing.remove(I::IID); }

    // The parser's answer for a document and a buffer.
    static QPosParseBufferResponse parse(const QString& document, const QByteArray& buffer)
    {
        QPosParseBufferResponse res;
        res.text = QString::fromLatin1(buffer);
        QDomDocument doc;
        if (document.contains(QLatin1String("<!DOCTYPE")) || !doc.setContent(document)
            || doc.documentElement().tagName() != QLatin1String("posConfig")) {
            res.errors = QStringLiteral("The protocol document is not a protocol.");
            return res;
        }
        QList<QPosParsedEvent> events;
        QString errors;
        const QDomNodeList types = doc.documentElement().firstChildElement(QStringLiteral("eventTypes")).elementsByTagName(
            QStringLiteral("eventType"));
        for (int i = 0; i < types.size(); ++i) {
            const QDomElement type = types.at(i).toElement();
            const QString pattern = type.firstChildElement(QStringLiteral("eventPattern")).text();
            if (pattern.isEmpty())
                continue;
            const QRegularExpression expression(pattern);
            if (!expression.isValid()) {
                errors += QStringLiteral("eventPattern of type %1: %2\n").arg(type.attribute("type"), expression.errorString());
                continue;
            }
            QRegularExpressionMatchIterator it = expression.globalMatch(res.text);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                if (m.capturedLength() == 0)
                    continue;
                QPosParsedEvent e;
                e.event.type = type.attribute(QStringLiteral("type")).toInt();
                e.event.textOSD = m.captured(0);
                e.event.code = m.lastCapturedIndex() >= 1 ? m.captured(1) : QString();
                e.pos = m.capturedStart();
                e.size = m.capturedLength();
                e.line = m.captured(0);
                events << e;
            }
        }
        std::stable_sort(events.begin(), events.end(),
            [](const QPosParsedEvent& a, const QPosParsedEvent& b) { return a.pos < b.pos; });
        res.events = events;
        res.errors = errors;
        return res;
    }

    QList<QPosTerminalInfo> terminals;
    QList<QPosCamOverlayInfo> placement;
    QMap<QString, Protocol> protocols;
    QStringList eventNames;
    QPosColumnNames columns;
    QList<QPosEventTypeInfo> eventTypes;
    // What PosAddProtocol remarks on a good document.
    QString remarks;
    QString serialXml;
    int capturePort = 0;
    QByteArray captureData;
    // When set, answers PosParseBuffer in place of the parser.
    std::function<QPosParseBufferResponse(const QString&, const QByteArray&)> parser;
    QHash<QGuid, int> failing;
    QList<QGuid> pending;
    QList<QIfPtr<IfMsgBase>> received;

private:
    template <class I> static I* as(IfMsgBase* m)
    {
        I* t = nullptr;
        if (!m->queryInterface(I::IID, reinterpret_cast<void**>(&t)) || !t)
            return nullptr;
        t->release();
        return t;
    }

    bool answer(IfMsgBase* m)
    {
        if (auto* c = as<IfPosGetList>(m)) {
            c->res().pos = terminals;
        } else if (auto* c = as<IfPosSet>(m)) {
            const QPosTerminalInfo t = c->req().posDevice;
            auto it = std::find_if(terminals.begin(), terminals.end(), [&](const QPosTerminalInfo& x) { return x.id == t.id; });
            if (it != terminals.end())
                *it = t;
            else
                terminals << t;
        } else if (auto* c = as<IfPosDel>(m)) {
            const int id = c->req().id;
            terminals.erase(std::remove_if(terminals.begin(), terminals.end(), [&](const QPosTerminalInfo& x) { return x.id == id; }),
                terminals.end());
        } else if (auto* c = as<IfPosGetSerialPorts>(m)) {
            c->res().xml = serialXml;
        } else if (auto* c = as<IfPosGetCamOverlay>(m)) {
            c->res().list = placement;
        } else if (auto* c = as<IfPosSetCamOverlay>(m)) {
            placement = c->req().list;
        } else if (auto* c = as<IfPosGetProtocolList>(m)) {
            for (auto it = protocols.cbegin(); it != protocols.cend(); ++it) {
                QPosProtocolInfo info;
                info.name = it.key();
                info.hasInternalDataSource = it->internalSource;
                c->res().protocols << info;
            }
        } else if (auto* c = as<IfPosGetProtocol>(m)) {
            if (!protocols.contains(c->req().id))
                return false;
            c->res().name = c->req().id;
            c->res().document = protocols.value(c->req().id).document;
            c->res().readOnly = protocols.value(c->req().id).readOnly;
        } else if (auto* c = as<IfPosAddProtocol>(m)) {
            Protocol& p = protocols[c->req().name];
            p.document = c->req().document;
            QDomDocument doc;
            if (!doc.setContent(p.document) || doc.documentElement().tagName() != QLatin1String("posConfig"))
                c->res().errors = QStringLiteral("posConfig element missing");
            else
                c->res().errors = remarks;
        } else if (auto* c = as<IfPosDelProtocol>(m)) {
            protocols.remove(c->req().id);
        } else if (auto* c = as<IfPosGetEventTypes>(m)) {
            c->res().eventNames = eventNames;
        } else if (auto* c = as<IfPosSetEventTypes>(m)) {
            eventNames = c->req().eventNames;
        } else if (auto* c = as<IfPosGetColumnNames>(m)) {
            c->res().columns = columns;
        } else if (auto* c = as<IfPosSetColumnNames>(m)) {
            columns = c->req().columns;
        } else if (auto* c = as<IfPosGetConfig>(m)) {
            c->res().eventNames = eventNames;
            c->res().columns = columns;
            c->res().events.eventTypes = eventTypes;
        } else if (auto* c = as<IfSerialGetCaptureBuffer>(m)) {
            c->res().port = capturePort;
            c->res().data = captureData;
        } else if (auto* c = as<IfPosParseBuffer>(m)) {
            c->res() = parser ? parser(c->req().document, c->req().buffer) : parse(c->req().document, c->req().buffer);
            c->res().config.eventTypes = eventTypes;
        } else {
            return false;
        }
        return true;
    }

    QNotify m_notify;
    QNotify m_connection;
};
