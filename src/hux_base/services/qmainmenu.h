#pragma once

#include "interfaces/mainmenuinterface.h"

#include <QtCore/QList>
#include <QtCore/QObject>

class HuxInterface;

// The actions GUI plugins contribute to the main menu, in the order of their first addition.
class QMainMenu : public QObject, public MainMenuInterface
{
    Q_OBJECT
    Q_INTERFACES(MainMenuInterface)

public:
    QMainMenu(HuxInterface* app, QObject* parent = nullptr);

    QList<QAction*> actions() override { return m_actions; }
    void addAction(QAction* action) override;

public slots:
    void addAction(const QString& name) override;

signals:
    void actionsChanged();

private:
    QList<QAction*> m_actions;
    HuxInterface* m_app = nullptr;
};
