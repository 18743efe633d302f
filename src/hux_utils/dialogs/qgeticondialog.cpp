#include "dialogs/qgeticondialog.h"

#include "interfaces/iconmanagerinterface.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

QGetIconDialog::QGetIconDialog(IconManagerInterface* icons, QWidget* parent, const QString& iconName)
    : QDialog(parent)
    , m_prefix(iconName.section(QLatin1Char('.'), 0, 0))
    , m_icons(icons)
{
    setupUi();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    updateIconList();
    connect(m_showAllIcons, &QCheckBox::stateChanged, this, &QGetIconDialog::updateIconList);
    // Tall enough for the wrapped note at the default width, measured with the style and the icons
    // in place (137 px held one of its three lines).
    ensurePolished();
    resize(width(), qMax(height(), heightForWidth(width())));
}

void QGetIconDialog::setupUi()
{
    setObjectName(QStringLiteral("QGetIconDialogClass"));
    resize(399, 137);
    setMinimumWidth(250);
    setWindowTitle(tr("Choose icon"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/icon.png")));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);

    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setSpacing(6);
    auto* label = new QLabel(tr("Icon:"), this);
    label->setObjectName(QStringLiteral("label"));
    row->addWidget(label);
    m_comboBox = new QComboBox(this);
    m_comboBox->setObjectName(QStringLiteral("comboBox"));
    m_comboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_comboBox->setIconSize(QSize(24, 24));
    row->addWidget(m_comboBox);
    verticalLayout->addLayout(row);

    m_showAllIcons = new QCheckBox(tr("Show all available icons"), this);
    m_showAllIcons->setObjectName(QStringLiteral("showAllIcons"));
    verticalLayout->addWidget(m_showAllIcons);

    m_descLabel = new QLabel(tr("You can add your own icons to the application /icons subdirectory. Icons have to be "
                                "in *.png format with size 64x64 or more. "),
                             this);
    m_descLabel->setObjectName(QStringLiteral("descLabel"));
    m_descLabel->setWordWrap(true);
    verticalLayout->addWidget(m_descLabel);

    auto* buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setSpacing(6);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_restoreDefaultButton = new QPushButton(tr("Restore default"), this);
    m_restoreDefaultButton->setObjectName(QStringLiteral("restoreDefaultButton"));
    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(m_restoreDefaultButton);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    verticalLayout->addLayout(buttons);

    connect(m_okButton, &QPushButton::pressed, this, &QGetIconDialog::okPressed);
    connect(m_cancelButton, &QPushButton::pressed, this, &QDialog::reject);
    connect(m_restoreDefaultButton, &QPushButton::pressed, this, &QGetIconDialog::restoreDefaultPressed);
}

void QGetIconDialog::updateIconList()
{
    m_comboBox->clear();
    if (!m_icons)
        return;
    const bool all = m_showAllIcons->isChecked();
    for (const QString& name : m_icons->iconNames()) {
        if (all || m_prefix.isEmpty() || name.startsWith(m_prefix))
            m_comboBox->addItem(m_icons->icon(name, 0, 0), name);
    }
}

void QGetIconDialog::okPressed()
{
    m_result = m_comboBox->currentText();
    done(QDialog::Accepted);
}

void QGetIconDialog::restoreDefaultPressed()
{
    m_result.clear();
    done(QDialog::Accepted);
}
