// A well-behaved engine plugin: every stage writes one line "<stage>" to the engine log with the
// plugin's name as source, so that the test can see the order of the calls.

// Texts are made with fromLatin1, not QStringLiteral: a literal's characters stay in this library,
// and the test reads the logged lines after the library has been unloaded.

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifplugin.h"
#include "testpluginprobe.h"

namespace {

class TestAlphaPlugin : public IfPlugin, public IfTestPluginProbe
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfPlugin, IfUnknownDeleteable, IfTestPluginProbe>(this, iid, out);
    }
    void destroy() override
    {
        trace(QString::fromLatin1("destroy"));
        delete this;
    }
    QString name() const override { return QString::fromLatin1("TestAlpha"); }
    bool init(IfApp* app, const QString& pluginPath) override
    {
        m_app = app;
        trace(QString::fromLatin1("init ") + pluginPath);
        return true;
    }
    void start() override { trace(QString::fromLatin1("start")); }
    void load() override { trace(QString::fromLatin1("load")); }
    void save() override { trace(QString::fromLatin1("save")); }
    void stop() override { trace(QString::fromLatin1("stop")); }
    void exit() override { trace(QString::fromLatin1("exit")); }

    QString probeName() const override { return name(); }

private:
    void trace(const QString& text)
    {
        if (IfAppLog* log = m_app ? m_app->log() : nullptr)
            log->info(text, name(), QString::fromLatin1(TEST_PLUGIN_CATEGORY));
    }

    IfApp* m_app = nullptr;
};

} // namespace

Q_PLUGIN_OBJECT_EXPORT IfPlugin* pluginObject() { return new TestAlphaPlugin(); }
