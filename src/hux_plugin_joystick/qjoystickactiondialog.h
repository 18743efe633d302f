#pragma once

#include <QtWidgets/QDialog>

class HuxInterface;
class QTreeWidgetItem;
class QXmlTreeWidget;

// The action catalogue as a tree for one joystick control: the flags say which actions fit (4 the
// X/Y stick, 8 one axis, 16 a button, which is also offered the general actions). A double click
// on an action accepts the dialog with its name, on "None" with the empty name; a category does
// nothing.
class QJoystickActionDialog : public QDialog
{
    Q_OBJECT

public:
    QJoystickActionDialog(QWidget* parent, HuxInterface* app, int flags, const QString& current);

    QString selectedAction() const { return m_selected; }
    QXmlTreeWidget* tree() const { return m_tree; }

public slots:
    void itemSelected(QTreeWidgetItem* item);

private:
    HuxInterface* m_app = nullptr;
    int m_flags = 0;
    QString m_selected;
    QXmlTreeWidget* m_tree = nullptr;
};
