// The plate-recognition configuration pages over what a recording server may answer; the first byte
// chooses
// 0: a binary LprGetConfig answer shown on the server's recognition page, whose untouched Apply
//    request may hold only what the answer offered (checked cameras it listed, countries it offered
//    with the main one first and once, its engine index);
// 1: a binary LprGetNumberOkConfig answer shown on the NumberOK page, whose untouched request holds
//    a port within 1 to 65535 (or 0 when switched off) and at most the channel limit of cameras;
// 2: a binary channel record opened in the camera dialog (over fixed camera, gate and input lists),
//    whose returned record keeps every field within its control's range.

#include "config/qlprconfigurationdialog.h"
#include "config/qlprconfigurationview.h"
#include "config/qnumberokconfigview.h"

#include "../tests/support/fakeapp.h"
#include "fakehux.h"
#include "lpr/qlprmessages.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "qassert.h"
#include "qbinio.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtCore/QSet>
#include <QtWidgets/QApplication>

#include <cstdint>
#include <cstdlib>

namespace {

void quiet(const char*, const char*, int) { }

void require(bool condition)
{
    if (!condition)
        std::abort();
}

struct Engine
{
    QCoreTaskScheduler2 main;
    FakeApp app;
    QCoreObjectManager objects;
    QIoManager io;
    FakeHux root;

    Engine()
    {
        registerLprMessages(&io);
        io.init(&app);
        app.setName(QStringLiteral("hux"));
        app.setMainThread(&main);
        app.setObjects(&objects);
        app.setIoManager(&io);
        root.coreApp = &app;
        root.guiScheduler = &main;
    }
};

QList<QLprChannelInfo> list(std::initializer_list<int> numbers)
{
    QList<QLprChannelInfo> out;
    for (int n : numbers) {
        QLprChannelInfo c;
        c.number = n;
        c.name = QStringLiteral("N%1").arg(n);
        out << c;
    }
    return out;
}

void serverPage(Engine* engine, const QByteArray& bytes)
{
    QGetLprConfigRes res;
    QBinIoReader reader(bytes);
    if (!reader.read(res))
        return;
    // Ten thousand rows are enough to show any clipping; more only slows the run.
    if (res.availableChannels.size() > 10000 || res.availableCountries.size() > 10000)
        return;
    // No object: the page reads nothing itself.
    QLprConfigurationView view(&engine->root, QStringLiteral("LprConfigView.none..srv.1"), nullptr, nullptr,
        QContextData(), nullptr);
    view.showConfiguration(res);
    const QSetLprConfigReq req = view.request();
    require(req.path == res.path);
    QSet<int> offered;
    for (const QLprChannelInfo& c : res.availableChannels)
        offered.insert(c.number);
    QSet<int> configured;
    for (const QLprChannelConfig& c : res.channels)
        configured.insert(c.number);
    for (const QLprChannelConfig& c : req.channels)
        require(offered.contains(c.number) && configured.contains(c.number));
    for (const QString& country : req.countries)
        require(res.availableCountries.contains(country));
    if (!req.countries.isEmpty())
        require(req.countries.count(req.countries.first()) == 1);
    require(req.lprEngine == res.lprEngine);
}

void numberOkPage(Engine* engine, const QByteArray& bytes)
{
    QLprGetNumberOkConfigRes res;
    QBinIoReader reader(bytes);
    if (!reader.read(res))
        return;
    if (res.availableChannels.size() > 10000 || res.channels.size() > 10000)
        return;
    QNumberOkConfigView view(&engine->root, QStringLiteral("NumberOkConfigView.none..srv.1"), nullptr, nullptr,
        QContextData(), nullptr);
    view.showConfiguration(res);
    const QLprSetNumberOkConfigReq req = view.request();
    if (res.port < 1) {
        require(req.port == 0 && req.address.isEmpty() && req.channels.isEmpty());
        return;
    }
    require(req.port >= 1 && req.port <= 65535);
    require(req.channels.size() <= qMax(0, res.maxChannelCount));
    for (int i = 0; i < req.channels.size(); ++i)
        require(req.channels.at(i) == res.channels.at(i));
}

void channelDialog(Engine* engine, const QByteArray& bytes)
{
    QLprChannelConfig config;
    QBinIoReader reader(bytes);
    if (!reader.read(config))
        return;
    QLprConfigurationDialog dialog(nullptr, &engine->root, QStringLiteral("srv.1"), config, list({ 4, 7 }),
        list({ 2, 5 }), list({ 0, 3 }), nullptr);
    const QLprChannelConfig back = dialog.configuration();
    require(back.number == config.number);
    require(back.additionalSnapshotStream == config.additionalSnapshotStream);
    require(back.direction >= 0 && back.direction <= 2);
    require(back.additionalSnapshotChannel == -1 || back.additionalSnapshotChannel == 4
        || back.additionalSnapshotChannel == 7);
    require(back.gate == 2 || back.gate == 5);
    require(back.input == 0 || back.input == 3);
    require(back.minLetterCount >= 1 && back.minLetterCount <= 99);
    require(back.minRepeatCount >= 1 && back.minRepeatCount <= 99);
    require(back.maxRepeatCount >= 0 && back.maxRepeatCount <= 99);
    require(back.maxDetectTime >= 0 && back.maxDetectTime <= 99);
    require(back.dissapearAfter >= 0 && back.dissapearAfter <= 99);
    require(back.imageContrast >= 1 && back.imageContrast <= 100);
    require(back.options >= -1 && back.options <= 2);
    // No camera view here: the stream and the mask come back as they came.
    require(back.stream == config.stream && back.mask == config.mask);
    require(back.ignoreWildcards == config.ignoreWildcards);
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
    static const bool silenced = (qSetAssertSink(&quiet), true);
    (void)silenced;
    static Engine* engine = new Engine;
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), int(size - 1));
    switch (data[0] % 3) {
    case 0:
        serverPage(engine, rest);
        break;
    case 1:
        numberOkPage(engine, rest);
        break;
    case 2:
        channelDialog(engine, rest);
        break;
    }
    return 0;
}
