#pragma once

// What the central-server plugin's tests share: a GUI root over a small engine whose registry makes
// real object proxies, the application parameters and log of the GUI, and a closer of the failure
// boxes that executeCmd shows.

#include "fakeapp.h"
#include "fakehux.h"
#include "interfaces/apploginterface.h"
#include "interfaces/cmdlineinterface.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "tasks/qcoretaskscheduler2.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <functional>

namespace CentralServerTestKit {

class Options : public CmdLineInterface
{
public:
    QHash<QString, QVariant> parameters() const override { return values; }
    QVariant value(const QString& name, const QVariant& defaultValue = QVariant()) const override
    {
        return values.value(name, defaultValue);
    }
    QHash<QString, QVariant> values;
};

class Log : public AppLogInterface
{
public:
    void write(const QString& text, const QString&) override { lines << text; }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString&) override { errors << text; }
    QStringList lines;
    QStringList errors;
};

class Hux : public FakeHux
{
public:
    Hux() { appLog = &log; }
    IfApp* core() override { return coreApp; }
    IfTaskScheduler* guiThread() override { return &gui; }
    CmdLineInterface* cmdLine() override { return &options; }
    IfApp* coreApp = nullptr;
    QCoreTaskScheduler2 gui;
    Options options;
    Log log;
};

// The engine side: the message registry and an object registry making real proxies.
struct Engine
{
    Engine()
    {
        io.init(&app);
        app.setIoManager(&io);
        app.setObjects(&registry);
        registry.registerObject(
            "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        hux.coreApp = &app;
    }
    ~Engine() { io.exit(); }
    FakeApp app;
    QIoManager io;
    QCoreObjectManager registry;
    Hux hux;
};

// Runs the GUI queue until pred holds; false when it does not within a generous bound.
inline bool until(const std::function<bool()>& pred, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Closes the modal boxes as they appear (answering questions with the given button) and keeps
// their texts.
class BoxCloser : public QObject
{
public:
    explicit BoxCloser(QMessageBox::StandardButton answer = QMessageBox::Ok)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                titles << box->windowTitle();
                // question() answers the clicked button, not the dialog's result.
                if (QAbstractButton* button = box->button(answer))
                    button->click();
                else
                    box->done(QMessageBox::Ok);
            }
        });
        m_timer.start();
    }
    QStringList texts;
    QStringList titles;

private:
    QTimer m_timer;
};

} // namespace CentralServerTestKit
