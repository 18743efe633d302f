#include "qposeventtypescolordialog.h"
#include "dialogs/qmodalloops.h"

#include "qhuxutils.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>

namespace {

QPosEventTypesColorDialog::ColorChooser& chooser()
{
    static QPosEventTypesColorDialog::ColorChooser instance;
    return instance;
}

} // namespace

void QPosEventTypesColorDialog::setColorChooser(ColorChooser c) { chooser() = std::move(c); }

QString QPosEventTypesColorDialog::typeName(const QStringList& names, int type)
{
    if (type < 0 || type >= names.size())
        return QStringLiteral("(?)");
    return QHuxUtils::translate(names.at(type), "posevents.xml");
}

QPosEventTypesColorDialog::QPosEventTypesColorDialog(const QColor& color, const QSet<int>& criticalTypes,
    const QStringList& names, const QList<QPosEventTypeInfo>& configs, QWidget* parent)
    : QDialog(parent)
    , m_color(color)
    , m_critical(criticalTypes)
{
    setObjectName(QStringLiteral("QPosEventTypesColorDialog"));
    setWindowTitle(tr("Set critical POS events"));
    resize(400, 300);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("eventTypesWidget"));
    m_list->setSortingEnabled(true);
    grid->addWidget(m_list, 0, 0);
    auto* row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_colorButton = new QPushButton(QIcon(QStringLiteral(":/icons/palette.png")), tr("Choose color"), this);
    m_colorButton->setObjectName(QStringLiteral("colorButton"));
    m_colorLabel = new QLabel(this);
    m_colorLabel->setObjectName(QStringLiteral("colorLabel"));
    m_colorLabel->setMinimumWidth(50);
    m_colorLabel->setScaledContents(true);
    row->addWidget(m_colorButton);
    row->addWidget(m_colorLabel);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(row, 1, 0, 2, 2);
    auto* buttons
        = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttons, 3, 0);
    connect(buttons, &QDialogButtonBox::accepted, this, &QPosEventTypesColorDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    for (int i = 0; i < configs.size(); ++i) {
        if (!configs.at(i).supported)
            continue;
        auto* item = new QListWidgetItem(typeName(names, i));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_critical.contains(i) ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, i);
        m_list->addItem(item);
    }
    connect(m_colorButton, &QPushButton::clicked, this, &QPosEventTypesColorDialog::editColor);
    showSwatch();
}

void QPosEventTypesColorDialog::showSwatch()
{
    QPixmap swatch(16, 16);
    swatch.fill(m_color.isValid() ? m_color : QColor(Qt::transparent));
    m_colorLabel->setPixmap(swatch);
}

void QPosEventTypesColorDialog::editColor()
{
    QColor picked;
    if (chooser()) {
        picked = chooser()(m_color, this);
    } else {
        QColorDialog dialog(m_color, this);
        dialog.setModal(true);
        if (QModalLoops::execDialog(&dialog) == QDialog::Accepted)
            picked = dialog.selectedColor();
    }
    if (!picked.isValid())
        return;
    m_color = picked;
    showSwatch();
}

void QPosEventTypesColorDialog::accept()
{
    m_critical.clear();
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        if (item->checkState() == Qt::Checked)
            m_critical.insert(item->data(Qt::UserRole).toInt());
    }
    QDialog::accept();
}
