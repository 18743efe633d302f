#pragma once

#include "services/qviewwidget.h"

#include <QtCore/QStringList>

class QActionShortcutConfigSubView;
class QActionShortcutUsedView;
class QCheckBox;
class QTabWidget;
class ViewFactoryInterface;

// The keyboard shortcut page: the global shortcuts and the list of keys in use, and with
// "Advanced view" the shortcuts of the view, PTZ and zoom modes between them.
class QActionShortcutConfigView : public QViewWidget
{
    Q_OBJECT

public:
    QActionShortcutConfigView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    bool save(GlobalSettingsInterface*) override { return true; }
    void load(GlobalSettingsInterface*) override { }

    QCheckBox* advancedCheckBox() const { return m_advancedCheckBox; }
    QTabWidget* tabWidget() const { return m_tabWidget; }
    // By context: 0 global, 1 PTZ, 2 view, 3 zoom.
    QActionShortcutConfigSubView* subView(int context) const;
    QActionShortcutUsedView* usedView() const { return m_usedShortcutTab; }

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

protected slots:
    void advancedView(bool enabled);

private:
    QCheckBox* m_advancedCheckBox = nullptr;
    QTabWidget* m_tabWidget = nullptr;
    QActionShortcutConfigSubView* m_globalTab = nullptr;
    QActionShortcutConfigSubView* m_viewTab = nullptr;
    QActionShortcutConfigSubView* m_ptzTab = nullptr;
    QActionShortcutConfigSubView* m_zoomTab = nullptr;
    QActionShortcutUsedView* m_usedShortcutTab = nullptr;
    // The texts of tabs 0 to 3 as built, for putting the context tabs back.
    QStringList m_tabTexts;
};
