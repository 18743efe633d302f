// The point-of-sale configuration screens over what a POS manager object may hand them.
// Input: one byte choosing the reader, then its data.
//  0: a protocol document (UTF-8) after one byte of event type and one of field key: loaded, that
//     field and the line break written, serialised and loaded again, which must give the same
//     field and the same text.
//  1: a parse answer against a sample: two bytes of sample length (little-endian), the sample, then
//     events of 12 bytes each (offset, length, type; little-endian int32), shown page by page and
//     each clicked.
//  2: the serial-port item XML (UTF-8) of the terminal manager and the terminal dialog, with a
//     terminal on the port named by the first "object" attribute.

#include "config/qposbyteview.h"
#include "config/qposconfigurationdialog.h"
#include "config/qposconfighooks.h"
#include "config/qposmanagerview.h"
#include "config/qposprotocoldocument.h"
#include "config/qposserialbufferview.h"

#include "fakeapp.h"
#include "fakehux.h"
#include "fakeposmanager.h"

#include "devices/qdevicemanager.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "qassert.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QtEndian>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

void quiet(const char*, const char*, int) { }

class Root : public FakeHux
{
public:
    IfApp* core() override { return app; }
    IfApp* app = nullptr;
};

// Registers the object under its name for the views' lookups.
class Objects : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        return name == QLatin1String("object.pos.manager..srv") && manager && manager->queryInterface(iid, out);
    }
    FakePosManager* manager = nullptr;
};

struct Engine
{
    FakeApp app;
    QIoManager io;
    Objects objects;
    QCoreObjectManager coreObjects;
    QDeviceManager devices { nullptr, &coreObjects, nullptr };
    Root root;
    QIfPtr<FakePosManager> manager { new FakePosManager };

    Engine()
    {
        io.init(&app);
        registerPosMessages(&io);
        registerSerialMessages(&io);
        app.setIoManager(&io);
        app.setObjects(&objects);
        app.setDevices(&devices);
        objects.manager = manager.get();
        root.app = &app;
        // Boxes and dialogs are answered at once.
        QPosConfigHooks::Hooks hooks;
        hooks.message = [](QMessageBox::Icon, QWidget*, const QString&, const QString&, QMessageBox::StandardButtons) {
            return QMessageBox::Ok;
        };
        hooks.dialog = [](QDialog*) { return 0; };
        QPosConfigHooks::set(hooks);
    }
};

qint32 int32At(const uint8_t* p)
{
    quint32 v = 0;
    std::memcpy(&v, p, 4);
    return qint32(qFromLittleEndian(v));
}

void document(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    const int type = data[0] % 40;
    const QString key = QPosProtocolDocument::fieldKeys().value(data[1] % QPosProtocolDocument::fieldKeys().size());
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), int(size - 2));
    QPosProtocolDocument d;
    if (!d.load(text).isEmpty())
        return;
    // What an editor field can hold: printable text (XML carries no other control characters).
    QString written;
    for (const QChar c : text.left(64))
        if (c.isPrint() || c == QLatin1Char('\t') || c == QLatin1Char('\n'))
            written += c;
    d.setField(type, key, written, 100);
    d.setLineBreak(written);
    d.setCodePage(written.simplified());
    const QString out = d.toText();
    QPosProtocolDocument again;
    if (!again.load(out).isEmpty())
        __builtin_trap();
    if (again.toText() != out || (d.field(type, key) == written && again.field(type, key) != written))
        __builtin_trap();
}

void parseAnswer(Engine& engine, const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    const size_t sampleSize = qMin(size - 2, size_t(data[0] | (data[1] << 8)));
    const QByteArray sample(reinterpret_cast<const char*>(data + 2), int(sampleSize));
    QList<QPosParsedEvent> events;
    for (size_t at = 2 + sampleSize; at + 12 <= size && events.size() < 400; at += 12) {
        QPosParsedEvent e;
        e.pos = int32At(data + at);
        e.size = int32At(data + at + 4);
        e.event.type = int32At(data + at + 8);
        e.event.posId = e.event.type;
        e.event.cashier = e.size;
        events << e;
    }
    engine.manager->parser = [events](const QString&, const QByteArray& buffer) {
        QPosParseBufferResponse res;
        res.text = QString::fromLatin1(buffer);
        res.events = events;
        return res;
    };
    QPosEventTypeInfo all;
    all.isName = all.isCode = all.isQuantity = all.isValue[3] = all.isData[0] = true;
    engine.manager->eventTypes = { all };
    engine.manager->eventNames = QStringList { QStringLiteral("Sale") };
    QPosSerialBufferView::resetShared();
    QPosSerialBufferView pane;
    pane.setContext(&engine.root, engine.manager.get());
    pane.setProtocol(QStringLiteral("<posConfig/>"));
    pane.setBuffer(sample);
    for (int page = 0; page <= pane.lastPage(); ++page) {
        for (int i = 0; i < pane.tree()->topLevelItemCount(); ++i)
            pane.itemClicked(pane.tree()->topLevelItem(i));
        pane.nextEvents();
    }
    // The byte view under the peer's spans as they are: clamped and laid out wherever they point,
    // and painted for the first two (a picture costs more than the rest of the input).
    QPosByteView* view = pane.textView();
    view->resize(240, 120);
    for (int i = 0; i < qMin(8, events.size()); ++i) {
        const QPosParsedEvent& e = events[i];
        view->setSelection(e.pos, int(qBound<qint64>(INT_MIN, qint64(e.pos) + e.size, INT_MAX)));
        if (i < 2)
            view->grab();
        const int at = view->positionAt(QPoint(e.pos % 1000, e.size % 1000));
        if (at < 0 || at > view->length() || view->selectionEnd() > view->length())
            __builtin_trap();
    }
    pane.findPattern();
    pane.trimBuffer();
}

void serialPorts(Engine& engine, const uint8_t* data, size_t size)
{
    const QString xml = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    engine.manager->serialXml = xml;
    const QRegularExpressionMatch named = QRegularExpression(QStringLiteral("object=\"([^\"]*)\"")).match(xml);
    QPosTerminalInfo t;
    t.id = 0;
    t.serialPort = named.captured(1);
    t.protocol = QStringLiteral("P");
    engine.manager->terminals = { t };
    engine.manager->protocols[QStringLiteral("P")] = { QStringLiteral("<posConfig/>"), false, false };
    QPosManagerView view(&engine.root, QStringLiteral("PosManagerView.object.pos.manager..srv"), nullptr, nullptr,
        QItemContext());
    QPosConfigurationDialog dialog(&engine.root, view.hardwareViewName(), nullptr, &view);
    dialog.setConfig(t);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&quiet), qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}), true);
    (void)silenced;
    static Engine* engine = new Engine;
    if (size < 1 || size > 200000)
        return 0;
    switch (data[0] % 3) {
    case 0:
        document(data + 1, size - 1);
        break;
    case 1:
        parseAnswer(*engine, data + 1, size - 1);
        break;
    default:
        serialPorts(*engine, data + 1, size - 1);
        break;
    }
    engine->manager->received.clear();
    return 0;
}
