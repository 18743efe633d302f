#include "scheduler/qschedulerbuiltinitems.h"

#include "ifapp.h"
#include "scheduler/items/qschedulerbackchannelaction.h"
#include "scheduler/items/qschedulerdatesevent.h"
#include "scheduler/items/qschedulerinputevent.h"
#include "scheduler/items/qschedulernodeviceevent.h"
#include "scheduler/items/qscheduleroutputaction.h"
#include "scheduler/items/qscheduleroutputevent.h"
#include "scheduler/items/qschedulerptzpresetaction.h"
#include "scheduler/items/qschedulerptzpresetsaction.h"
#include "scheduler/items/qschedulerstartprogramaction.h"
#include "scheduler/items/qschedulertimeevent.h"
#include "scheduler/items/qschedulertimetableevent.h"
#include "scheduler/items/qschedulervideomotionevent.h"
#include "scheduler/items/qschedulervideonosignalevent.h"
#include "scheduler/qscheduleractionfactory.h"
#include "scheduler/qschedulereventfactory.h"
#include "scheduler/qschedulermessages.h"

#include <QtCore/QCoreApplication>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QSchedulerItems", text); }

// The registry owns what it is given, also a factory it refuses; the result is not needed here.
class Registration
{
public:
    explicit Registration(IfApp* app)
        : m_app(app)
        , m_registry(app ? app->schedulerItems() : nullptr)
    {
    }

    void category(const char* id, const char* text)
    {
        if (m_registry)
            m_registry->addCategory(QLatin1String(id), tr(text));
    }

    template <class Event, class IfSet, class IfGet>
    void event(const char* category, const char* id, int kinds, const char* title, const char* icon,
        const char* config)
    {
        if (m_registry) {
            m_registry->addEventFactory(QLatin1String(category), QLatin1String(id),
                new QSchedulerEventFactory1<Event, IfSet, IfGet>(
                    m_app, tr(title), QLatin1String(icon), QLatin1String(config), kinds));
        }
    }

    template <class Action, class IfSet, class IfGet>
    void action(const char* category, const char* id, const char* title, const char* icon, const char* config)
    {
        if (m_registry) {
            m_registry->addActionFactory(QLatin1String(category), QLatin1String(id),
                new QSchedulerActionFactory1<IfApp, Action, IfSet, IfGet>(
                    m_app, tr(title), QLatin1String(icon), QLatin1String(config)));
        }
    }

private:
    IfApp* m_app;
    IfSchedulerItemFactory* m_registry;
};

constexpr int Event = SchedulerItemEvent;
constexpr int Condition = SchedulerItemCondition;

} // namespace

void registerTimeItemFactories(IfApp* app)
{
    Registration r(app);
    r.category("time", QT_TRANSLATE_NOOP("QSchedulerItems", "Time"));
    r.category("system", QT_TRANSLATE_NOOP("QSchedulerItems", "System"));
    using Dates = QSchedulerDatesEvent;
    using Table = QSchedulerTimeTableEvent;
    r.event<Dates, IfSchedulerSetTaskDates, IfSchedulerGetTaskDates>("time", "SchedulerDatesEvent", Event,
        QT_TRANSLATE_NOOP("QSchedulerItems", "Date range"), "calendar", "SchedulerDatesEventConfig");
    r.event<Table, IfSchedulerSetTimeTable, IfSchedulerGetTimeTable>("time", "TimeTableEvent", Event,
        QT_TRANSLATE_NOOP("QSchedulerItems", "Time table"), "time_table", "TimeTableEventConfig");
    r.event<Dates, IfSchedulerSetTaskDates, IfSchedulerGetTaskDates>("time", "SchedulerDatesCondition",
        Condition, QT_TRANSLATE_NOOP("QSchedulerItems", "Date range"), "calendar", "SchedulerDatesEventConfig");
    r.event<Table, IfSchedulerSetTimeTable, IfSchedulerGetTimeTable>("time", "TimeTableCondition", Condition,
        QT_TRANSLATE_NOOP("QSchedulerItems", "Time range"), "time_table", "TimeTableEventConfig");
    r.event<QSchedulerTimeEvent, IfSchedulerSetTimeEvent, IfSchedulerGetTimeEvent>("time",
        "SchedulerTimeEvent", Event, QT_TRANSLATE_NOOP("QSchedulerItems", "Activation time"), "input_clock",
        "SchedulerTimeEventConfig");
    r.action<QSchedulerStartProgramAction, IfSchedulerSetStartProgram, IfSchedulerGetStartProgram>("system",
        "SchedulerStartProgram", QT_TRANSLATE_NOOP("QSchedulerItems", "Execute program"), "run",
        "SchedulerStartProgramActionConfig");
    r.category("audioback", QT_TRANSLATE_NOOP("QSchedulerItems", "Audio backchannel"));
    r.action<QSchedulerBackChannelAction, IfSchedulerSetBackChannelAction, IfSchedulerGetBackChannelAction>(
        "audioback", "SchedulerBackChannelAction", QT_TRANSLATE_NOOP("QSchedulerItems", "Play sound"),
        "audioback", "SchedulerBackChannelActionConfig");
}

