#pragma once

// The e-mail views in a small engine: a message registry with the e-mail family and an object
// registry with the fake mail object bound under a name of the test's choice.

#include "fakeapp.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "fakesmtpobject.h"
#include "userstestkit.h"

#include "dialogs/qcmddialog.h"
#include "interfaces/apploginterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"

class SmtpHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

class SmtpLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { lines << text; }
    QStringList lines;
};

class SmtpEngine
{
public:
    SmtpEngine()
    {
        QCmdDialog::setDelays(20, 5);
        registerSmtpMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        registry.registerObject("object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        hux.coreApp = &app;
        hux.appLog = &log;
    }
    ~SmtpEngine()
    {
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        mail.unbind();
        queue.waitIdle();
        messages.exit();
    }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeThreadQueue queue;
    FakeSmtpObject mail { &queue };
    SmtpLog log;
    SmtpHux hux;
};
