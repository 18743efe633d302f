#pragma once

// The XQuery reader of one SOAP reply (or one WS-Discovery datagram). Every query runs behind a
// prolog that declares the usual ONVIF prefixes, so paths may use tds:, tt:, tev: … as well as *:.
// The query engine loads nothing but the reply itself: doc() of any other URI fails, so a path can
// never reach a local file or the network, whatever text it holds.
// The query engine recurses per level of the document: a body is first scanned by the stream
// reader, which does not, and one that is not well-formed, nests too deep, holds too many elements
// or declares a document type is refused (every query then answers nothing). The stream reader
// itself spends the square of an element's attributes on it and walks every namespace declaration
// in scope per prefixed name: a scan of the bytes bounds both before it reads anything, so that a
// refusal takes linear time whatever the body holds.
// Every text a query answers is bounded: the engine is asked for no more than one character past
// the bound, and a longer text is cut at it with a note (cuts()) that the reply's log line names.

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
    static constexpr int MaxDepth = 64;
    static constexpr int MaxElements = 100000;
    static constexpr int MaxAttributes = 256; // on one element, namespace declarations included
    static constexpr int MaxTokens = 300000; // elements and attributes of one body
    static constexpr int MaxNamespacesInScope = 256;
    // A text's bound unless the caller names its own: far above any URI, token or fault reason a
    // camera sends (its addresses with their queries run to a few hundred characters), and small
    // enough that a few thousand of them stay a few megabytes wherever they are kept.
    static constexpr int MaxTextChars = 4096;
    // Names, tokens and the device information (maker, model, firmware), which end in the device
    // schema, the settings and the hardware tree: ONVIF allows 64 characters for names and tokens,
    // four times that covers a camera that ignores it, and the 4096 items of a type then stay
    // within a megabyte of schema.
    static constexpr int MaxNameChars = 256;

    explicit QOnvifMessageParser(const QByteArray& reply);
    ~QOnvifMessageParser();
    QOnvifMessageParser(const QOnvifMessageParser&) = delete;
    QOnvifMessageParser& operator=(const QOnvifMessageParser&) = delete;

    bool exists(const QString& path);
    // With string, the string values of the selected items joined by a blank, cut at maxChars and
    // trimmed (blanks around the text count towards the bound); without it, the serialised XML of
    // the selected nodes.
    QString value(const QString& path, bool string = true, int maxChars = MaxTextChars);
    // One text per atomic result, cut at maxChars but not trimmed.
    QStringList values(const QString& path, bool string = true, int maxChars = MaxTextChars);
    void evaluate(const QString& path, QXmlResultItems& items);
    // Makes the item the context of every later query of this parser.
    void setFocus(const QXmlItem& item);
    const QByteArray& data() const { return m_data; }
    // Why the body was refused; empty for a readable body and for an empty one.
    const QString& refusal() const { return m_refusal; }
    // One line per path whose text a read cut, in the order of the first cut.
    const QStringList& cuts() const { return m_cuts; }

    // The scan every body passes first, without recursion: empty when the body may be queried.
    static QString checkBody(const QByteArray& body);
    // The byte scan checkBody runs first: the attribute, token and namespace bounds, and the
    // encoding (UTF-8 or a single-byte one, in which the markup reads as its bytes).
    static QString scanMarkup(const QByteArray& body);

    // Cuts text at maxChars characters, never inside a surrogate pair; true when it was longer.
    static bool cut(QString& text, int maxChars);

    // The declarations put before every query; built once.
    static const QString& namespaceProlog();

private:
    bool compose(const QString& path, bool string, int maxChars = 0);
    // The text cut at maxChars, noted under path when it was longer.
    QString bounded(const QString& path, QString text, int maxChars);

    QByteArray m_data;
    QString m_refusal;
    QStringList m_cuts;
    QBuffer m_buffer;
    QOnvifParserMessageHandler m_handler;
    std::unique_ptr<QNetworkAccessManager> m_noNetwork;
    QXmlQuery m_query { QXmlQuery::XQuery10 };
    bool m_focus = false;
};
