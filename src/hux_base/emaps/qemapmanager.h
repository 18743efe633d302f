#pragma once

#include "interfaces/emapmanagerinterface.h"
#include "emaps/qemaptree.h"

#include <QtCore/QHash>
#include <QtCore/QObject>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;
class IfDvrController;
class QCoreCallback;
class QEmapScene;

// The e-maps of the connection: one e-map per node of the central server's server tree (the e-map
// tree, ids "emap.…"), each with its scene stored in a child group of the global group
// "emapManager". Scenes exist only while a connection's settings are loaded; without the
// "DvrController" engine plugin the manager stays empty.
class QEmapManager : public QObject, public EmapManagerInterface
{
    Q_OBJECT
    Q_INTERFACES(EmapManagerInterface)

public:
    QEmapManager(HuxInterface* app, QObject* parent = nullptr);
    ~QEmapManager() override;

    void setActionMonitorId(const QString& id) override;
    QString actionMonitorId() const override { return m_actionMonitorId; }
    bool isActionMonitorEmpty() const override { return m_actionMonitorId.isEmpty(); }
    bool isActionMonitorChannelInfo() const override;
    QDomElement emapTree() const override { return m_tree.root(); }
    void appendEmapTree(QDomNode& node) const override;
    QString rootEmapId() const override { return QEmapTree::rootId(); }
    QString parentId(const QString& emapId) const override { return m_tree.parentId(emapId); }
    QString text(const QString& emapId) const override { return m_tree.text(emapId); }
    QString icon(const QString& emapId) const override { return m_tree.icon(emapId); }
    QString emapOfObject(const QString& objectName) const override;
    bool addObject(const QString& emapId, const QString& objectName) override;
    bool removeObject(const QString& emapId, const QString& objectName) override;
    QEmapScene* scene(const QString& emapId) override { return m_scenes.value(emapId); }

    IfDvrController* controller() const { return m_controller; }
    // Between a settings load and the next save.
    bool isLoaded() const { return m_settings != nullptr; }
    QStringList sceneIds() const { return m_scenes.keys(); }
    // Where the automatic item after one at position goes on a scene of that width: 40 to the
    // right, or the start of the row 40 lower when that step would pass the width.
    static QPointF nextItemPosition(const QPointF& position, qreal width);

signals:
    void emapTreeChanged();

public slots:
    void onLoadSettings();
    void onSaveSettings();
    // Reads the controller's tree again (also on every tree notification).
    void updateEmapTree();

private:
    void createScene(const QDomElement& element);
    void deleteScenes();
    void warn(const QString& text) const;

    HuxInterface* m_app = nullptr;
    std::unique_ptr<GlobalSettingsInterface> m_settings;
    IfDvrController* m_controller = nullptr;
    std::unique_ptr<QCoreCallback> m_treeCallback;
    QEmapTree m_tree;
    QHash<QString, QEmapScene*> m_scenes;
    QString m_actionMonitorId;
};
