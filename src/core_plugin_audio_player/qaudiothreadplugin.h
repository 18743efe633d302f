#pragma once

#include "ifapp.h"
#include "interfaces/ifplugin.h"
#include "qassert.h"
#include "tasks/qcorefunction.h"

#include <memory>

// An engine plugin that runs its object on "audioThread": every stage is carried out there while the
// calling thread waits for it. Object is constructed from (device identifier, channel number,
// publish-to-device flag) and has the stages init(IfApp*, IfTaskScheduler*), start, load, save, stop
// and exit, each answering bool.
template <class Object> class QAudioThreadPlugin : public IfPlugin
{
public:
    QAudioThreadPlugin(const QString& deviceId, int channelNumber, bool publishToDevice)
        : m_object(deviceId, channelNumber, publishToDevice)
    {
    }

    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfPlugin, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
    }
    void destroy() override { delete this; }

    bool init(IfApp* app, const QString&) override
    {
        IfApp* found = nullptr;
        if (!Q_VERIFY(app && app->queryInterface(IfApp::IID, reinterpret_cast<void**>(&found)) && found))
            return false;
        m_app = found;
        IfTaskScheduler* scheduler = m_app->audioThread();
        if (!Q_VERIFY(scheduler))
            return false;
        m_function.reset(new QCoreFunction(scheduler));
        m_ready = m_function->call(&m_object, &Object::init, m_app, scheduler);
        return m_ready;
    }
    void start() override { run(&Object::start); }
    void load() override { run(&Object::load); }
    void save() override { run(&Object::save); }
    void stop() override { run(&Object::stop); }
    void exit() override
    {
        if (m_function)
            m_function->call(&m_object, &Object::exit);
        m_function.reset();
        m_ready = false;
    }

    Object* object() { return &m_object; }

private:
    bool run(bool (Object::*stage)()) { return m_ready && m_function && m_function->call(&m_object, stage); }

    IfApp* m_app = nullptr;
    Object m_object;
    std::unique_ptr<QCoreFunction> m_function;
    // The object found its device; otherwise only exit reaches it.
    bool m_ready = false;
};
