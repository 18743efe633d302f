#pragma once

#include "views/mainview/qmainviewbase.h"
#include "interfaces/viewmanagerinterface.h"

#include <QtCore/QHash>
#include <QtCore/QSharedPointer>
#include <QtCore/QStringList>

// Live video: the grid and, on a first start, the layouts list in the left panel.
class QMainLiveView : public QMainViewBase
{
    Q_OBJECT

public:
    QMainLiveView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
};

// Recorded video: the layouts list on the left and the archive cursor at the bottom on a first
// start. Registered as "ArchView" and "LocalArchView"; a name starting with the latter plays with
// archive player 1, the recordings of this workstation.
class QMainArchView : public QMainViewBase
{
    Q_OBJECT

public:
    QMainArchView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);
};

// The default contents of one panel of a user main view.
struct QMainUserViewPanel
{
    QStringList views;
    QString size;
};

// Panel key ("leftPanel", "rightPanel", "bottomPanel") to its default contents.
using QMainUserViewPanels = QHash<QString, QMainUserViewPanel>;

// A main view defined by the installation's "views.xml": its panels' default contents and archive
// mode come from the file.
class QMainUserView : public QMainViewBase
{
    Q_OBJECT

public:
    QMainUserView(QSharedPointer<const QMainUserViewPanels> panelMap, HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context,
        int archmode, QWidget* parent);

private:
    QSharedPointer<const QMainUserViewPanels> m_panelMap;
};

class QMainUserViewFactory : public ViewFactoryInterface
{
public:
    QMainUserViewFactory(HuxInterface* app, int flags, int archmode, QSharedPointer<const QMainUserViewPanels> panelMap);

    bool hasFlags(unsigned mask) const override;
    QWidget* create(QWidget* parent, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context) override;

    int archMode() const { return m_archmode; }
    const QMainUserViewPanels& panels() const { return *m_panelMap; }

private:
    HuxInterface* m_app = nullptr;
    int m_flags = 4;
    int m_archmode = -1;
    QSharedPointer<const QMainUserViewPanels> m_panelMap;
};

// Reads the user main views file in the program folder and registers one view type per "view"
// element. A missing or malformed file writes one log line and registers nothing.
void loadUserViews(HuxInterface* app, const QString& programFolder, const QString& fileName);
