#pragma once

#include "services/qviewwidget.h"

class QVBoxLayout;
class QXmlTreeWidget;
class ViewFactoryInterface;
class WindowStateInterface;

// The side panel with the tree of all e-maps. While it is shown its window shows the e-map chosen
// in the tree (a click shows another); hiding it gives the window back the view it showed before,
// unless the window already showed an e-map when the panel appeared.
class QEmapManagerView : public QViewWidget
{
    Q_OBJECT

public:
    QEmapManagerView(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);

    static ViewFactoryInterface* factory(HuxInterface* root, int flags);

    QXmlTreeWidget* treeWidget() const { return m_tree; }
    QString windowName() const { return m_windowName; }
    QString previousView() const { return m_previousView; }

public slots:
    void resetEmapTree();
    void onViewChanged(const QString& view);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fillTree();
    QString rootId() const;

    QXmlTreeWidget* m_tree = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QString m_windowName;
    WindowStateInterface* m_window = nullptr;
    QString m_previousView;
};
