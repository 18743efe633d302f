#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/huxplugininterface.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtCore/QObject>
#include <QtCore/QtPlugin>
#include <QtWidgets/QWidget>

#ifdef TEST_PLUGIN_VIEWS
// Stand-ins for the pages the program does not have yet (a name the program registered keeps its
// own page): a white page that says in the GUI log which window made it.
class TestPageFactory : public ViewFactoryInterface
{
public:
    explicit TestPageFactory(HuxInterface* hux)
        : m_hux(hux)
    {
    }
    bool hasFlags(unsigned mask) const override { return mask == 0; }
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* local, GlobalSettingsInterface* global,
        const QContextData& context) override
    {
        delete local;
        delete global;
        auto* page = new QWidget(parent);
        page->setObjectName(name);
        page->setStyleSheet(QStringLiteral("background-color: #ffffff;"));
        page->setAttribute(Qt::WA_StyledBackground, true);
        if (m_hux->log())
            m_hux->log()->info(QStringLiteral("view %1 %2").arg(name, context.value(QStringLiteral("window")).toString()));
        return page;
    }

private:
    HuxInterface* m_hux;
};
#endif

// A GUI plugin of another build: it reaches the root only through HuxInterface and reports what the
// accessors gave it through the GUI log.
class HuxGuiTestPlugin : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HuxPluginInterface_iid)
    Q_INTERFACES(HuxPluginInterface)

public:
    HuxGuiTestPlugin() { setObjectName(QStringLiteral(TEST_PLUGIN_NAME)); }

    bool initialize(const QString& pluginFolder, HuxInterface* hux) override
    {
        if (hux && hux->log()) {
            const QString seen = QStringLiteral("accessors core=%1 guiThread=%2 cmdLine=%3 settings=%4 admin=%5 "
                                                "plugins=%6 connection=%7 dealers=%8 windows=%9")
                                     .arg(hux->core() != nullptr)
                                     .arg(hux->guiThread() != nullptr)
                                     .arg(hux->cmdLine() != nullptr)
                                     .arg(hux->settings() != nullptr)
                                     .arg(hux->admin() != nullptr)
                                     .arg(hux->plugins() != nullptr)
                                     .arg(hux->connection() != nullptr)
                                     .arg(hux->dealers() != nullptr)
                                     .arg(hux->windows() != nullptr);
            hux->log()->info(seen, objectName());
            hux->log()->info(QStringLiteral("folder ") + pluginFolder, objectName());
            if (hux->cmdLine())
                hux->log()->info(QStringLiteral("param ") + hux->cmdLine()->value(QStringLiteral("probe"), QStringLiteral("none")).toString(),
                    objectName());
        }
#ifdef TEST_PLUGIN_VIEWS
        // Only names the program has not registered take a stand-in; "LiveView" is the first tab
        // of the program's main view.
        for (const char* name : { "ConnectionView", "ConnectionBeginView", "MainView", "ConnectionEndView", "LiveView" }) {
            auto* factory = new TestPageFactory(hux);
            if (!hux->views()->addFactory(QString::fromLatin1(name), QString(), QString(), QString(), factory))
                delete factory;
        }
#endif
#ifdef TEST_PLUGIN_FAILS
        return false;
#else
        return true;
#endif
    }

    void exit() override { }
};

#include "huxguitestplugin.moc"
