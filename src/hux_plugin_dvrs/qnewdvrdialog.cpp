#include "qnewdvrdialog.h"

#include "devices/qconfigiteminfo.h"
#include "dialogs/qcmddialog.h"
#include "dvrevents/qdvreventsmessages.h"
#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "qcoreutils.h"
#include "qdvrtreecontroller.h"
#include "qeditdvrdialog.h"
#include "dialogs/qviewhooks.h"
#include "texts/qportnumber.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace {

struct Records
{
    bool initialised = false;
    QDvrInfo dvr;
    QCsServerAddress server;
};

Records& records()
{
    static Records shared;
    return shared;
}

template <class W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLabel* label(const QString& text, const char* name, QWidget* parent)
{
    return named(new QLabel(text, parent), name);
}

QSpinBox* spinBox(int min, int max, int value, const char* name, QWidget* parent)
{
    auto* box = named(new QSpinBox(parent), name);
    box->setRange(min, max);
    box->setValue(value);
    return box;
}

QLineEdit* lineEdit(const char* name, QWidget* parent, bool password = false)
{
    auto* edit = named(new QLineEdit(parent), name);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

void showRow(QLabel* label, QWidget* field, bool shown)
{
    label->setVisible(shown);
    field->setVisible(shown);
}

} // namespace

QDvrInfo& QNewDvrDialog::dvrInfo() { return records().dvr; }

QCsServerAddress& QNewDvrDialog::serverInfo() { return records().server; }

void QNewDvrDialog::resetRecords() { records() = Records(); }

QNewDvrDialog::Rows QNewDvrDialog::rowsFor(bool simple, int type)
{
    Rows rows;
    rows.userRows = type != 0 && !simple;
    rows.reportInterval = type == 0;
    rows.centralServerPage = !simple && type == 0;
    rows.backupPort = type != 2;
    rows.typeDescription = !simple;
    rows.adminLoginLabel = simple ? tr("Login:") : tr("Admin login:");
    rows.adminPasswordLabel = simple ? tr("Password:") : tr("Admin password:");
    if (!simple)
        rows.typeDescriptionText = type == 0
            ? tr("Active DVR will send reports and notifications to Hux VUR. Active DVR can be added only to "
                 "one Hux "
                 "VUR and requires DVR version 3.0.4.723 or later")
            : tr("Passive DVR will not send any reports and notifications to Hux VUR. For use with older DVR "
                 "versions.");
    return rows;
}

QList<QPair<QString, int>> QNewDvrDialog::typesFor(
    bool simple, const QString& device, const QStringList& dvrIds)
{
    if (!simple)
        return { { tr("Active"), 0 }, { tr("Passive"), 1 } };
    QList<QPair<QString, int>> types { { tr("DVR"), 1 } };
    // A recording server's own list holds at most one central-server entry.
    if (device.startsWith(QLatin1String("kols")) && dvrIds.filter(QStringLiteral("centralServer")).isEmpty())
        types.append({ tr("Hux VUR"), 2 });
    return types;
}

QNewDvrDialog::QNewDvrDialog(HuxInterface* app, QDvrTreeController* controller, QWidget* parent)
    : QWizard(parent)
    , m_app(app)
    , m_controller(controller)
{
    ConnectionManagerInterface* connection = m_app ? m_app->connection() : nullptr;
    m_simple = !(connection && connection->isServerConnection());
    buildForm();

    Records& shared = records();
    if (!shared.initialised) {
        shared.initialised = true;
        shared.dvr = QDvrInfo();
        shared.dvr.port = 9000;
        shared.dvr.backupPort = 4000;
    }
    shared.dvr.reportInterval = 60;
    if (m_simple)
        removePage(CentralServerPage);
    else if (shared.server.address.isEmpty())
        loadServerInfo();

    const QDvrInfo& dvr = shared.dvr;
    m_nameLineEdit->setText(dvr.name);
    m_descriptionTextEdit->setPlainText(dvr.description);
    m_addressLineEdit->setText(dvr.address);
    m_portSpinBox->setValue(dvr.port);
    m_backupPortSpinBox->setValue(dvr.backupPort);
    m_adminLoginLineEdit->setText(dvr.adminLogin);
    m_adminPasswordLineEdit->setText(dvr.adminPassword);
    m_userLoginLineEdit->setText(dvr.userLogin);
    m_userPasswordLineEdit->setText(dvr.userPassword);
    m_reportIntervalSpinBox->setValue(dvr.reportInterval);
    m_csPortSpinBox->setValue(shared.server.port);
    m_csAddressLineEdit->setText(shared.server.address);
    m_csPasswordLineEdit->setText(shared.server.password);
    fillTypes();
}

QNewDvrDialog::~QNewDvrDialog()
{
    // A page taken out of the wizard is no longer its child.
    if (m_centralPage && !pageIds().contains(CentralServerPage))
        delete m_centralPage.data();
}

