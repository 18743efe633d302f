#pragma once

#include "fakescriptmanager.h"
#include "interfaces/admininterface.h"
#include "interfaces/apploginterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "fakehux.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/modalloopsinterface.h"
#include "interfaces/pluginmanagerinterface.h"
#include "testtime.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>

#include <functional>
#include <memory>

// Icons by name: a known name gives a one-colour icon, an unknown one the empty icon, as the
// icon service does.
class FakeIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return names; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return QString(); }
    QIcon icon(const QString& name, int = 0) override { return icon(name, 0, 0); }
    QIcon icon(const QString& name, int, int) override
    {
        if (!names.contains(name))
            return QIcon();
        QPixmap pixmap(16, 16);
        pixmap.fill(QColor::fromHsv(int(qHash(name) % 360), 255, 255));
        return QIcon(pixmap);
    }
    QPixmap pixmap(const QString& name, int, int) override { return icon(name).pixmap(16, 16); }

    QStringList names { QStringLiteral("script"), QStringLiteral("copy"), QStringLiteral("door"),
        QStringLiteral("alarm") };
};

// The connection manager's two signals; the rest answers "connected".
class FakeGuiConnection : public QObject, public ConnectionManagerInterface
{
    Q_OBJECT

public:
    bool isConnected() const override { return connected; }
    ConnectionState state() const override { return connected ? Connected : Disconnected; }
    QString id() const override { return QStringLiteral("default"); }
    bool isServerConnection() const override { return false; }
    int lastError() const override { return 0; }
    bool syncSettings() const override { return false; }
    bool isCentralServerAdmin() const override { return false; }
    int settingsLoadResult() const override { return 0; }
    bool saveSystemSettings(QWidget*) override { return false; }
    QString reason() const override { return QString(); }
    bool connect(const QString&, const QString&) override { return change(true); }
    bool connect(const QString&, const QString&, const QString&, int, const QString&, const QString&) override
    {
        return change(true);
    }
    bool disconnect() override { return change(false); }
    bool disconnect(const QString&) override { return change(false); }
    bool closeAllDialogsAndDisconnect() override { return change(false); }
    bool closeAllDialogsAndDisconnect(const QString&) override { return change(false); }

    bool connected = true;

signals:
    void connectionStateChanged(bool connected);

private:
    bool change(bool to)
    {
        if (connected == to)
            return false;
        connected = to;
        emit connectionStateChanged(to);
        return true;
    }
};

// Objects by name, as the plugin manager keeps them (it owns them).
class FakeGuiPlugins : public PluginManagerInterface
{
public:
    ~FakeGuiPlugins() override { qDeleteAll(m_objects); }
    QStringList names() const override { return m_objects.keys(); }
    bool add(QObject* object) override { return add(object->objectName(), object); }
    bool add(const QString& name, QObject* object) override
    {
        if (!object || name.isEmpty() || m_objects.contains(name))
            return false;
        m_objects.insert(name, object);
        return true;
    }
    bool remove(const QString& name) override
    {
        QObject* object = m_objects.take(name);
        delete object;
        return object != nullptr;
    }
    QObject* object(const QString& name) const override { return m_objects.value(name); }
    bool isRegistered(const QString& name) const override { return m_objects.value(name) != nullptr; }

private:
    QMap<QString, QObject*> m_objects;
};

// The administrator login with its signal; no password.
class FakeGuiAdmin : public QObject, public AdminManagerInterface
{
    Q_OBJECT

public:
    void setLoginAllowed(bool) override { }
    bool isLoginAllowed() const override { return true; }
    void setEnabled(bool) override { }
    bool isEnabled() const override { return false; }
    void setPassword(const QString&) override { }
    bool logIn(const QString&) override
    {
        if (!loggedIn) {
            loggedIn = true;
            emit loginChanged(true);
        }
        return true;
    }
    void logOut() override
    {
        if (loggedIn) {
            loggedIn = false;
            emit loginChanged(false);
        }
    }
    bool isLoggedIn() const override { return loggedIn; }
    bool checkAccess(QWidget*) override { return logIn(QString()); }

    bool loggedIn = true;

signals:
    void loginChanged(bool loggedIn);
};

class RecordingAppLog : public AppLogInterface
{
public:
    void write(const QString& text, const QString& category) override
    {
        lines << category + QLatin1Char(' ') + text;
    }
    void write(const QString& text) override { lines << text; }
    void error(const QString& text, const QString& category) override
    {
        lines << category + QLatin1Char(' ') + text;
    }
    QStringList lines;
};

// A GUI root over the fakes above; services a test leaves null answer null.
class QuillpadHux : public FakeHux
{
public:
    AppLogInterface* log() override { return &appLog; }
    SettingsManagerInterface* settings() override { return settingsService; }
    AdminManagerInterface* admin() override { return &adminService; }
    WindowManagerInterface* windows() override { return windowService; }
    IconManagerInterface* icons() override { return &iconService; }
    PluginManagerInterface* plugins() override { return &pluginService; }
    ConnectionManagerInterface* connection() override { return &connectionService; }
    CurrentItemInterface* current() override { return currentService; }
    ModalLoopsInterface* modalLoops() override { return loopsService; }

