#include "windows/qcontroldialog.h"

#include "interfaces/archiveinterface.h"
#include "interfaces/huxinterface.h"
#include "qassert.h"
#include "widgets/qxmlcombobox.h"
#include "interfaces/viewmanagerinterface.h"
#include "interfaces/windowmanagerinterface.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTabWidget>
#include <QtXml/QDomDocument>

namespace {

QString uiText(const char* text) { return QCoreApplication::translate("QControlDialogClass", text); }

} // namespace

QControlDialog::QControlDialog(HuxInterface* app, QWidget* parent, int mode)
    : QDialog(parent)
    , m_app(app)
    , m_mode(mode)
{
    Q_ASSERTL(app);
    setupUi();
    if (m_app) {
        m_type->setIconManager(m_app->icons());
        m_window->setIconManager(m_app->icons());
    }

    switch (m_mode) {
    case 0:
        m_typeLabel->setText(tr("Choose tab type:"));
        m_nameLabel->setText(tr("Enter name of a new tab:"));
        break;
    case 1:
        m_typeLabel->setText(tr("Choose panel items type:"));
        m_nameLabel->setText(tr("Enter name of a new panel item"));
        break;
    default:
        break;
    }

    QDomDocument document;
    QDomElement types = document.createElement(QStringLiteral("item"));
    document.appendChild(types);
    if (ViewManagerInterface* views = m_app ? m_app->views() : nullptr)
        views->listViews(types, QString(), m_mode == 0 ? 4u : m_mode == 1 ? 1u : 0u);
    m_type->setContent(types);
    m_type->setSelectedObjectNoSignals(QStringLiteral("LiveView"));
    connect(m_type, &QXmlComboBox::currentItemChanged, this, &QControlDialog::onSelectedTypeChanged);
    onSelectedTypeChanged(type());
    m_name->setFocus();

    QDomElement windows = document.createElement(QStringLiteral("item"));
    QDomElement monitor = document.createElement(QStringLiteral("item"));
    monitor.setAttribute(QStringLiteral("object"), QStringLiteral("DefaultMonitor"));
    monitor.setAttribute(QStringLiteral("text"), tr("Default monitor"));
    monitor.setAttribute(QStringLiteral("icon"), QStringLiteral("hux"));
    windows.appendChild(monitor);
    if (WindowManagerInterface* manager = m_app ? m_app->windows() : nullptr)
        manager->appendWindowItems(windows);
    m_window->setContent(windows);
    m_window->setSelectedObjectNoSignals(QStringLiteral("DefaultMonitor"));

    if (ArchiveInterface* archive = m_app ? m_app->archive() : nullptr) {
        for (int i = 0; i < archive->playerCount(); ++i) {
            ArchivePlayerInterface* player = archive->player(i);
            m_archiveNumber->addItem(player ? player->name() : QString());
        }
    }
    m_tabs->setCurrentIndex(0);
}

