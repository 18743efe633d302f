#pragma once

// The XQuery reader of one SOAP reply (or one WS-Discovery datagram). Every query runs behind a
// prolog that declares the usual ONVIF prefixes, so paths may use tds:, tt:, tev: … as well as *:.
// The query engine loads nothing but the reply itself: doc() of any other URI fails, so a path can
// never reach a local file or the network, whatever text it holds.

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <QtXmlPatterns/QAbstractMessageHandler>
#include <QtXmlPatterns/QXmlQuery>
#include <QtXmlPatterns/QXmlResultItems>

#include <memory>

class QNetworkAccessManager;

// Writes every message of the query engine to the debug output with its line and column.
class QOnvifParserMessageHandler : public QAbstractMessageHandler
{
protected:
    void handleMessage(QtMsgType type, const QString& description, const QUrl& identifier,
        const QSourceLocation& sourceLocation) override;
};

class QOnvifMessageParser
{
public:
    explicit QOnvifMessageParser(const QByteArray& reply);
    ~QOnvifMessageParser();
    QOnvifMessageParser(const QOnvifMessageParser&) = delete;
    QOnvifMessageParser& operator=(const QOnvifMessageParser&) = delete;

    bool exists(const QString& path);
    // With string, the string value of the selected items, entities decoded and trimmed; without
    // it, the serialised XML of the selected nodes.
    QString value(const QString& path, bool string = true);
    // One text per atomic result, decoded but not trimmed.
    QStringList values(const QString& path, bool string = true);
    void evaluate(const QString& path, QXmlResultItems& items);
    // Makes the item the context of every later query of this parser.
    void setFocus(const QXmlItem& item);
    const QByteArray& data() const { return m_data; }

    // The declarations put before every query; built once.
    static const QString& namespaceProlog();

private:
    bool compose(const QString& path, bool string);

    QByteArray m_data;
    QBuffer m_buffer;
    QOnvifParserMessageHandler m_handler;
    std::unique_ptr<QNetworkAccessManager> m_noNetwork;
    QXmlQuery m_query { QXmlQuery::XQuery10 };
    bool m_focus = false;
};
