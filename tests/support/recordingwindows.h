#pragma once

// A window manager for views that show something in a window: it records every view set in a
// window as "window: view", with "window.n1" current until a test changes it.

#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <map>
#include <memory>

class RecordingWindows : public WindowManagerInterface
{
public:
    class State : public WindowStateInterface
    {
    public:
        State(RecordingWindows* owner, const QString& window)
            : m_owner(owner)
            , m_window(window)
        {
        }
        QString view() override { return QString(); }
        QHash<QString, QVariant> parameters() override { return {}; }
        bool isEnlarged() override { return false; }
        bool canGoBack() override { return false; }
        bool canGoForward() override { return false; }
        void setView(const QString& view) override { m_owner->shown << m_window + QStringLiteral(": ") + view; }
        void enlargeRestoreView(const QString&) override { }
        void backView() override { }
        void forwardView() override { }

    private:
        RecordingWindows* m_owner;
        QString m_window;
    };
    void setCurrent(const QString& windowName) override { m_current = windowName; }
    QString current() override { return m_current; }
    QStringList windows() override { return { m_current }; }
    void appendWindowItems(QDomNode&) override { }
    QString icon(const QString&) override { return QString(); }
    QString text(const QString&) override { return QString(); }
    MainApplicationWindowInterface* window(const QString&) override { return nullptr; }
    bool registerWindow(const QString&, const QContextData&, MainApplicationWindowInterface*) override { return false; }
    bool unregisterWindow(const QString&) override { return false; }
    bool isWindowRegistered(const QString&) override { return true; }
    WindowStateInterface* windowState(const QString& windowName) override
    {
        auto it = m_states.find(windowName);
        if (it == m_states.end())
            it = m_states.emplace(windowName, std::make_unique<State>(this, windowName)).first;
        return it->second.get();
    }
    QStringList shown;

private:
    QString m_current = QStringLiteral("window.n1");
    std::map<QString, std::unique_ptr<State>> m_states;
};
