#pragma once

#include "interfaces/gridlayoutmanagerinterface.h"
#include "layouts/qgridtypes.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfDvrController;
class LocalSettingsInterface;
class QCoreCallback;
class QDvrGridLayoutManagerPlugin;

// The layout catalogue: the grid types for the whole run, and while a connection's settings are
// loaded the layout tree (from the central server's tree, else the recording servers of the device
// list) filled by the device layouts plugin, with one settings object per layout id.
class QDvrGridLayoutManager : public QObject, public GridLayoutManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(GridLayoutManagerInterface)

public:
    QDvrGridLayoutManager(HuxInterface* app, QObject* parent = nullptr);
    ~QDvrGridLayoutManager() override;

    // After the icon manager is ready: grid types (the folder may hold "layouts.xml"), the server
    // controller, the device layouts plugin and the connection manager's signals.
    void init(const QString& programFolder);

    QDomElement* gridTypes() override { return m_gridTypes.gridTypes(); }
    GridDataInterface* gridData(const QString& gridId) override { return m_gridTypes.gridData(gridId); }
    QDomElement* layoutTree() override { return &m_root; }
    void appendLayoutTree(QDomNode& node) override;
    bool isLayoutGroup(const QString& id) override;
    bool isEditableLayout(const QString& id) override;
    bool isLayout(const QString& id) override;
    bool canMove(const QString& id, const QString& targetId) override;
    QString emptyString() override { return QString(); }
    QString addLayout(const QString& uuid, const QString& type, const QString& name, int time,
        const QString& parentGroup) override;
    void removeElement(const QString& id) override;
    void moveElement(const QString& id, const QString& targetId) override;
    void setText(const QString& id, const QString& text) override;
    QString text(const QString& id) override;
    void setTime(const QString& id, int seconds) override;
    int time(const QString& id) override;
    void setIcon(const QString& id, const QString& icon) override;
    QString icon(const QString& id) override;
    bool contains(const QString& id) override;
    bool isGroup(const QString& id) override;
    QString parentId(const QString& id) override;
    QString rootGroupId() override;
    QList<QPair<QString, int>> groupLayouts(const QString& groupId) override;
    QList<QPair<QString, QString>> groupLayoutTexts(const QString& groupId) override;
    void appendDeviceLayouts(const QString& deviceId, QDomNode& node) override;
    QGridLayoutSettings* layoutSettings(const QString& layoutId) override { return layoutSettingsObject(layoutId); }
    QGridData* gridDataObject(const QString& gridId) override { return m_gridTypes.gridDataObject(gridId); }
    QGridLayoutSettings* layoutSettingsObject(const QString& layoutId) override;

    HuxInterface* app() const { return m_app; }
    IfDvrController* controller() const { return m_controller; }
    QDvrGridLayoutManagerPlugin* plugin() const { return m_plugin; }
    // The server id of a group id that names a recording server ("layoutGroup." removed), else empty.
    static QString deviceOfGroup(const QString& groupId);

signals:
    void layoutChanged(const QString& id, int reason);
    void layoutsForDeviceChanged(QString deviceId);

public slots:
    void onLoadSettings();
    void onSaveSettings();
    void onConnectionStateChanged();
    // Rebuilds the tree from its source; nothing while no settings are loaded.
    void updateTree();
    // The tree's root item, "DVRs" (group.root), with nothing under it.
    static QDomElement rootItem(QDomDocument& document);

private:
    QDomElement find(const QString& id) const;
    void saveParent(const QDomElement& parent);

    HuxInterface* m_app;
    IfDvrController* m_controller = nullptr;
    LocalSettingsInterface* m_localSettings = nullptr;
    GlobalSettingsInterface* m_globalSettings = nullptr;
    QDvrGridLayoutManagerPlugin* m_plugin = nullptr;
    std::unique_ptr<QCoreCallback> m_treeCallback;
    QDomElement m_root;
    QDomDocument m_document;
    // The grid types' tree and their grid data by id.
    QGridTypes m_gridTypes;
    QHash<QString, QGridLayoutSettings*> m_layoutSettings;
};
