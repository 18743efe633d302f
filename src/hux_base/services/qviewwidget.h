#pragma once

#include "qcontextdata.h"
#include "qitemcontext.h"
#include "interfaces/settingsinterface.h"

#include <QtWidgets/QWidget>

class HuxInterface;

// The base of every view a view factory makes: the GUI root, the view's name, the item context of
// the place it is shown in, and its local and global settings groups, which become its children.
// The base keeps no state; views that do override save and load, call loadSettings at the end of
// their constructor and setModified after each change that is to persist.
class QViewWidget : public QWidget, public PersistentObjectInterface
{
    Q_OBJECT

public:
    QViewWidget(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    QString name() const { return m_name; }
    void loadSettings();
    void saveSettings();

    bool save(GlobalSettingsInterface* settings) override;
    void load(GlobalSettingsInterface* settings) override;

    HuxInterface* app() const { return m_app; }
    const QItemContext& context() const { return m_context; }
    QItemContext& context() { return m_context; }
    LocalSettingsInterface* localSettings() const { return m_localSettings; }
    GlobalSettingsInterface* globalSettings() const { return m_globalSettings; }

public slots:
    void setModified();

protected:
    HuxInterface* m_app = nullptr;
    QString m_name;
    QItemContext m_context;
    LocalSettingsInterface* m_localSettings = nullptr;
    GlobalSettingsInterface* m_globalSettings = nullptr;
};