    // A recording "ScriptCore", owned by the plugin manager.
    FakeScriptManager* addScriptManager()
    {
        auto* manager = new FakeScriptManager;
        pluginService.add(manager);
        return manager;
    }

    RecordingAppLog appLog;
    FakeGuiAdmin adminService;
    FakeIcons iconService;
    FakeGuiPlugins pluginService;
    FakeGuiConnection connectionService;
    SettingsManagerInterface* settingsService = nullptr;
    WindowManagerInterface* windowService = nullptr;
    CurrentItemInterface* currentService = nullptr;
    ModalLoopsInterface* loopsService = nullptr;
};

// The host's seam of modal loops: runs each dialog's loop, records it ("title: text" of a box,
// "title: label" of a prompt, the title of another dialog) and, from inside the loop, ends it as the
// host's closing does, by rejecting it; inLoop runs first (it may delete the dialog's view).
class FakeModalLoops : public ModalLoopsInterface
{
public:
    int execDialog(QDialog* dialog) override
    {
        QString record = dialog->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            record += QStringLiteral(": ") + box->text();
        else if (auto* prompt = qobject_cast<QInputDialog*>(dialog))
            record += QStringLiteral(": ") + prompt->labelText();
        dialogs << record;
        QPointer<QDialog> guard = dialog;
        QTimer::singleShot(0, &m_context, [this, guard] {
            if (inLoop)
                inLoop();
            if (guard)
                guard->reject();
            else
                ++gone;
        });
        return dialog->exec();
    }

    // Records the menu's action texts ("menu: Undo|Redo|..."), then (after inLoop) closes it from
    // inside its loop.
    QAction* execMenu(QMenu* menu, const QPoint& globalPos) override
    {
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        dialogs << QStringLiteral("menu: ") + texts.join(QLatin1Char('|'));
        QPointer<QMenu> guard = menu;
        QTimer::singleShot(0, &m_context, [this, guard] {
            if (inLoop)
                inLoop();
            if (guard)
                guard->close();
        });
        return menu->exec(globalPos);
    }

    QStringList dialogs;
    // Dialogs that went with their view before the end reached them.
    int gone = 0;
    std::function<void()> inLoop;

private:
    QObject m_context;
};

// Answers the modal dialogs that open while a test's action runs, in order: each answer gets the
// dialog (an input dialog or a message box) and closes it. The texts of every box are kept.
class ModalAnswers : public QObject
{
public:
    using Answer = std::function<void(QWidget*)>;

    ModalAnswers()
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(0);
    }
    ModalAnswers& then(Answer answer)
    {
        m_answers.push_back(std::move(answer));
        return *this;
    }
    // The input dialog's text, accepted.
    ModalAnswers& text(const QString& value)
    {
        return then([this, value](QWidget* widget) {
            auto* dialog = qobject_cast<QInputDialog*>(widget);
            if (!dialog)
                return;
            prompts << dialog->labelText() + QLatin1Char('|') + dialog->textValue();
            dialog->setTextValue(value);
            dialog->accept();
        });
    }
    ModalAnswers& cancel()
    {
        return then([this](QWidget* widget) {
            if (auto* dialog = qobject_cast<QInputDialog*>(widget))
                prompts << dialog->labelText() + QLatin1Char('|') + dialog->textValue();
            if (auto* dialog = qobject_cast<QDialog*>(widget))
                dialog->reject();
        });
    }
    ModalAnswers& button(QMessageBox::StandardButton which)
    {
        return then([which](QWidget* widget) {
            if (auto* box = qobject_cast<QMessageBox*>(widget))
                box->button(which)->click();
        });
    }

    QStringList prompts;
    QStringList boxes;
    int unanswered() const { return int(m_answers.size()); }

private:
    void poll()
    {
        QWidget* widget = QApplication::activeModalWidget();
        if (!widget || widget == m_last)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
        m_last = widget;
        if (m_answers.empty()) {
            // An unexpected box is closed (a failure shows in the recorded texts).
            if (auto* dialog = qobject_cast<QDialog*>(widget))
                dialog->reject();
        } else {
            Answer answer = std::move(m_answers.front());
            m_answers.erase(m_answers.begin());
            answer(widget);
        }
        m_last = nullptr;
    }

    QTimer m_timer;
    std::vector<Answer> m_answers;
    QWidget* m_last = nullptr;
};

// Processes events until the condition holds or the deadline passes.
inline bool waitFor(const std::function<bool()>& condition, int msec = 5000)
{
    QDeadlineTimer deadline = hux_test::scaledDeadline(msec);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
