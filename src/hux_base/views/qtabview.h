#pragma once

#include "qitemcontext.h"

#include <QtCore/QPointer>
#include <QtWidgets/QTabWidget>

class GlobalSettingsInterface;
class HuxInterface;
class LocalSettingsInterface;
class ViewFactoryInterface;

// The pages of one configuration item of several pages, as tabs. It passes the page contract
// through to its host: a page that asks for the Apply button gets the host's, the host's apply()
// reaches every page, and the changed flag is the host's.
class QTabView : public QTabWidget
{
    Q_OBJECT
    Q_PROPERTY(bool changed READ isChanged WRITE setChangedFlag)

public:
    QTabView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QTabView() override;

    bool isChanged() const;
    void setChangedFlag(bool changed);

    // The factory of the built-in view row.
    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

signals:
    void apply();

public slots:
    void setChanged();

private:
    void addPage(int index, const QString& pageView, const QString& pageName);

    QItemContext m_context;
    HuxInterface* m_app = nullptr;
    QPointer<QWidget> m_host;
    LocalSettingsInterface* m_localSettings = nullptr;
    GlobalSettingsInterface* m_globalSettings = nullptr;
};