void QNewDvrDialog::buildForm()
{
    setObjectName(QStringLiteral("QNewDvrDialog"));
    setWizardStyle(QWizard::ModernStyle);
    resize(562, 381);
    setWindowTitle(tr("DVR wizard"));

    auto* data = new QWizardPage(this);
    data->setTitle(tr("DVR data"));
    data->setSubTitle(tr("Enter name and description of a new DVR"));
    auto* dataForm = new QFormLayout(data);
    m_nameLineEdit = lineEdit("nameLineEdit", data);
    dataForm->addRow(label(tr("Name:"), "nameLabel", data), m_nameLineEdit);
    m_descriptionTextEdit = named(new QPlainTextEdit(data), "descriptionTextEdit");
    m_descriptionTextEdit->setMaximumHeight(70);
    dataForm->addRow(label(tr("Descritpion:"), "descritpionLabel", data), m_descriptionTextEdit);
    m_reportIntervalLabel = label(tr("Report interval:"), "reportIntervalLabel", data);
    m_reportIntervalSpinBox = spinBox(1, 9999, 60, "reportIntervalSpinBox", data);
    m_reportIntervalSpinBox->setSuffix(tr(" min"));
    dataForm->addRow(m_reportIntervalLabel, m_reportIntervalSpinBox);
    m_typeLabel = label(tr("Type:"), "typeLabel", data);
    m_typeComboBox = named(new QComboBox(data), "typeComboBox");
    dataForm->addRow(m_typeLabel, m_typeComboBox);
    m_typeDescriptionLabel = label(QString(), "typeDescriptonLabel", data);
    m_typeDescriptionLabel->setWordWrap(true);
    dataForm->addRow(m_typeDescriptionLabel);
    setPage(DataPage, data);

    auto* address = new QWizardPage(this);
    address->setTitle(tr("DVR network address"));
    address->setSubTitle(tr("Enter network address of a new DVR"));
    auto* addressForm = new QFormLayout(address);
    m_addressLineEdit = lineEdit("addressLineEdit", address);
    addressForm->addRow(label(tr("Address:"), "addressLabel", address), m_addressLineEdit);
    m_portSpinBox = spinBox(1, QPortNumber::MaxPair, 9000, "portSpinBox", address);
    addressForm->addRow(label(tr("Port:"), "portLabel", address), m_portSpinBox);
    m_backupPortLabel = label(tr("Backup port:"), "backupPortLabel", address);
    m_backupPortSpinBox = spinBox(1, 65535, 4000, "backupPortSpinBox", address);
    addressForm->addRow(m_backupPortLabel, m_backupPortSpinBox);
    m_adminLoginLabel = label(tr("Admin login:"), "adminLoginLabel", address);
    m_adminLoginLineEdit = lineEdit("adminLoginLineEdit", address);
    addressForm->addRow(m_adminLoginLabel, m_adminLoginLineEdit);
    m_adminPasswordLabel = label(tr("Admin password:"), "adminPasswordLabel", address);
    m_adminPasswordLineEdit = lineEdit("adminPasswordLineEdit", address, true);
    addressForm->addRow(m_adminPasswordLabel, m_adminPasswordLineEdit);
    m_userLoginLabel = label(tr("User login:"), "userLoginLabel", address);
    m_userLoginLineEdit = lineEdit("userLoginLineEdit", address);
    addressForm->addRow(m_userLoginLabel, m_userLoginLineEdit);
    m_userPasswordLabel = label(tr("User password:"), "userPasswordLabel", address);
    m_userPasswordLineEdit = lineEdit("userPasswordLineEdit", address, true);
    addressForm->addRow(m_userPasswordLabel, m_userPasswordLineEdit);
    setPage(AddressPage, address);

    auto* central = new QWizardPage(this);
    central->setTitle(tr("Hux VUR"));
    central->setSubTitle(
        tr("This network configuration of Hux VUR will be used by a new DVR to communicate with Hux "
           "VUR service. "));
    auto* centralForm = new QFormLayout(central);
    m_csAddressLineEdit = lineEdit("csAddressLineEdit", central);
    centralForm->addRow(label(tr("Hux VUR WAN address:"), "csAddressLabel", central), m_csAddressLineEdit);
    m_csPortSpinBox = spinBox(1, 65535, 1234, "csPortSpinBox", central);
    centralForm->addRow(label(tr("Hux VUR WAN port:"), "csPortLabel", central), m_csPortSpinBox);
    m_csPasswordLineEdit = lineEdit("csPasswordLineEdit", central, true);
    centralForm->addRow(
        label(tr("Password ( optional ):"), "csPasswordLabel", central), m_csPasswordLineEdit);
    setPage(CentralServerPage, central);
    m_centralPage = central;
}

