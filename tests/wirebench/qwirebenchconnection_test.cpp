// Wirebench against servers that send without end, faster than it reads, nested past any sense, cut
// short or behind a certificate nobody signed: its memory stays bounded, every box says why, and a
// reply too large to lay out is shown in part.

#include "qwirebenchreply.h"
#include "recordingwindow.h"

#include "blockinghttpserver.h"
#include "hostilehttpservers.h"
#include "fakehux.h"
#include "openssltestca.h"
#include "requiretool.h"
#include "widgets/qxmlcombobox.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtNetwork/QSslError>
#include <QtNetwork/QSslKey>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpServer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <QtGui/QTextBlock>

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define WIREBENCH_TEST_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WIREBENCH_TEST_SANITIZER_HEAP 1
#endif
#ifdef WIREBENCH_TEST_SANITIZER_HEAP
// The sanitizers' runtimes export it; gcc ships no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The heap in use now: the sanitizers' count leaves out what their quarantine holds back, which
// the resident size would count.
qint64 heapInUse()
{
#ifdef WIREBENCH_TEST_SANITIZER_HEAP
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<qint64>(info.uordblks + info.hblkhd);
#endif
}

std::string head(const char* type, const std::string& framing)
{
    return std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + type + "\r\n" + framing + "Connection: close\r\n\r\n";
}

const std::string kDevices = "<items><item object='hux' text='H'/></items>";

std::string plain(const char* type, const std::string& body)
{
    return head(type, "Content-Length: " + std::to_string(body.size()) + "\r\n") + body;
}

// The device list of one device, for the window's Connect; false for any other request.
bool answeredDeviceList(BlockingHttpServer& server, int fd, const std::string& request)
{
    if (request.find("/api/deviceList") == std::string::npos)
        return false;
    server.send(fd, plain("application/xml", kDevices));
    return true;
}

class WirebenchHostileServer : public ::testing::Test
{
protected:
    RecordingWindow& open(quint16 port)
    {
        window = std::make_unique<RecordingWindow>(&hux);
        window->form().hostLineEdit->setText(QStringLiteral("127.0.0.1"));
        window->form().portLineEdit->setText(QString::number(port));
        return *window;
    }
    // The largest growth of the heap over its start while run runs, sampled by a timer of the
    // event loop (the busy dialog's loop turns it too).
    qint64 heapGrowthDuring(const std::function<void()>& run)
    {
        const qint64 start = heapInUse();
        qint64 peak = start;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] { peak = qMax(peak, heapInUse()); });
        sampler.start(5);
        run();
        sampler.stop();
        return qMax<qint64>(0, qMax(peak, heapInUse()) - start);
    }
    // Connected, and the stream's URI of the one device's test object.
    QPlainTextEdit* openOnTheStream(quint16 port)
    {
        open(port);
        window->form().reloadDevicesPushButton->click();
        window->form().msgUriLineEdit->setText(QStringLiteral("/api/monitor?device=hux&object=object.test"));
        return window->form().monitorTextEdit;
    }
    bool waitFor(const std::function<bool()>& done, int ms = 60000)
    {
        for (QDeadlineTimer deadline(ms); !done();) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    FakeHux hux;
    std::unique_ptr<RecordingWindow> window;
};

constexpr qint64 kMiB = 1024 * 1024;

} // namespace