void QControlDialog::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("QControlDialogClass"));
    resize(475, 254);
    setWindowIcon(QIcon(QStringLiteral(":/icons/windows.png")));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabWidget"));
    m_tabs->setTabPosition(QTabWidget::North);
    layout->addWidget(m_tabs);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* mainTab = new QWidget;
    mainTab->setObjectName(QStringLiteral("mainTab"));
    auto* mainLayout = new QVBoxLayout(mainTab);
    mainLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    mainLayout->setSpacing(6);
    mainLayout->setContentsMargins(11, 11, 11, 11);
    m_typeLabel = new QLabel(mainTab);
    m_typeLabel->setObjectName(QStringLiteral("label"));
    mainLayout->addWidget(m_typeLabel);
    m_type = new QXmlComboBox(mainTab);
    m_type->setObjectName(QStringLiteral("tabTypeComboBox"));
    mainLayout->addWidget(m_type);
    m_nameLabel = new QLabel(mainTab);
    m_nameLabel->setObjectName(QStringLiteral("textLabel"));
    mainLayout->addWidget(m_nameLabel);
    m_name = new QLineEdit(mainTab);
    m_name->setObjectName(QStringLiteral("tabNameEdit"));
    mainLayout->addWidget(m_name);
    mainLayout->addItem(new QSpacerItem(20, 3, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_tabs->addTab(mainTab, QString());

    auto* advancedTab = new QWidget;
    advancedTab->setObjectName(QStringLiteral("advancedTab"));
    auto* grid = new QGridLayout(advancedTab);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    const auto rowLabel = [advancedTab](const char* name) {
        auto* label = new QLabel(advancedTab);
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(80);
        return label;
    };
    m_windowLabel = rowLabel("windowLabel");
    m_window = new QXmlComboBox(advancedTab);
    m_window->setObjectName(QStringLiteral("windowComboBox"));
    m_window->setEditable(false);
    m_window->setSizePolicy(QSizePolicy::Expanding, m_window->sizePolicy().verticalPolicy());
    m_archiveModeLabel = rowLabel("archiveModeLabel");
    m_archiveMode = new QComboBox(advancedTab);
    m_archiveMode->setObjectName(QStringLiteral("archiveModeComboBox"));
    m_archiveNumberLabel = rowLabel("archiveNoLabel");
    m_archiveNumber = new QComboBox(advancedTab);
    m_archiveNumber->setObjectName(QStringLiteral("archiveNoComboBox"));
    grid->addWidget(m_windowLabel, 0, 0);
    grid->addWidget(m_window, 0, 1);
    grid->addWidget(m_archiveModeLabel, 1, 0);
    grid->addWidget(m_archiveMode, 1, 1);
    grid->addWidget(m_archiveNumberLabel, 2, 0);
    grid->addWidget(m_archiveNumber, 2, 1);
    grid->addItem(new QSpacerItem(20, 77, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0, 1, 2);
    m_windowLabel->setBuddy(m_window);
    m_archiveModeLabel->setBuddy(m_archiveMode);
    m_archiveNumberLabel->setBuddy(m_archiveNumber);
    m_tabs->addTab(advancedTab, QString());

    m_archiveMode->addItems({ QString(), QString(), QString() });
    m_archiveNumber->addItem(QString());
    retranslateUi();
}

void QControlDialog::retranslateUi()
{
    setWindowTitle(uiText("Add a new tab"));
    m_typeLabel->setText(uiText("Choose type :"));
    m_nameLabel->setText(uiText("Enter name of a new :"));
    m_tabs->setTabText(0, uiText("Options"));
    m_tabs->setTabText(1, uiText("Advanced"));
    m_windowLabel->setText(uiText("Bind to window :"));
    m_archiveModeLabel->setText(uiText("Archive mode:"));
    m_archiveNumberLabel->setText(uiText("Archive player number:"));
    m_window->setWhatsThis(uiText("New tab will still be placed in the current window but any controls "
                                  "placed in this tab like layout selection "
                                  "or archive browser will control also the selected window and vice-versa. "
                                  "In this way in multi-display "
                                  "configuration you can group all your controls on the small monitor saving "
                                  "space on your main monitor for "
                                  "camera view."));
    m_archiveMode->setItemText(0, uiText("Default for the current tab"));
    m_archiveMode->setItemText(1, uiText("Always show live streams"));
    m_archiveMode->setItemText(2, uiText("Always show archive streams"));
    m_archiveNumber->setItemText(0, uiText("Default for the current tab"));
}

QString QControlDialog::type() const { return m_type->selectedObject(); }

QString QControlDialog::name() const { return m_name->text(); }

QString QControlDialog::window() const
{
    const QString selected = m_window->selectedObject();
    return selected == QLatin1String("DefaultMonitor") ? QString() : selected;
}

QContextData QControlDialog::params()
{
    const int player = m_archiveNumber->currentIndex();
    if (player >= 1)
        m_params.insert(QStringLiteral("archnum"), player - 1);
    const int mode = m_archiveMode->currentIndex();
    if (mode >= 1)
        m_params.insert(QStringLiteral("archmode"), mode - 1);
    const QString bound = window();
    if (!bound.isEmpty())
        m_params.insert(QStringLiteral("window"), bound);
    return m_params;
}

void QControlDialog::onSelectedTypeChanged(const QString& type)
{
    ViewManagerInterface* views = m_app ? m_app->views() : nullptr;
    const auto has = [views, &type](unsigned flag) {
        return views && views->hasFactory(type) && views->hasFlags(type, flag);
    };
    m_windowLabel->setVisible(has(8));
    m_window->setVisible(has(8));
    m_archiveNumberLabel->setVisible(has(32));
    m_archiveNumber->setVisible(has(32));
    m_archiveModeLabel->setVisible(has(16));
    m_archiveMode->setVisible(has(16));
    // The proposed name is selected: what the operator types replaces it.
    m_name->setText(m_type->currentText());
    m_name->selectAll();
}
