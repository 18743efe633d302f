#pragma once

#include "hardware/qhardwaremessages.h"

#include <QtWidgets/QWizard>

class QButtonGroup;
class QHardwareManagerConfigView;
class QVBoxLayout;

// "Add a new device": a category, then a hardware type of it. Only what has an add view is
// offered; the wizard sends nothing and reads the lists its parent view fetched.
class QAddHardwareDeviceWizard : public QWizard
{
    Q_OBJECT

public:
    QAddHardwareDeviceWizard(QHardwareManagerConfigView* view);
    // For tests and for a view that holds the lists elsewhere.
    QAddHardwareDeviceWizard(const QList<QHardwareCategoryInfo>& categories, const QList<QHardwareTypeInfo>& types,
        QWidget* parent = nullptr);

    QString selectedCategoryId() const;
    QString selectedTypeId() const;
    QButtonGroup* categoryGroup() const { return m_categoryGroup; }
    QButtonGroup* typeGroup() const { return m_typeGroup; }
    QVBoxLayout* typeColumn() const { return m_typeColumn; }

    static bool isCategoryOffered(const QHardwareCategoryInfo& category, const QList<QHardwareTypeInfo>& types);

protected:
    void initializePage(int id) override;
    bool validateCurrentPage() override;

private:
    void build();

    QList<QHardwareCategoryInfo> m_categories;
    QList<QHardwareTypeInfo> m_types;
    QButtonGroup* m_categoryGroup = nullptr;
    QButtonGroup* m_typeGroup = nullptr;
    QVBoxLayout* m_categoryColumn = nullptr;
    QVBoxLayout* m_typeColumn = nullptr;
};