// A command answered by chunks without end: the window ends the reply once it holds the most it
// reads, and says so; the heap stays bounded meanwhile (it grew by gigabytes).
TEST_F(WirebenchHostileServer, AnEndlessChunkedReplyEndsAtTheReadBoundWithTheHeapBounded)
{
    BlockingHttpServer* self = nullptr;
    BlockingHttpServer server([&self](int fd, const std::string& request) {
        if (answeredDeviceList(*self, fd, request))
            return;
        const std::string chunk = "10000\r\n" + std::string(64 * 1024, 'x') + "\r\n";
        if (!self->send(fd, head("application/json", "Transfer-Encoding: chunked\r\n")))
            return;
        while (self->send(fd, chunk)) {
        }
    });
    self = &server;
    ASSERT_NE(server.port(), 0);
    RecordingWindow& w = open(server.port());
    w.form().reloadDevicesPushButton->click();
    ASSERT_EQ(w.texts(), QStringList { QStringLiteral("Server connected successfully. You can select target device and object.") });
    w.form().jsonCheckBox->setChecked(true);
    w.form().cmdUriLineEdit->setText(QStringLiteral("/api/TestPing?device=hux&object=object.test"));
    w.boxes.clear();
    // A window that never ends the reply itself is ended by the test's Cancel, which the boxes
    // then show.
    QTimer cancel;
    cancel.setSingleShot(true);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (QProgressDialog* busy = w.findChild<QProgressDialog*>())
            if (QPushButton* button = busy->findChild<QPushButton*>())
                button->click();
    });
    cancel.start(30000);
    const qint64 growth = heapGrowthDuring([&] { w.form().sendCmdPushButton->click(); });
    EXPECT_GE(server.sent, WirebenchReply::MaxBytes);
    // What the network layer reads ahead while the window takes its bound: a fraction of a second
    // of loopback, never the flood's gigabytes.
    EXPECT_LT(growth, 512 * kMiB) << "the heap grew by " << growth / kMiB << " MiB";
    EXPECT_TRUE(w.boxes.isEmpty()) << w.texts().join('|').toStdString();
    EXPECT_EQ(w.form().cmdReplyCodeLineEdit->text(), QStringLiteral("200"));
    const QString shown = w.form().cmdReplyTextEdit->toPlainText();
    EXPECT_EQ(shown.left(shown.indexOf('\n')),
        QStringLiteral("The reply is larger than 16777216 bytes, the most that is read. Its start:"));
    EXPECT_EQ(shown.mid(shown.indexOf('\n') + 1), QString(16 * 1024, 'x') + QStringLiteral("\n... (more, not read)"));
}

// The notification stream flooded with one line of 64 MiB, then a short one: the long line shows its
// start and the count of the rest, which was dropped as it came; the heap stays flat.
TEST_F(WirebenchHostileServer, AMonitorFloodIsCountedAndDroppedPastTheLinesBound)
{
    constexpr qint64 flood = 64 * kMiB;
    BlockingHttpServer* self = nullptr;
    BlockingHttpServer server([&self](int fd, const std::string& request) {
        if (answeredDeviceList(*self, fd, request))
            return;
        if (!self->send(fd, head("text/plain; charset=utf-8", "Content-Length: " + std::to_string(flood + 11) + "\r\n")))
            return;
        // A two-byte character across the line's bound, which the cut must not split.
        const std::string part = std::string(32 * 1024, 'a').replace(16 * 1024 - 1, 2, "\xC3\xA9");
        for (qint64 left = flood; left > 0; left -= static_cast<qint64>(part.size()))
            if (!self->send(fd, part))
                return;
        self->send(fd, "\nEND\nOPEN\xC3\xA9");
    });
    self = &server;
    ASSERT_NE(server.port(), 0);
    QPlainTextEdit* view = openOnTheStream(server.port());
    RecordingWindow& w = *window;
    const qint64 growth = heapGrowthDuring([&] {
        w.form().monitorButton->click();
        ASSERT_TRUE(waitFor([&] { return w.form().msgStatusLineEdit->text() == QStringLiteral("200 OK"); }))
            << "the stream never ended";
    });
    EXPECT_LT(growth, 256 * kMiB) << "the heap grew by " << growth / kMiB << " MiB";
    ASSERT_EQ(view->blockCount(), 3);
    const QString first = view->document()->firstBlock().text();
    EXPECT_EQ(first, QString(16 * 1024 - 1, QLatin1Char('a'))
            + QStringLiteral(" ... (%1 bytes more in this line)").arg(flood - (16 * 1024 - 1)));
    EXPECT_EQ(view->document()->findBlockByNumber(1).text(), QStringLiteral("END"));
    EXPECT_EQ(view->document()->lastBlock().text(), QString::fromUtf8("OPEN\xC3\xA9"));
}

