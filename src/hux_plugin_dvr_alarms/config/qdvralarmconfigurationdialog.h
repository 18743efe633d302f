#pragma once

#include "dvralarms/qdvralarmrecords.h"

#include <QtWidgets/QDialog>

class HuxInterface;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDvrAlarmManager;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QXmlComboBox;

// Edits one alarm definition of the central server: name, message, severity, the users it goes to,
// its expiry, its check list and its sound. OK stores it through the alarm manager; Cancel drops
// every change.
class QDvrAlarmConfigurationDialog : public QDialog
{
    Q_OBJECT

public:
    QDvrAlarmConfigurationDialog(const QDvrAlarmConfiguration& configuration, QDvrAlarmManager* manager,
        HuxInterface* app, QWidget* parent = nullptr, int unused = 0);
    ~QDvrAlarmConfigurationDialog() override;

    // The definition as OK would store it now.
    QDvrAlarmConfiguration configuration() const;

public slots:
    void accept() override;
    void getSoundFilePath();
    void addAction();
    void delAction();
    void onSaveInDatabaseEnabled(int enabled);
    void addUser();
    void delUser();

private:
    void buildForm();
    void load();

    QDvrAlarmManager* m_manager = nullptr;
    HuxInterface* m_app = nullptr;
    QDvrAlarmConfiguration m_configuration;
    // Whether the operator changed the expiry: only then does the whole-minute field replace the
    // stored value, so that a stored 90 s is not rounded down by merely opening the dialog.
    bool m_expiryEdited = false;

    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QComboBox* m_severity = nullptr;
    QListWidget* m_users = nullptr;
    QComboBox* m_usersCombo = nullptr;
    QLabel* m_expiresLabel = nullptr;
    QSpinBox* m_expires = nullptr;
    QCheckBox* m_sendToNext = nullptr;
    QListWidget* m_actions = nullptr;
    QXmlComboBox* m_actionCombo = nullptr;
    QLineEdit* m_sound = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

// The spin box's minutes of a stored expiry (ms); at least the box's minimum of 1.
int alarmExpiryMinutes(qint64 expiresAfterMs);
