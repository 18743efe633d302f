#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrlQuery>
#include <QtCore/QVariant>

#include <functional>

class QDomElement;

// What one request line of the layout HTTP server asks for: the index page ("/hux4" without a
// query), a command (its query), or nothing usable ("Invalid argument provided!").
struct QGrovantRequest
{
    enum Kind { Invalid, Index, Command };
    Kind kind = Invalid;
    QUrlQuery query;
};

// After whitespace is simplified: exactly "method target version", the target a valid URL (tolerant
// mode) whose fully decoded path is "/hux4". Method and version are not checked.
QGrovantRequest qParseGrovantRequestLine(const QByteArray& line);

// Whether the header lines after a request line ask to keep the connection: the head ends here (an
// empty line, "\r\n" or "\n"; its length in *end), a "Connection" header holds the token
// "keep-alive" and none "close" (any case), and no Content-Length or Transfer-Encoding announces a
// body. False for a head not yet whole within size bytes.
bool qGrovantKeepAliveHead(const char* head, qint64 size, qint64* end);

// A request's parameters: the query's value (pretty-decoded: "%25" stays, "+" stays), else the
// stored value of the same key, else the default. Numbers are base 10; no number reads as 0.
class QGrovantParameters
{
public:
    using Stored = std::function<QVariant(const QString& key)>;
    QGrovantParameters(const QUrlQuery& query, Stored stored);

    QString text(const QString& name, const QString& defaultValue) const;
    int number(const QString& name, int defaultValue) const;
    qint64 number64(const QString& name, qint64 defaultValue) const;

private:
    QString raw(const QString& name, const QVariant& defaultValue) const;
    QUrlQuery m_query;
    Stored m_stored;
};

// What a command asks the GUI to do: window "window.n<monitor>", up to four camera names, the
// playback start (t, plus tp and minus tm seconds when at least 1) and the speed code p.
struct QGrovantCommand
{
    int monitor = 0;
    QStringList cameras;
    qint64 time = 0;
    int speed = 0;
};
QGrovantCommand qGrovantCommand(const QGrovantParameters& parameters, qint64 now);

// The wildcard pattern of a camera name: "%25" is any text, "-" and "%2D" a space.
QString qGrovantPattern(const QString& name);
// The "object" of the first element (depth-first, the root included) whose "text" contains a
// case-insensitive match of the name's pattern; empty for an empty name or no match.
QString qFindGrovantChannel(const QDomElement& tree, const QString& name);
// "layout.grid2x2c4.<device>.grovant", the device being that of the first camera's channel.
QString qGrovantLayoutId(const QString& firstChannel);
// The player speed value of a code: 1, 2, 4, 8 give 16, 32, 64, 128; another positive code 0 (play
// at the current speed); 0 or below -1 (stay stopped).
int qGrovantSpeedValue(int code);