void registerVideoItemFactories(IfApp* app)
{
    Registration r(app);
    r.category("ptz", QT_TRANSLATE_NOOP("QSchedulerItems", "PTZ"));
    r.category("video", QT_TRANSLATE_NOOP("QSchedulerItems", "Video"));
    using Motion = QSchedulerVideoMotionEvent;
    using SetMotion = IfSchedulerSetVideoMotionEvent;
    using GetMotion = IfSchedulerGetVideoMotionEvent;
    using NoSignal = QSchedulerVideoNoSignalEvent;
    using SetNoSignal = IfSchedulerSetVideoNoSignalEvent;
    using GetNoSignal = IfSchedulerGetVideoNoSignalEvent;
    using NoDevice = QSchedulerNoDeviceEvent;
    using SetNoDevice = IfSchedulerSetNoDeviceEvent;
    using GetNoDevice = IfSchedulerGetNoDeviceEvent;
    const char* motion = QT_TRANSLATE_NOOP("QSchedulerItems", "Motion detected");
    const char* noMotion = QT_TRANSLATE_NOOP("QSchedulerItems", "No motion detected");
    const char* noSignal = QT_TRANSLATE_NOOP("QSchedulerItems", "No video signal");
    const char* noDevice = QT_TRANSLATE_NOOP("QSchedulerItems", "No connection");
    r.event<Motion, SetMotion, GetMotion>("video", "VideoMotionEvent", Event, motion, "video", "VideoMotionConfig");
    r.event<Motion, SetMotion, GetMotion>(
        "video", "VideoNoMotionEvent", Event, noMotion, "video", "VideoMotionConfig");
    r.event<NoSignal, SetNoSignal, GetNoSignal>(
        "video", "VideoNoSignalEvent", Event, noSignal, "video", "VideoNoSignalConfig");
    r.event<NoDevice, SetNoDevice, GetNoDevice>(
        "system", "NoDeviceEvent", Event, noDevice, "server", "SchedulerNoDeviceConfig");
    r.event<Motion, SetMotion, GetMotion>(
        "video", "VideoMotionCondition", Condition, motion, "video", "VideoMotionConfig");
    r.event<Motion, SetMotion, GetMotion>(
        "video", "VideoNoMotionCondition", Condition, noMotion, "video", "VideoMotionConfig");
    r.event<NoSignal, SetNoSignal, GetNoSignal>(
        "video", "VideoNoSignalCondition", Condition, noSignal, "video", "VideoNoSignalConfig");
    r.event<NoDevice, SetNoDevice, GetNoDevice>(
        "system", "NoDeviceCondition", Condition, noDevice, "server", "SchedulerNoDeviceConfig");
    r.action<QSchedulerPtzPresetAction, IfSchedulerSetPtzPreset, IfSchedulerGetPtzPreset>("ptz",
        "SchedulerPtzPreset", QT_TRANSLATE_NOOP("QSchedulerItems", "Recall preset"), "preset_save",
        "SchedulerPtzPresetActionConfig");
    r.action<QSchedulerPtzPresetsAction, IfSchedulerSetPtzPresets, IfSchedulerGetPtzPresets>("ptz",
        "SchedulerPtzPresets", QT_TRANSLATE_NOOP("QSchedulerItems", "Recall preset and return"), "preset_save",
        "SchedulerPtzPresetsActionConfig");
}

void registerIoItemFactories(IfApp* app)
{
    Registration r(app);
    r.category("inputs", QT_TRANSLATE_NOOP("QSchedulerItems", "Input"));
    r.category("outputs", QT_TRANSLATE_NOOP("QSchedulerItems", "Output"));
    using Output = QSchedulerOutputEvent;
    using Input = QSchedulerInputEvent;
    const char* outputChanged = QT_TRANSLATE_NOOP("QSchedulerItems", "Output state changed");
    const char* inputChanged = QT_TRANSLATE_NOOP("QSchedulerItems", "Input state changed");
    r.event<Output, IfSchedulerSetOutputEvent, IfSchedulerGetOutputEvent>(
        "outputs", "SchedulerOutputEvent", Event, outputChanged, "output", "SchedulerOutputEventConfig");
    r.event<Input, IfSchedulerSetInputEvent, IfSchedulerGetInputEvent>(
        "inputs", "SchedulerInputEvent", Event, inputChanged, "input", "SchedulerInputEventConfig");
    r.event<Output, IfSchedulerSetOutputEvent, IfSchedulerGetOutputEvent>(
        "outputs", "SchedulerOutputCondition", Condition, outputChanged, "output", "SchedulerOutputEventConfig");
    r.event<Input, IfSchedulerSetInputEvent, IfSchedulerGetInputEvent>(
        "inputs", "SchedulerInputCondition", Condition, inputChanged, "input", "SchedulerInputEventConfig");
    r.action<QSchedulerOutputAction, IfSchedulerSetOutputAction, IfSchedulerGetOutputAction>("outputs",
        "SchedulerOutputAction", QT_TRANSLATE_NOOP("QSchedulerItems", "Change output state"), "output",
        "SchedulerOutputActionConfig");
}
