#pragma once

// A small engine for the users views: a message registry with the user family, an object registry
// with the fake users object bound as "object.users.manager..centralServer", and a GUI root that
// hands out that engine. Modal windows are answered by ModalScript as they appear.

#include "fakeapp.h"
#include "fakehux.h"
#include "fakequeue.h"
#include "fakeusersobject.h"

#include "dialogs/qcmddialog.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "objects/qobjectfactory.h"
#include "objects/qobjectproxy.h"
#include "users/qusermessages.h"
#include "testtime.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMessageBox>

#include <functional>

#include <gtest/gtest.h>

class UsersHux : public FakeHux
{
public:
    IfApp* core() override { return coreApp; }
    IfApp* coreApp = nullptr;
};

const QString UsersObject = QStringLiteral("object.users.manager..centralServer");

class UsersEngine
{
public:
    UsersEngine()
    {
        QCmdDialog::setDelays(20, 5);
        registerUserMessages(&messages);
        messages.init(&app);
        app.setIoManager(&messages);
        app.setObjects(&registry);
        registry.registerObject("object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&app)).get());
        hux.coreApp = &app;
    }
    ~UsersEngine()
    {
        QCmdDialog::setDelays(QCmdDialog::DefaultSilentWait, QCmdDialog::DefaultPollInterval);
        users.unbind();
        queue.waitIdle();
        messages.exit();
    }
    bool bind() { return users.bind(&registry, UsersObject); }

    FakeApp app;
    QIoManager messages;
    QCoreObjectManager registry;
    QFakeThreadQueue queue;
    FakeUsersObject users { &queue };
    UsersHux hux;
};

// Answers modal windows in turn: each step gets the modal widget that appeared and acts on it.
// Message boxes that no step expects are closed with OK and their texts kept.
class ModalScript
{
public:
    using Step = std::function<void(QWidget*)>;
    ModalScript()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    void then(Step step) { m_steps.append(std::move(step)); }
    // Message boxes seen, in order ("title: text").
    QStringList boxes;
    int pending() const { return m_steps.size(); }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            m_last = nullptr;
            return;
        }
        if (modal == m_last)
            return;
        if (modal->inherits("QCmdDialog"))
            return;
        m_last = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
        if (!m_steps.isEmpty()) {
            Step step = m_steps.takeFirst();
            step(modal);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->done(QMessageBox::Ok);
        }
    }

    QTimer m_timer;
    QList<Step> m_steps;
    QPointer<QWidget> m_last; // a deleted window never hides the next one at its address
};

// Clicks the box's button: the static QMessageBox functions answer the clicked button, not done()'s code.
inline void answerBox(QWidget* modal, QMessageBox::StandardButton button)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box && box->button(button))
        box->button(button)->click();
}

// Runs the event loop until the condition holds or the deadline passes.
inline bool waitFor(const std::function<bool()>& condition, int ms = 5000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
