#pragma once

#include "kolsbackup/qkolsbackuprecords.h"
#include "qcontextdata.h"

#include <QtWidgets/QDialog>

class HuxInterface;
class QCheckBox;
class QDateTimeEdit;
class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QToolButton;
class QXmlComboBox;

// One manual video backup: name, time range, recording server, channels, audio track, destination
// folder and the player copy. It sends nothing; the queue view sends the task it built.
class QAddBackupTaskDialog : public QDialog
{
    Q_OBJECT

public:
    QAddBackupTaskDialog(HuxInterface* app, const QContextData& context, QWidget* parent = nullptr);

    const QKolsBackupTaskData& task() const { return m_task; }

    QLineEdit* nameEdit() const { return m_name; }
    QDateTimeEdit* startTimeEdit() const { return m_start; }
    QDateTimeEdit* endTimeEdit() const { return m_end; }
    QXmlComboBox* serverBox() const { return m_server; }
    QListWidget* channelsWidget() const { return m_channels; }
    QCheckBox* audioCheckBox() const { return m_audio; }
    QLineEdit* destinationEdit() const { return m_destination; }
    QCheckBox* addPlayerBox() const { return m_player; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

    // The destination check of OK: empty when the folder exists or was made, else the error text.
    // An existing folder is taken as it resolves (a link to a folder included). Folders to be made
    // are made below `chosen` (the folder picked in the directory dialog, resolved once) when the
    // path lies in it, else below the root; a file or a link on that way refuses the path.
    static QString prepareDestination(const QString& path, const QString& chosen = QString());

public slots:
    void serverChanged(const QString& deviceId);
    void checkAllChannels();
    void uncheckAllChannels();
    void chooseDirectory();
    void okClicked();

private:
    void error(const QString& text);

    HuxInterface* m_app;
    QKolsBackupTaskData m_task;
    QString m_chosen; // the folder last picked in the directory dialog
    QLineEdit* m_name = nullptr;
    QDateTimeEdit* m_start = nullptr;
    QDateTimeEdit* m_end = nullptr;
    QXmlComboBox* m_server = nullptr;
    QListWidget* m_channels = nullptr;
    QCheckBox* m_audio = nullptr;
    QLineEdit* m_destination = nullptr;
    QToolButton* m_destinationButton = nullptr;
    QCheckBox* m_player = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
