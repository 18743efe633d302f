#pragma once

// What the report library's tests share: an engine with real INI settings of one connection, a
// registry making real object proxies, the report family registered, and a fake reports object per
// device handled on its own thread.

#include "fakeapp.h"
#include "fakequeue.h"
#include "fakereportsobject.h"

#include "app/qcoresettingsmanager.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "report/qreportmessages.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

namespace ReportsTestKit {

struct Engine
{
    Engine()
    {
        settings.setRoot(dir.path());
        settings.connect(QStringLiteral("site"));
        io.init(&app);
        app.setIoManager(&io);
        app.setObjects(&registry);
        app.setSettings(&settings);
        registerReportMessages(&io);
        registry.registerObject(
            "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
    }
    ~Engine()
    {
        settings.disconnect();
        io.exit();
    }
    // The INI file of the group "Reports", as any other program reads it.
    QString reportsFile() const { return dir.path() + QStringLiteral("/core/global/site/Reports.ini"); }

    QTemporaryDir dir;
    FakeApp app;
    QIoManager io;
    QCoreObjectManager registry;
    QCoreSettingsManager settings;
};

inline QReportCell cell(const QString& dvr, qint32 source, qint32 name, const QString& date, qint64 value)
{
    QReportCell c;
    c.dvr_id = dvr;
    c.source = source;
    c.name_id = name;
    c.date = date;
    c.value = value;
    return c;
}

} // namespace ReportsTestKit
