// Report definitions loaded from arbitrary INI text in the settings group "Reports", then saved
// and loaded again: the same definitions come back.

#include "fakeapp.h"
#include "qassert.h"
#include "qreportmanager.h"

#include "app/qcoresettingsmanager.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>

#include <cstdlib>

namespace {
void quiet(const char*, const char*, int) { }
void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

QByteArray shape(const QList<QReportDefinition>& reports)
{
    QByteArray out;
    for (const QReportDefinition& d : reports) {
        out += d.title.toUtf8() + '|';
        for (const QReportTable& t : d.tables())
            out += QJsonDocument(toJson(t.m_req)).toJson(QJsonDocument::Compact) + t.deviceId().toUtf8()
                + ';';
        out += '\n';
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (qSetAssertSink(&quiet), qInstallMessageHandler(&silent), true);
    (void)silenced;
    QTemporaryDir root;
    QCoreSettingsManager settings;
    settings.setRoot(root.path());
    settings.connect(QStringLiteral("site"));
    const QString folder = root.path() + QStringLiteral("/core/global/site");
    QDir().mkpath(folder);
    {
        QFile file(folder + QStringLiteral("/Reports.ini"));
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    FakeApp app;
    app.setSettings(&settings);
    QReportManager manager(&app);
    manager.load();
    const QByteArray loaded = shape(manager.reports());
    manager.save();
    QReportManager again(&app);
    again.load();
    if (shape(again.reports()) != loaded)
        std::abort();
    settings.disconnect();
    return 0;
}
