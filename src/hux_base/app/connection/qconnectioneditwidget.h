#pragma once

#include "app/connection/qconnectionaddress.h"

#include <QtWidgets/QDialog>

#include <functional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QFrame;

// Edits one address-book profile. Edit mode: every field of the profile ("Save changes");
// connect mode: only the server fields a connection still needs ("Connect"), for one connection.
class QConnectionEditWidget : public QDialog
{
    Q_OBJECT

public:
    explicit QConnectionEditWidget(QWidget* parent = nullptr);
    ~QConnectionEditWidget() override;

    // Before setAddress.
    void setEditMode(bool edit) { m_editMode = edit; }
    bool editMode() const { return m_editMode; }
    void setAddress(const QConnectionAddress& address);
    QConnectionAddress address() const { return m_address; }

    // Edit mode's "Save changes" stores the profile through it before the dialog closes: a reason
    // it gives (the profile could not be written) is shown and the form stays open.
    void setSave(std::function<QString(const QConnectionAddress&)> save) { m_saveProfile = std::move(save); }

    // The form's controls, by their object names.
    QWidget* control(const QString& name) const;

public slots:
    // Both keep the form open on a refused address (addressRefused).
    void connectAddress();
    void editComplete();
    void updateAddress();
    void editCancelled();
    void chooseImagePath();
    void updateControls();
    // An address typed as "host:port" keeps the host; the port field takes the port.
    void takePortFromAddress();

private:
    // A typed address that cannot be connected to (a scheme, a bad port, several colons that are no
    // IPv6 address) says why in a warning box and the form stays open: true then.
    bool addressRefused();
    void setRowVisible(QLabel* label, QWidget* field, bool visible);

    bool m_editMode = false;
    QConnectionAddress m_address;
    std::function<QString(const QConnectionAddress&)> m_saveProfile;

    QLabel* m_configLabel1 = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QLineEdit* m_description = nullptr;
    QLabel* m_imageLabel = nullptr;
    QLineEdit* m_image = nullptr;
    QToolButton* m_imageButton = nullptr;
    QLabel* m_protectPasswordLabel = nullptr;
    QLineEdit* m_protectPassword = nullptr;
    QCheckBox* m_remote = nullptr;
    QLabel* m_configLabel2 = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLineEdit* m_addressEdit = nullptr;
    QLabel* m_portLabel = nullptr;
    QSpinBox* m_port = nullptr;
    QCheckBox* m_domain = nullptr;
    QCheckBox* m_proxy = nullptr;
    QCheckBox* m_sync = nullptr;
    QLabel* m_loginLabel = nullptr;
    QLineEdit* m_login = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_note = nullptr;
    QToolButton* m_cancel = nullptr;
    QToolButton* m_save = nullptr;
    QToolButton* m_connect = nullptr;
};
