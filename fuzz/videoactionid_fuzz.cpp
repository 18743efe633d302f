// Stored action names (shortcuts, tool areas, toolbars) as the action registry reads them: the
// built-in table's factories in a real action manager pick the row by the name's first section and
// hand the name on, and the camera, audio-channel and e-map actions made from it keep it as their
// own (the audio action on its live channel). Rows are made without a GUI root: a maker records what
// it was given; the three channel-bound actions are the real classes, which find no object.
#include "services/qactionmanager.h"
#include "qassert.h"
#include "actions/qaudiochannelactions.h"
#include "actions/qbuiltinactions.h"
#include "channels/qchannelinfo.h"
#include "actions/qdisplayactions.h"
#include "app/qhux.h"
#include "services/qitemcatalogue.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

namespace {

// The rows of the video, audio, window and display actions.
const char* const kRows[] = { "video", "audio", "AudioMain", "audioGroup", "showFullScreen", "alwaysOnTop",
    "AutoShowPanelsAction", "emap", "AspectRatioAction", "DisableOverlayAction" };

struct Reached
{
    QString row;
    QString argument;
    QString actionName;
    bool enabled = true;
};

struct Registry
{
    QActionManager manager;
    QSet<QString> names;
    Reached last;

    Registry()
    {
        // The factories log that they have no root; that is the point here.
        const QAssertSink previous = qSetAssertSink([](const char*, const char*, int) {});
        manager.init();
        for (QBuiltInActionRow row : QBuiltInActions::table()) {
            const QString name = QString::fromLatin1(row.name);
            if (std::none_of(std::begin(kRows), std::end(kRows), [&](const char* r) { return name == QLatin1String(r); }))
                continue;
            row.maker = [this, name](QHux* root, const QString& argument, const QContextData& parameters,
                            QObject* parent) -> QAction* {
                last.row = name;
                last.argument = argument;
                QAction* action = nullptr;
                if (name == QLatin1String("video"))
                    action = new QVideoAction(root, argument, parameters, parent);
                else if (name == QLatin1String("audio"))
                    action = new QAudioAction(root, argument, parameters, parent);
                else if (name == QLatin1String("emap"))
                    action = new QEmapAction(root, argument, parameters, parent);
                else
                    action = new QAction(parent);
                last.actionName = action->objectName();
                last.enabled = action->isEnabled();
                return action;
            };
            ActionFactoryInterface* factory = QBuiltInActions::makeFactory(nullptr, row);
            if (!factory)
                continue;
            if (manager.addFactory(name, QString(), QString(), QString(), factory))
                names.insert(name);
            else
                delete factory;
        }
        qSetAssertSink(previous);
    }
};

Registry& registry()
{
    static Registry* one = new Registry;
    return *one;
}

} // namespace

// Actions keep their enabled state only inside an application.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(*argc, *argv);
    (void) app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Registry& r = registry();
    if (r.names.size() != int(std::size(kRows)))
        __builtin_trap();
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const QString key = factoryKey(name);
    // The family is the text before the first dot, or the whole name without one.
    if (!name.startsWith(key) || (key.size() < name.size() && name.at(key.size()) != QLatin1Char('.'))
        || key.contains(QLatin1Char('.')))
        __builtin_trap();
    const bool known = r.names.contains(key);
    if (r.manager.hasFactory(name) != known)
        __builtin_trap();

    r.last = Reached();
    QObject parent;
    std::unique_ptr<QAction> action(r.manager.createAction(&parent, name, QContextData()));
    if (!known) {
        if (action || !r.last.row.isNull())
            __builtin_trap();
        return 0;
    }
    // Exactly the row of the family, with the whole name.
    if (!action || r.last.row != key || r.last.argument != name)
        __builtin_trap();
    // The channel-bound actions are named after their id and, finding no object, are disabled.
    if ((key == QLatin1String("video") || key == QLatin1String("audio")) && (r.last.actionName != name || r.last.enabled))
        __builtin_trap();
    if (key == QLatin1String("emap") && r.last.actionName != name)
        __builtin_trap();

    // A camera or audio channel name reaches the factory of its type.
    QChannelInfo info;
    if (info.parse(name) && (info.type == QLatin1String("video") || info.type == QLatin1String("audio"))
        && key != info.type)
        __builtin_trap();
    if (key == QLatin1String("audio")) {
        QAudioAction audio(nullptr, name, QContextData(), nullptr);
        QChannelInfo live;
        if (info.parse(name) && (!live.parse(audio.channelName()) || live.archive || live.device != info.device
                                     || live.number != info.number || live.type != info.type))
            __builtin_trap();
    }
    return 0;
}
