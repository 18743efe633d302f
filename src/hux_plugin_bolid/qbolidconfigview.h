#pragma once

#include "bolid/qbolidmessages.h"
#include "qcontextdata.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The Bolid integration's configuration ("BolidConfigView.<object>"): its own server's port and
// interface, the Orion server it signs in to, the two state texts it reports and the table of action
// rules. Loads when built, writes when its host applies, then shows what the object reports. The
// Orion password stays masked and reaches no log or box; texts from the integration are plain text.
class QBolidConfigView : public QWidget
{
    Q_OBJECT

public:
    QBolidConfigView(HuxInterface* app, const QString& viewName, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent);
    ~QBolidConfigView() override;

    // By the form's object name ("lineEdit_port", "treeWidget", "pushButton", ...).
    QWidget* control(const QString& name) const;
    QTreeWidget* tree() const { return m_tree; }
    QList<QBolidActionItem> actions() const { return m_actions; }
    int selectedId() const { return m_selectedId; }
    IfObjectProxy* proxy() const { return m_proxy; }

public slots:
    void applyChanges();
    void addAction();
    void removeAction();
    void treeItemDoubleClicked(QTreeWidgetItem* item, int column);
    void treeItemClicked(QTreeWidgetItem* item, int column);

private:
    void buildForm();
    void loadMessages();
    void loadConfiguration();
    void refreshTree();
    void addTreeItem(QBolidActionItem item, bool isNew);
    static QTreeWidgetItem* makeRow(const QBolidActionItem& item, const QString& messageText);
    void logAssert(const QString& text) const;

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QList<QBolidMessageItem> m_messages;
    QList<QBolidActionItem> m_actions;
    int m_selectedId = -1;
    QCheckBox* m_enabled = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_orionIp = nullptr;
    QLineEdit* m_orionPort = nullptr;
    QLineEdit* m_orionUser = nullptr;
    QLineEdit* m_orionPassword = nullptr;
    QLabel* m_state1 = nullptr;
    QLabel* m_state2 = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QTreeWidget* m_tree = nullptr;
};
