#pragma once

#include "qcontextdata.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>

class EmapManagerInterface;
class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class QEmapGraphicsView;
class QEmapScene;
class QVBoxLayout;
class ViewFactoryInterface;

// One e-map in a window or a layout area: the view of every name that starts with "emap.", showing
// the scene of the e-map named by its first two sections. Without a scene it is disabled; after the
// connection's settings are saved it keeps its widgets but no scene.
class QEmapView : public QWidget
{
    Q_OBJECT

public:
    QEmapView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QEmapView() override;

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
    // The e-map of a view name: the name itself when it is an e-map of the manager (emap.5.7),
    // else its first two sections (emap.12.x gives emap.12).
    static QString emapIdOf(const QString& viewName, EmapManagerInterface* emaps);
    // The child of the local group that keeps the graphics view's state: the e-map id and the
    // window joined by "_", every "." made "_" (settings group names have no dots).
    static QString stateGroupName(const QString& emapId, const QString& window);

    QString emapId() const { return m_emapId; }
    QEmapScene* scene() const;
    QEmapGraphicsView* graphicsView() const { return m_graphicsView; }

public slots:
    void clearScenePointer();

private:
    QVBoxLayout* m_layout = nullptr;
    QEmapGraphicsView* m_graphicsView = nullptr;
    HuxInterface* m_app = nullptr;
    QPointer<QEmapScene> m_scene;
    QString m_emapId;
    // The group the factory handed over: the view only derives its child from it, and frees it.
    std::unique_ptr<LocalSettingsInterface> m_localSettings;
};