// Lines as they come, whatever the reads: a line split between reads is one paragraph, a
// character split between reads is whole, and the view keeps its newest paragraphs.
TEST_F(WirebenchHostileServer, TheMonitorShowsLinesWholeAcrossReads)
{
    BlockingHttpServer* self = nullptr;
    std::atomic<int> step { 0 };
    BlockingHttpServer server([&](int fd, const std::string& request) {
        if (answeredDeviceList(*self, fd, request))
            return;
        if (!self->send(fd, head("text/plain; charset=utf-8", "Transfer-Encoding: chunked\r\n")))
            return;
        // Each chunk waits for the window to have shown the one before.
        const auto chunk = [&](const std::string& data, int shown) {
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", data.size());
            if (!self->send(fd, size + data + "\r\n"))
                return false;
            for (QDeadlineTimer deadline(30000); step < shown && !self->stop && !deadline.hasExpired();)
                std::this_thread::yield();
            return step >= shown;
        };
        std::string many;
        for (int i = 0; i < 600; ++i)
            many += "line " + std::to_string(i) + "\n";
        if (chunk("ha", 1) && chunk("lf \xC3", 2) && chunk("\xA9\n", 3) && chunk(many, 3))
            self->send(fd, "0\r\n\r\n");
    });
    self = &server;
    ASSERT_NE(server.port(), 0);
    QPlainTextEdit* view = openOnTheStream(server.port());
    RecordingWindow& w = *window;
    w.form().monitorButton->click();
    const QString expected[] = { QStringLiteral("ha"), QStringLiteral("half "), QString::fromUtf8("half \xC3\xA9\n") };
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(waitFor([&] { return view->toPlainText() == expected[i]; }, 30000))
            << i << ": " << view->toPlainText().toStdString();
        ++step;
    }
    ASSERT_TRUE(waitFor([&] { return w.form().msgStatusLineEdit->text() == QStringLiteral("200 OK"); }, 30000));
    EXPECT_EQ(view->blockCount(), QWirebenchForm::MonitorParagraphs);
    EXPECT_EQ(view->document()->firstBlock().text(), QStringLiteral("line 101"));
    EXPECT_EQ(view->document()->lastBlock().previous().text(), QStringLiteral("line 599"));
}

// Replies that parse badly or not at all, or too large to lay out: each box says what it shows.
TEST_F(WirebenchHostileServer, DeepLargeAndCutRepliesAreSaidAndShownInPart)
{
    QByteArray items = "{\"a\":[";
    for (int i = 0; i < 1500000; ++i)
        items += i ? ",\"0000000\"" : "\"0000000\"";
    items += "]}";
    std::string nested;
    for (int i = 0; i < 20000; ++i)
        nested += "<a>";
    for (int i = 0; i < 20000; ++i)
        nested += "</a>";
    const std::string oneLine = "{\"a\":\"" + std::string(15 * kMiB, 'y') + "\"}";
    std::atomic<int> answer { 0 };
    BlockingHttpServer* self = nullptr;
    BlockingHttpServer server([&](int fd, const std::string& request) {
        if (request.find("/api/deviceList") != std::string::npos) {
            self->send(fd, plain("application/xml", answer == 99 ? nested : kDevices));
            return;
        }
        switch (answer.load()) {
        case 0:
            self->send(fd, plain("application/xml", nested));
            break;
        case 1:
            self->send(fd, plain("application/json", items.toStdString()));
            break;
        case 2:
            self->send(fd, plain("application/json", oneLine));
            break;
        case 3:
            // Announces 100 bytes and closes after 11.
            self->send(fd, head("application/json", "Content-Length: 100\r\n") + "{\"a\": [1, 2");
            break;
        }
    });
    self = &server;
    ASSERT_NE(server.port(), 0);
    RecordingWindow& w = open(server.port());
    w.form().reloadDevicesPushButton->click();
    w.form().cmdUriLineEdit->setText(QStringLiteral("/api/TestPing?device=hux&object=object.test"));
    QPlainTextEdit* reply = w.form().cmdReplyTextEdit;
    const auto send = [&](int which, bool json) {
        answer = which;
        w.form().jsonCheckBox->setChecked(json);
        w.boxes.clear();
        w.form().sendCmdPushButton->click();
        return reply->toPlainText();
    };

    QString shown = send(0, false);
    EXPECT_TRUE(shown.startsWith(QStringLiteral(
        "The reply of 140000 bytes is not XML (nested more than 1024 deep at line 1, column 3075). Its start:\n<a><a>")))
        << shown.left(200).toStdString();

    shown = send(1, true);
    EXPECT_EQ(w.form().cmdReplyCodeLineEdit->text(), QStringLiteral("200"));
    EXPECT_EQ(reply->blockCount(), WirebenchReply::ShownLines + 1);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("{\n    \"a\": [\n        \"0000000\",\n")));
    EXPECT_TRUE(reply->document()->lastBlock().text().startsWith(QStringLiteral("... (1490004 lines, ")))
        << reply->document()->lastBlock().text().toStdString();

    shown = send(2, true);
    EXPECT_EQ(reply->blockCount(), 4);
    EXPECT_TRUE(reply->document()->findBlockByNumber(1).text().endsWith(
        QStringLiteral(" ... (%1 characters more in this line)").arg(15 * kMiB + 11 - WirebenchReply::ShownLineChars)))
        << reply->document()->findBlockByNumber(1).text().right(60).toStdString();

    shown = send(3, true);
    EXPECT_EQ(shown, QStringLiteral("The reply was cut short: 11 of its 100 bytes arrived. Its start:\n{\"a\": [1, 2"));

    // A device list nested as deep: refused with the place, before any document is built.
    answer = 99;
    w.boxes.clear();
    w.form().reloadDevicesPushButton->click();
    EXPECT_EQ(w.texts(),
        QStringList { QStringLiteral("The server's device list is not valid XML (nested more than 1024 deep at line 1, column 3075).") });
    EXPECT_EQ(w.form().deviceComboBox->count(), 0);
}

