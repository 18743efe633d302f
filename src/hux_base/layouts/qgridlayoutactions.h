#pragma once

#include "interfaces/actionfactoryinterface.h"
#include "qcontextdata.h"

#include <QtCore/QStringList>
#include <QtWidgets/QAction>
#include <QtWidgets/QWidgetAction>
#include <QtXml/QDomElement>

class HuxInterface;
class QHux;
class WindowStateInterface;

// The layout commands: show a layout, step through a group's layouts or a server's cameras, pick a
// layout of a group, show the current server's pages of one grid size. Each works on the window of
// its context ("window", empty for the current one).

// Shows one layout (its action name is the layout id).
class QGridLayoutAction : public QAction
{
    Q_OBJECT
public:
    QGridLayoutAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);

public slots:
    void updateLayout();
    void onTriggered();

private:
    HuxInterface* m_app;
    QString m_layoutId;
    QString m_window;
    QContextData m_context;
};

// Next (+1) or previous (-1) entry of the current window's group, or camera of its server.
class QGridLayoutChangeAction : public QAction
{
    Q_OBJECT
public:
    QGridLayoutChangeAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent, int direction);

public slots:
    void onTriggered();

private:
    HuxInterface* m_app;
    QContextData m_context;
    int m_direction;
};

class QGridLayoutNextAction : public QGridLayoutChangeAction
{
    Q_OBJECT
public:
    QGridLayoutNextAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);
};

class QGridLayoutPrevAction : public QGridLayoutChangeAction
{
    Q_OBJECT
public:
    QGridLayoutPrevAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);
};

// A group or server: triggering shows the group; its widget is a combo box of the group's tree that
// follows the window's view.
class QGridLayoutGroupAction : public QWidgetAction
{
    Q_OBJECT
public:
    QGridLayoutGroupAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);
    QString groupId() const { return m_groupId; }

signals:
    void actionEnabled(bool enabled);
    void selectedObjectChanged(const QString& object);
    void contentChanged(const QDomElement& element, bool showRoot);

public slots:
    void setupComboBox();
    void setupIcon(const QString& id, int reason);
    void setCurrentObject(const QString& object);
    void updateLayoutEnabled();
    void selectDefault();

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    WindowStateInterface* windowState() const;

    HuxInterface* m_app;
    QContextData m_context;
    QString m_groupId;
    QString m_selectedObject;
};

// "ShowGrid.<grid id>": the current server's next page of that grid ("layout.grid1x1": its next
// camera).
class QGridLayoutTypeAction : public QAction
{
    Q_OBJECT
public:
    QGridLayoutTypeAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent,
        const QString& type);

public slots:
    // Says in a box why nothing changes: no server chosen, no window, or no such page or camera.
    void onTriggered();

private:
    void tellWhy(const QString& text);

    HuxInterface* m_app;
    QString m_type;
    QContextData m_context;
};

class QGridLayoutTypeActionFactory : public ActionFactoryInterface
{
public:
    QGridLayoutTypeActionFactory(HuxInterface* app, int flags);
    bool hasFlags(unsigned mask) const override { return (mask & unsigned(m_flags)) == mask; }
    // Everything after the first "." is the grid id; null without one.
    QAction* create(QObject* parent, const QString& name, const QContextData& context) override;
    bool isGroup() const override { return true; }
    void appendGroupActions(QDomElement& category) override;

private:
    HuxInterface* m_app;
    int m_flags;
    QStringList m_types;
};

// The makers of the built-in action rows.
namespace QGridLayoutActions {
QAction* makeLayout(QHux* root, const QString& name, const QContextData& context, QObject* parent);
QAction* makeGroup(QHux* root, const QString& name, const QContextData& context, QObject* parent);
QAction* makeNext(QHux* root, const QString& name, const QContextData& context, QObject* parent);
QAction* makePrev(QHux* root, const QString& name, const QContextData& context, QObject* parent);
// The argument is the grid id.
QAction* makeType(QHux* root, const QString& type, const QContextData& context, QObject* parent);
// Shared step of next/previous: the entry d places away from current in the list, wrapping.
int wrap(int size, int index, int direction);
} // namespace QGridLayoutActions
