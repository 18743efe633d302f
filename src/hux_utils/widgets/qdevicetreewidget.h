#pragma once

#include "qitemcontext.h"
#include "widgets/qxmltreewidget.h"

#include <QtCore/QHash>

class ActionShortcutManagerInterface;
class HuxInterface;
class IfDeviceInfo;
class QAction;

// The channel tree of one device: an item tree whose items carry the action of their object
// (its icon, triggered by a double click) and, in a second column, their keyboard shortcut.
class QDeviceTreeWidget : public QXmlTreeWidget
{
    Q_OBJECT

public:
    explicit QDeviceTreeWidget(QWidget* parent = nullptr, HuxInterface* app = nullptr,
                               const QContextData& context = QContextData());
    ~QDeviceTreeWidget() override;

    void initialize(HuxInterface* app, const QContextData& context, bool actions);
    // Rebuilds from the device's channel tree in the context's live or archive view.
    void refreshDevices(IfDeviceInfo* device, int archiveIndex);
    bool setContent(const QDomElement& element, bool showRoot = false);

    // 1 live, 2 archive, 3 other: from the context's "archmode".
    int treeMode() const;
    QAction* action(const QString& object) const { return m_actions.value(object); }

public slots:
    void refreshIcons();
    void refreshShortcuts();
    void actionChanged();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildActions();

    HuxInterface* m_app = nullptr;
    bool m_actionsOn = false;
    QItemContext m_context;
    QHash<QString, QAction*> m_actions;
    ActionShortcutManagerInterface* m_shortcuts = nullptr;
};