namespace {

// A TLS server on 127.0.0.1 whose certificate signs itself.
class SelfSignedServer : public QTcpServer
{
public:
    QString certificate;
    QString key;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        QFile certificateFile(certificate);
        QFile keyFile(key);
        certificateFile.open(QIODevice::ReadOnly);
        keyFile.open(QIODevice::ReadOnly);
        socket->setLocalCertificate(QSslCertificate(certificateFile.readAll()));
        socket->setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        socket->startServerEncryption();
    }
};

} // namespace

// A certificate that signs itself: the box names the certificate's own errors, not the handshake
// alone.
TEST_F(WirebenchHostileServer, ARefusedCertificateIsSaidWithItsOwnErrors)
{
    if (!QSslSocket::supportsSsl() || !QOpenSslTestCa::isAvailable())
        HUX_SKIP_WITHOUT_TOOL() << "openssl, or Qt's TLS back end";
    QOpenSslTestCa ca;
    QString error;
    ASSERT_TRUE(ca.create(&error)) << error.toStdString();
    SelfSignedServer server;
    server.certificate = ca.caFile();
    server.key = ca.path(QStringLiteral("ca.key"));
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    RecordingWindow& w = open(server.serverPort());
    w.form().httpsCheckBox->setChecked(true);
    w.form().reloadDevicesPushButton->click();
    ASSERT_EQ(w.boxes.size(), 1) << w.texts().join('|').toStdString();
    const QString text = w.boxes[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("SSL handshake failed: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QSslError(QSslError::SelfSignedCertificate).errorString())) << text.toStdString();

    // The stream's status line says the same.
    w.form().reloadDevicesPushButton->click();
    w.form().msgUriLineEdit->setText(QStringLiteral("/api/monitor?device=hux&object=object.test"));
    w.form().monitorButton->click();
    ASSERT_TRUE(waitFor([&] { return !w.form().msgStatusLineEdit->text().isEmpty(); }, 30000));
    EXPECT_EQ(w.form().msgStatusLineEdit->text(), QStringLiteral("0 ") + text);
}

namespace {

struct HostileExpected
{
    hostilehttp::Answer answer;
    // The start of the first box of the schema's reading; none where the reading ended well (this
    // window's engine has no device model to load a schema into).
    const char* schemaBox;
    // The command's box, empty for none; its code; the start of what the reply box shows.
    const char* box;
    const char* code;
    const char* shown;
    // The stream's status line once it ended; empty: a stream without end, which the next
    // connection ends.
    const char* streamStatus;
};

const HostileExpected kHostileExpected[] = {
    { hostilehttp::Answer::EndlessBody, "", "", "200", "The reply is larger than 16777216 bytes, the most that is read.", "" },
    { hostilehttp::Answer::EndlessHeaders, "The status line and headers are longer than 65536 bytes", "The status line and headers are longer than 65536 bytes", "0", "",
        "0 The status line and headers are longer than 65536 bytes" },
    { hostilehttp::Answer::EndlessHeaderLine, "The status line and headers are longer than 65536 bytes", "The status line and headers are longer than 65536 bytes", "0", "",
        "0 The status line and headers are longer than 65536 bytes" },
    { hostilehttp::Answer::GzipBomb, "", "", "200", "The reply of %1 bytes is not JSON", "200 OK" },
    { hostilehttp::Answer::SlowDrip, "Operation canceled", "Operation canceled", "0", "", "" },
    { hostilehttp::Answer::SlowBody, "Operation canceled", "Operation canceled", "200", "", "" },
    { hostilehttp::Answer::CutAnswer, "The connection ended before the answer did",
        "The connection ended before the answer did", "200",
        "The reply was cut short: 11 of its 100 bytes arrived. Its start:\n{\"a\": [1, 2",
        "200 OK (The connection ended before the answer did)" },
};

class WirebenchHostileTable : public WirebenchHostileServer, public ::testing::WithParamInterface<hostilehttp::Case>
{
};

} // namespace

// Every reader of the window against the table: the schema, a command's reply and the notification
// stream. The
// heap stays bounded, each end is said (or is the busy dialog's Cancel), and a Connect afterwards
// is answered.
TEST_P(WirebenchHostileTable, CommandAndStreamBoundedSaidAndTheNextRequestAnswered)
{
    const HostileExpected* expected = hostilehttp::rowOf(kHostileExpected, GetParam().answer);
    ASSERT_TRUE(expected);
    hostilehttp::Server server(
        GetParam().answer,
        [](const std::string& request) {
            return request.find("/api/TestPing") != std::string::npos || request.find("/api/monitor") != std::string::npos
                || request.find("/api/schema") != std::string::npos;
        },
        [](const std::string& request) {
            return hostilehttp::Server::ok("application/xml", request.find("/api/deviceList") != std::string::npos ? kDevices : "<ok/>");
        });
    ASSERT_NE(server.port(), 0);
    RecordingWindow& w = open(server.port());
    w.form().reloadDevicesPushButton->click();
    ASSERT_EQ(w.texts(), QStringList { QStringLiteral("Server connected successfully. You can select target device and object.") });
    w.form().jsonCheckBox->setChecked(true);
    w.form().cmdUriLineEdit->setText(QStringLiteral("/api/TestPing?device=hux&object=object.test"));
    w.form().msgUriLineEdit->setText(QStringLiteral("/api/monitor?device=hux&object=object.test"));
    // The drip is cancelled once it has begun; anything else that never ends, at the test's bound.
    QTimer cancel;
    const int startedBefore = server.hostileStarted;
    QElapsedTimer began;
    began.start();
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        const bool dripping = (GetParam().answer == hostilehttp::Answer::SlowDrip || GetParam().answer == hostilehttp::Answer::SlowBody)
            && server.hostileStarted > startedBefore;
        if (!dripping && began.elapsed() < 60000)
            return;
        if (QProgressDialog* busy = w.findChild<QProgressDialog*>())
            if (QPushButton* button = busy->findChild<QPushButton*>())
                button->click();
    });
    cancel.start(20);
    w.boxes.clear();
    const qint64 schemaGrowth = heapGrowthDuring([&] { w.form().deviceComboBox->setSelectedObject(QStringLiteral("hux")); });
    EXPECT_LT(schemaGrowth, 64 * kMiB) << "the heap grew by " << schemaGrowth / kMiB << " MiB";
    if (*expected->schemaBox) {
        ASSERT_FALSE(w.boxes.isEmpty());
        EXPECT_TRUE(w.boxes[0].text.startsWith(QString::fromLatin1(expected->schemaBox))) << w.texts().join('|').toStdString();
    } else {
        EXPECT_TRUE(w.boxes.isEmpty()) << w.texts().join('|').toStdString();
    }
    w.boxes.clear();
    const qint64 before = heapInUse();
    const qint64 growth = heapGrowthDuring([&] { w.form().sendCmdPushButton->click(); });
    cancel.stop();
    EXPECT_LT(growth, 64 * kMiB) << "the heap grew by " << growth / kMiB << " MiB";
    // Given back once the reply is shown: what stays is the shown text.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LT(heapInUse() - before, 8 * kMiB) << "the heap kept " << (heapInUse() - before) / kMiB << " MiB";
    EXPECT_EQ(w.texts(), *expected->box ? QStringList { QString::fromLatin1(expected->box) } : QStringList());
    EXPECT_EQ(w.form().cmdReplyCodeLineEdit->text(), QString::fromLatin1(expected->code));
    QString shown = QString::fromLatin1(expected->shown);
    if (shown.contains(QLatin1String("%1")))
        shown = shown.arg(hostilehttp::gzipBomb().size());
    EXPECT_TRUE(w.form().cmdReplyTextEdit->toPlainText().startsWith(shown))
        << w.form().cmdReplyTextEdit->toPlainText().left(200).toStdString();

    w.boxes.clear();
    const qint64 streamGrowth = heapGrowthDuring([&] {
        w.form().monitorButton->click();
        if (*expected->streamStatus)
            ASSERT_TRUE(waitFor([&] { return !w.form().msgStatusLineEdit->text().isEmpty(); })) << "the stream never ended";
        else
            ASSERT_TRUE(waitFor([&] { return server.hostileStarted > startedBefore + 2; }));
    });
    EXPECT_LT(streamGrowth, 64 * kMiB) << "the heap grew by " << streamGrowth / kMiB << " MiB";
    EXPECT_EQ(w.form().msgStatusLineEdit->text(), QString::fromLatin1(expected->streamStatus));

    // A new connection ends a stream still running, and is answered.
    w.boxes.clear();
    w.form().reloadDevicesPushButton->click();
    EXPECT_EQ(w.texts(), QStringList { QStringLiteral("Server connected successfully. You can select target device and object.") });
}

