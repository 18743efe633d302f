#pragma once

#include "bolid/qbolidmessages.h"

#include <QtWidgets/QDialog>

class HuxInterface;
class IfDvrController;
class QComboBox;
class QLineEdit;

// One action rule of the Bolid integration: a panel message (and Orion address) that shows a
// camera of a recorder. The only action is "ShowCamera".
class QBolidAddActionDialog : public QDialog
{
    Q_OBJECT

public:
    QBolidAddActionDialog(HuxInterface* app, const QList<QBolidMessageItem>& messages, QWidget* parent = nullptr);

    void setItem(const QBolidActionItem& item);
    // Writes the fields the dialog shows into item; the others stay as they are.
    void item(QBolidActionItem& item) const;

    QComboBox* messageBox() const { return m_messagesBox; }
    QComboBox* actionBox() const { return m_actionBox; }
    QComboBox* dvrBox() const { return m_dvrBox; }
    QLineEdit* cameraEdit() const { return m_camera; }
    QLineEdit* addressEdit(int part) const; // 0 device, 1 element, 2 pult, 3 port

private:
    HuxInterface* m_app;
    QList<QBolidMessageItem> m_messages;
    IfDvrController* m_dvrController = nullptr;
    QComboBox* m_messagesBox = nullptr;
    QComboBox* m_actionBox = nullptr;
    QComboBox* m_dvrBox = nullptr;
    QLineEdit* m_camera = nullptr;
    QLineEdit* m_device = nullptr;
    QLineEdit* m_element = nullptr;
    QLineEdit* m_pult = nullptr;
    QLineEdit* m_port = nullptr;
};
