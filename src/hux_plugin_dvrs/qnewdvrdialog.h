#pragma once

#include "dvrmanager/qdvrmanagerrecords.h"
#include "servermanagerclient/qservermanagerclientrecords.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWizard>

class HuxInterface;
class QComboBox;
class QDvrTreeController;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

// The wizard that enters a new server. It sends nothing: the caller reads the two run-wide records
// after exec() and hands them to its controller (configureDvr, then addDvr). Every wizard of a run
// starts from the last one's entries, the report interval back at 60.
class QNewDvrDialog : public QWizard
{
    Q_OBJECT

public:
    enum PageId { DataPage = 1, AddressPage = 2, CentralServerPage = 3 };

    // Which rows a type shows, in a simple (non-server-manager) or server-manager connection.
    struct Rows
    {
        bool userRows = false;
        bool reportInterval = false;
        bool centralServerPage = false;
        bool backupPort = true;
        bool typeDescription = false;
        QString adminLoginLabel;
        QString adminPasswordLabel;
        QString typeDescriptionText;
    };
    static Rows rowsFor(bool simple, int type);
    // The types offered: (text, type) pairs, for a controller's device and cached server ids.
    static QList<QPair<QString, int>> typesFor(bool simple, const QString& device, const QStringList& dvrIds);

    QNewDvrDialog(HuxInterface* app, QDvrTreeController* controller, QWidget* parent = nullptr);
    ~QNewDvrDialog() override;

    // The records every wizard of the run shares.
    static QDvrInfo& dvrInfo();
    static QCsServerAddress& serverInfo();
    // Forgets the run's entries, as at program start (tests).
    static void resetRecords();

public slots:
    void typeChanged(int index);
    // Also refuses what cannot be connected to (Edit DVR's rule) and goes back to the address page.
    void accept() override;

protected:
    // Next or Finish on the address page: the address refused as in accept.
    bool validateCurrentPage() override;
    // A pre-filled address is selected as its page opens, so that typing replaces it.
    void initializePage(int id) override;

private:
    // The address field's refusal, shown in a warning box with the field focused; true when none.
    bool addressTaken();
    void buildForm();
    void loadServerInfo();
    void fillTypes();

    HuxInterface* m_app = nullptr;
    QDvrTreeController* m_controller = nullptr;
    bool m_simple = true;
    QPointer<QWizardPage> m_centralPage;
    QComboBox* m_typeComboBox = nullptr;
    QLabel* m_typeLabel = nullptr;
    QLabel* m_typeDescriptionLabel = nullptr;
    QLineEdit* m_nameLineEdit = nullptr;
    QPlainTextEdit* m_descriptionTextEdit = nullptr;
    QLabel* m_reportIntervalLabel = nullptr;
    QSpinBox* m_reportIntervalSpinBox = nullptr;
    QLineEdit* m_addressLineEdit = nullptr;
    QSpinBox* m_portSpinBox = nullptr;
    QLabel* m_backupPortLabel = nullptr;
    QSpinBox* m_backupPortSpinBox = nullptr;
    QLabel* m_adminLoginLabel = nullptr;
    QLineEdit* m_adminLoginLineEdit = nullptr;
    QLabel* m_adminPasswordLabel = nullptr;
    QLineEdit* m_adminPasswordLineEdit = nullptr;
    QLabel* m_userLoginLabel = nullptr;
    QLineEdit* m_userLoginLineEdit = nullptr;
    QLabel* m_userPasswordLabel = nullptr;
    QLineEdit* m_userPasswordLineEdit = nullptr;
    QLineEdit* m_csAddressLineEdit = nullptr;
    QSpinBox* m_csPortSpinBox = nullptr;
    QLineEdit* m_csPasswordLineEdit = nullptr;
};
