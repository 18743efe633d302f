#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

class HuxInterface;
class QPushButton;
class QTreeWidget;

// Chooses which main views are tabs: every view that can be a main-window tab, in the view
// manager's order, checked when it is a tab now.
class QMainViewTabDialog : public QDialog
{
    Q_OBJECT

public:
    QMainViewTabDialog(const QStringList& currentTabs, HuxInterface* app, QWidget* parent);

    // On entry the current tabs; once accepted the checked views, in the dialog's order.
    QStringList views() const { return m_views; }
    QTreeWidget* tree() const { return m_tree; }
    QPushButton* closeButton() const { return m_close; }

public slots:
    void closeDialog();

private:
    void fill();

    HuxInterface* m_app = nullptr;
    QStringList m_views;
    QTreeWidget* m_tree = nullptr;
    QPushButton* m_close = nullptr;
};
