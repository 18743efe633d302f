#pragma once

#include "qitemcontext.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

class HuxInterface;
class WindowManagerInterface;

// The context of each main window (which archive player it shows, ...), made empty on the first
// request for a window name and kept as long as the window manager lives. Whatever binds a window
// to a player writes it; actions that follow the current window read it. GUI thread only.
class QWindowContexts : public QObject
{
    Q_OBJECT

public:
    explicit QWindowContexts(QObject* parent = nullptr);

    // The window's context; never null. An empty name has a context of its own too.
    QItemContext* context(const QString& windowName);
    bool contains(const QString& windowName) const { return m_contexts.contains(windowName); }

    // The contexts kept beside the application's window manager (a child of its object, made on the
    // first request); null when there is no window manager object.
    static QWindowContexts* of(WindowManagerInterface* windows);
    static QWindowContexts* of(HuxInterface* app);

private:
    QHash<QString, std::shared_ptr<QItemContext>> m_contexts;
};
