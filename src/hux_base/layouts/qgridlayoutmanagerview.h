#pragma once

#include "services/qviewwidget.h"

#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtXml/QDomElement>

#include <functional>
#include <memory>

class ActionShortcutManagerInterface;
class DvrTreeControllerInterface;
class QPushButton;
class QTreeWidgetItem;
class QXmlComboBox;
class QXmlTreeWidget;
class ViewFactoryInterface;

// The layout tree editor: the catalogue's tree under a combo box of its groups. A click shows a
// layout in the view's window; an administrator adds, renames, times, deletes, moves layouts, gives
// them icons and shortcuts and shows them on another window. The tree is rebuilt one second after
// the last catalogue change (at the next showing while hidden).
class QGridLayoutManagerView : public QViewWidget
{
    Q_OBJECT

public:
    QGridLayoutManagerView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QGridLayoutManagerView() override;

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

    // Makes the server-tree controller of a new view (owned by the view), for a controller object
    // name; the recording-server GUI installs it. Without one, group and server commands are off.
    using TreeControllerMaker
        = std::function<DvrTreeControllerInterface*(HuxInterface* app, const QString& controllerId, QWidget* parent)>;
    static void setTreeControllerMaker(TreeControllerMaker maker);
    DvrTreeControllerInterface* treeController() const { return m_controller.get(); }

    QXmlComboBox* comboBox() const { return m_combo; }
    QXmlTreeWidget* treeWidget() const { return m_tree; }
    QPushButton* toolboxButton() const { return m_toolboxButton; }
    QTimer* refreshTimer() { return &m_refreshTimer; }
    int refreshCount() const { return m_refreshCount; }
    // The entries the context menu offers for an item, in order ("-" for a separator); the menu
    // itself is only offered to an administrator.
    QStringList contextMenuEntries(const QString& id);
    // "Add layout" with one grid type: the new layout's id, empty when none was added.
    QString addLayoutOfType(const QString& parentId, const QString& gridType, const QString& name);

public slots:
    void removeCurrentElement();
    void onItemTextEdited(const QString& object, const QString& text);
    void refreshLater();
    void refresh();
    void setCurrentLayout(const QString& view);
    void contextMenuForItem(const QString& id);
    void showToolbox();
    void currentGroupChanged(QString group);
    void changeCurrentViewForWindow(QString view);
    void showLayoutOnMonitor(const QString& layout);
    void moveElement(const QString& dropped, const QString& target);
    void refreshShortcuts();
    void updateShowLayoutButton();
    void onAdminLogin(bool loggedIn);

protected:
    // The device of the server group holding item (or being it); empty outside every server.
    static QString serverOfItem(QTreeWidgetItem* item);
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum Command {
        None,
        AddLayout,
        EditName,
        DisplayTime,
        ChangeIcon,
        Delete,
        AssignShortcut,
        AddGroup,
        EditGroup,
        RemoveGroup,
        AddDvr,
        EditDvr,
        RemoveDvr
    };
    bool isAdmin() const;
    void runServerCommand(Command command, const QString& name, const QString& itemText);
    void storeExpansion();
    void restoreExpansion();
    void editName(const QString& id);
    QDomElement layoutRoot() const;

    QXmlComboBox* m_combo = nullptr;
    QPushButton* m_toolboxButton = nullptr;
    QXmlTreeWidget* m_tree = nullptr;
    QString m_window;
    ActionShortcutManagerInterface* m_shortcuts = nullptr;
    std::unique_ptr<DvrTreeControllerInterface> m_controller;
    QHash<QString, bool> m_expanded;
    QTimer m_refreshTimer;
    bool m_refreshPending = true;
    bool m_saveExpansion = true;
    int m_refreshCount = 0;
};