void QNewDvrDialog::loadServerInfo()
{
    QCsServerAddress& server = records().server;
    server = QCsServerAddress();
    IfIoManager* io = m_app && m_app->core() ? m_app->core()->ioManager() : nullptr;
    if (!io)
        return;
    const QString object
        = QConfigItemInfo(QStringLiteral("object.events.server"), QStringLiteral("centralServer")).name();
    IfDvrEventGetServer* get = nullptr;
    if (io->create(&get) && get) {
        const QIfPtr<IfDvrEventGetServer> held = QIfPtr<IfDvrEventGetServer>::adopt(get);
        if (executeObjectCmd(object, get, this, m_app, QStringLiteral("DEFAULT_MESSAGE"))) {
            server.port = get->res().port;
            server.password = get->res().password;
        }
    }
    IfDvrEventGetMyIPAddr* address = nullptr;
    if (io->create(&address) && address) {
        const QIfPtr<IfDvrEventGetMyIPAddr> held = QIfPtr<IfDvrEventGetMyIPAddr>::adopt(address);
        if (executeObjectCmd(object, address, this, m_app, QString()))
            server.address = address->res().address;
    }
}

void QNewDvrDialog::fillTypes()
{
    m_typeComboBox->clear();
    const QString device = m_controller ? m_controller->device() : QString();
    const QStringList ids = m_controller ? m_controller->dvrIds() : QStringList();
    for (const auto& type : typesFor(m_simple, device, ids))
        m_typeComboBox->addItem(type.first, type.second);
    records().dvr.type = m_simple ? 1 : 0;
    if (m_typeComboBox->count() <= 1) {
        m_typeLabel->hide();
        m_typeComboBox->hide();
    }
    connect(m_typeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QNewDvrDialog::typeChanged);
    typeChanged(0);
}

void QNewDvrDialog::typeChanged(int index)
{
    const int type = m_typeComboBox->itemData(index).toInt();
    const Rows rows = rowsFor(m_simple, type);
    showRow(m_userLoginLabel, m_userLoginLineEdit, rows.userRows);
    showRow(m_userPasswordLabel, m_userPasswordLineEdit, rows.userRows);
    showRow(m_reportIntervalLabel, m_reportIntervalSpinBox, rows.reportInterval);
    showRow(m_backupPortLabel, m_backupPortSpinBox, rows.backupPort);
    m_adminLoginLabel->setText(rows.adminLoginLabel);
    m_adminPasswordLabel->setText(rows.adminPasswordLabel);
    m_typeDescriptionLabel->setVisible(rows.typeDescription);
    m_typeDescriptionLabel->setText(rows.typeDescriptionText);
    if (m_simple)
        return;
    const bool present = pageIds().contains(CentralServerPage);
    if (rows.centralServerPage && !present && m_centralPage)
        setPage(CentralServerPage, m_centralPage);
    else if (!rows.centralServerPage && present)
        removePage(CentralServerPage);
}

bool QNewDvrDialog::addressTaken()
{
    const QString why = QEditDvrDialog::addressRefusal(m_addressLineEdit, m_portSpinBox);
    if (why.isEmpty())
        return true;
    QViewHooks::message(QMessageBox::Warning, this, tr("Warning!"), why, QMessageBox::Ok);
    return false;
}

bool QNewDvrDialog::validateCurrentPage()
{
    if (currentId() == AddressPage && !addressTaken())
        return false;
    return QWizard::validateCurrentPage();
}

void QNewDvrDialog::initializePage(int id)
{
    QWizard::initializePage(id);
    if (id == AddressPage)
        m_addressLineEdit->selectAll();
}

void QNewDvrDialog::accept()
{
    if (!addressTaken()) {
        // Finished from the central server's page: the address to mend is a page back.
        while (currentId() != AddressPage && currentId() != -1 && currentId() != startId())
            back();
        m_addressLineEdit->setFocus();
        m_addressLineEdit->selectAll();
        return;
    }
    const QString address = m_addressLineEdit->text();
    const int type = m_typeComboBox->currentData().toInt();
    QDvrInfo& dvr = records().dvr;
    if (type == 2)
        dvr.dvrId = createUniqueName(QStringLiteral("centralServer."));
    else if (type == 1)
        dvr.dvrId = createUniqueName(QStringLiteral("kols."));
    else
        dvr.dvrId.clear();
    dvr.address = address;
    dvr.type = type;
    dvr.name = m_nameLineEdit->text();
    dvr.description = m_descriptionTextEdit->toPlainText();
    dvr.port = m_portSpinBox->value();
    dvr.backupPort = m_backupPortSpinBox->value();
    dvr.adminLogin = m_adminLoginLineEdit->text();
    dvr.adminPassword = m_adminPasswordLineEdit->text();
    dvr.userLogin = m_userLoginLineEdit->text();
    dvr.userPassword = m_userPasswordLineEdit->text();
    dvr.reportInterval = type == 0 ? m_reportIntervalSpinBox->value() : 0;
    dvr.online = 1;
    QCsServerAddress& server = records().server;
    server.port = m_csPortSpinBox->value();
    server.address = m_csAddressLineEdit->text();
    server.password = m_csPasswordLineEdit->text();
    QWizard::accept();
}
