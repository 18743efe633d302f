#pragma once

#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

class HuxInterface;
class QActionShortcutManager;
class QActionShortcuts;
class QComboBox;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QXmlComboBox;
class QXmlTreeWidget;

// The shortcuts of one input context: the actions of a category with their keys; a double click
// on an action's key assigns one, Delete removes it. Disabled without the shortcut service.
class QActionShortcutConfigSubView : public QWidget
{
    Q_OBJECT

public:
    explicit QActionShortcutConfigSubView(QWidget* parent = nullptr);
    ~QActionShortcutConfigSubView() override;

    // Once each, in this order.
    void initialize(HuxInterface* app);
    void setContext(int context);

    int context() const { return m_context; }
    QXmlComboBox* categoryComboBox() const { return m_categoryComboBox; }
    QXmlTreeWidget* actionTreeWidget() const { return m_actionTreeWidget; }
    QLabel* contextLabel() const { return m_contextLabel; }
    QToolButton* contextButton() const { return m_contextButton; }
    QPushButton* deletePushButton() const { return m_deletePushButton; }

public slots:
    void refreshShortcutTree(const QString& category);
    void refreshShortcutTree(int index);
    void refreshShortcutTree();
    void deleteShortcut();
    void assignSequence(QTreeWidgetItem* item, int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QActionShortcuts* set() const;

    HuxInterface* m_app = nullptr;
    int m_context = 0;
    QActionShortcutManager* m_manager = nullptr;
    QXmlComboBox* m_categoryComboBox = nullptr;
    QLabel* m_contextLabel = nullptr;
    QToolButton* m_contextButton = nullptr;
    QXmlTreeWidget* m_actionTreeWidget = nullptr;
    QLabel* m_descLabel = nullptr;
    QPushButton* m_deletePushButton = nullptr;
};

// The keys bound in one input context (chosen in a combo box) with their actions; removes a key
// after a question. Disabled without the shortcut service.
class QActionShortcutUsedView : public QWidget
{
    Q_OBJECT

public:
    // The key of a row, kept with it: the shown text is for reading only.
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit QActionShortcutUsedView(QWidget* parent = nullptr);

    void initialize(HuxInterface* app);

    int context() const { return m_context; }
    QComboBox* contextComboBox() const { return m_contextComboBox; }
    QTreeWidget* shortcutTreeWidget() const { return m_shortcutTreeWidget; }
    QPushButton* deletePushButton() const { return m_deletePushButton; }

signals:
    void deleteShortcutRequested(QTreeWidgetItem* item);

public slots:
    void refreshShortcutTree(int context);
    void refreshShortcutTree();
    void deleteShortcut(QTreeWidgetItem* item);
    void deleteShortcut();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    HuxInterface* m_app = nullptr;
    int m_context = 0;
    QActionShortcutManager* m_manager = nullptr;
    QComboBox* m_contextComboBox = nullptr;
    QTreeWidget* m_shortcutTreeWidget = nullptr;
    QPushButton* m_deletePushButton = nullptr;
};

// The configuration view's side title: its text painted upwards, nothing else of the label.
class QConfigurationLabel : public QLabel
{
    Q_OBJECT

public:
    explicit QConfigurationLabel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