INSTANTIATE_TEST_SUITE_P(Servers, WirebenchHostileTable, ::testing::ValuesIn(hostilehttp::cases()),
    [](const ::testing::TestParamInfo<hostilehttp::Case>& info) { return std::string(info.param.name); });

// A stream of 16 MiB of short lines, then the start of one more: only the paragraphs the view keeps are laid out,
// the others are counted past, so the window answers on (each read laid out some 350,000).
TEST_F(WirebenchHostileServer, AFloodOfShortLinesLaysOutOnlyTheParagraphsKept)
{
    // 256 parts of 21,845 lines "ab".
    std::string part;
    for (int i = 0; i < 21845; ++i)
        part += "ab\n";
    const qint64 flood = 256 * static_cast<qint64>(part.size());
    BlockingHttpServer* self = nullptr;
    BlockingHttpServer server([&](int fd, const std::string& request) {
        if (answeredDeviceList(*self, fd, request))
            return;
        if (!self->send(fd, head("text/plain; charset=utf-8", "Content-Length: " + std::to_string(flood + 4) + "\r\n")))
            return;
        for (int i = 0; i < 256; ++i)
            if (!self->send(fd, part))
                return;
        self->send(fd, "last");
    });
    self = &server;
    ASSERT_NE(server.port(), 0);
    QPlainTextEdit* view = openOnTheStream(server.port());
    qint64 laidOut = 0;
    QObject::connect(view->document(), &QTextDocument::contentsChange,
        [&](int, int, int added) { laidOut += added; });
    window->form().monitorButton->click();
    ASSERT_TRUE(waitFor([&] { return window->form().msgStatusLineEdit->text() == QStringLiteral("200 OK"); }))
        << "the stream never ended";
    EXPECT_EQ(view->blockCount(), QWirebenchForm::MonitorParagraphs);
    EXPECT_EQ(view->document()->lastBlock().text(), QStringLiteral("last"));
    EXPECT_EQ(view->document()->lastBlock().previous().text(), QStringLiteral("ab"));
    EXPECT_EQ(view->document()->firstBlock().text(), QStringLiteral("ab"));
    // A few reads' kept paragraphs, never the flood.
    EXPECT_LT(laidOut, flood / 16) << laidOut;
}
