#include "manager/qaddhardwaredevicewizard.h"

#include "manager/qhardwaremanagerconfigview.h"

#include "qhuxutils.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWizardPage>

namespace {

QVBoxLayout* buttonColumn(QWizardPage* page)
{
    auto* area = new QWidget(page);
    area->setGeometry(70, 20, 241, 151);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    return column;
}

// Names longer than the column's 241 pixels widen it, and the wizard with it, rather than being cut.
void fitColumn(QWizard* wizard, QVBoxLayout* column)
{
    QWidget* area = column->parentWidget();
    const int width = qMax(241, area->sizeHint().width());
    area->resize(width, 151);
    wizard->resize(qMax(wizard->width(), 407 + width - 241), wizard->height());
}

} // namespace

QAddHardwareDeviceWizard::QAddHardwareDeviceWizard(QHardwareManagerConfigView* view)
    : QWizard(view)
    , m_categories(view->categoryList())
    , m_types(view->typeList())
{
    build();
}

QAddHardwareDeviceWizard::QAddHardwareDeviceWizard(const QList<QHardwareCategoryInfo>& categories,
    const QList<QHardwareTypeInfo>& types, QWidget* parent)
    : QWizard(parent)
    , m_categories(categories)
    , m_types(types)
{
    build();
}

bool QAddHardwareDeviceWizard::isCategoryOffered(const QHardwareCategoryInfo& category,
    const QList<QHardwareTypeInfo>& types)
{
    for (const QHardwareTypeInfo& t : types) {
        if (t.categoryId == category.id && !t.addView.isEmpty())
            return true;
    }
    return false;
}

void QAddHardwareDeviceWizard::build()
{
    setWizardStyle(QWizard::ClassicStyle);
    setWindowTitle(tr("Add a new device "));
    resize(407, 285);
    m_categoryGroup = new QButtonGroup(this);
    m_categoryGroup->setExclusive(true);
    m_typeGroup = new QButtonGroup(this);
    m_typeGroup->setExclusive(true);

    auto* categoryPage = new QWizardPage(this);
    categoryPage->setTitle(tr("What kind of device you want to add ?"));
    categoryPage->setSubTitle(tr("Select device type :"));
    m_categoryColumn = buttonColumn(categoryPage);
    auto* typePage = new QWizardPage(this);
    typePage->setTitle(tr("What device do you want to add ?"));
    typePage->setSubTitle(tr("Select you device :"));
    typePage->setFinalPage(true);
    m_typeColumn = buttonColumn(typePage);
    setPage(0, categoryPage);
    setPage(1, typePage);

    for (const QHardwareCategoryInfo& c : m_categories) {
        if (!isCategoryOffered(c, m_types))
            continue;
        auto* button = new QRadioButton(QHuxUtils::tr(c.itemName).toUpper(), categoryPage);
        button->setProperty("categoryId", c.id);
        m_categoryColumn->addWidget(button);
        m_categoryGroup->addButton(button);
    }
    m_categoryColumn->addStretch();
    fitColumn(this, m_categoryColumn);
    if (m_categoryGroup->buttons().size() == 1)
        m_categoryGroup->buttons().first()->setChecked(true);
}

QString QAddHardwareDeviceWizard::selectedCategoryId() const
{
    QAbstractButton* b = m_categoryGroup->checkedButton();
    return b ? b->property("categoryId").toString() : QString();
}

QString QAddHardwareDeviceWizard::selectedTypeId() const
{
    QAbstractButton* b = m_typeGroup->checkedButton();
    return b ? b->property("typeId").toString() : QString();
}

void QAddHardwareDeviceWizard::initializePage(int id)
{
    if (id != 1)
        return;
    const QList<QAbstractButton*> old = m_typeGroup->buttons();
    for (QAbstractButton* b : old) {
        m_typeGroup->removeButton(b);
        delete b;
    }
    // What is left is the stretch of the previous visit.
    if (QLayoutItem* stretch = m_typeColumn->takeAt(0))
        delete stretch;
    const QString category = selectedCategoryId();
    for (const QHardwareTypeInfo& t : m_types) {
        if (t.addView.isEmpty() || t.categoryId != category)
            continue;
        auto* button = new QRadioButton(QHuxUtils::tr(t.itemName), m_typeColumn->parentWidget());
        button->setProperty("typeId", t.id);
        m_typeColumn->addWidget(button);
        m_typeGroup->addButton(button);
    }
    m_typeColumn->addStretch();
    fitColumn(this, m_typeColumn);
    if (m_typeGroup->buttons().size() == 1)
        m_typeGroup->buttons().first()->setChecked(true);
}

bool QAddHardwareDeviceWizard::validateCurrentPage()
{
    if (currentId() == 0)
        return !selectedCategoryId().isEmpty();
    if (currentId() == 1)
        return !selectedTypeId().isEmpty();
    return true;
}
