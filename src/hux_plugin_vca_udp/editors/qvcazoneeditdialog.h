#pragma once

#include "vca/qvcachannelmessages.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtWidgets/QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QWidget;

// Edits one zone or line of a UDP analytics channel and the rules attached to it: one row per rule
// kind, its parameters as child rows, and for the current rule the object classes it includes or
// excludes. Works on copies and sends nothing; modal (setZone, exec, zone and rules) or embedded
// (setEmbedded, setZone on every current-zone change, collectEdits before zone and rules).
class QVcaZoneEditDialog : public QDialog
{
    Q_OBJECT
public:
    // Top-level rows of the rules tree.
    enum Row {
        PresenceRow = 0,
        EnterRow,
        ExitRow,
        AppearRow,
        DisappearRow,
        StoppedRow,
        DwellRow,
        DirectionRow,
        SpeedRow,
        TailgatingRow,
        CountingLineRow,
        AbandonedRow,
        SmokeRow,
        FireRow,
        ColorFilterRow,
        RowCount
    };
    // Children of the counting line row.
    enum CountingChild { DirectionAChild = 0, DirectionBChild, WidthChild, ShadowChild };

    explicit QVcaZoneEditDialog(QWidget* parent = nullptr);
    ~QVcaZoneEditDialog() override;

    void setZone(
        const QVcaUdpZone& zone, const QList<QVcaUdpRule>& rules, const QList<QVcaUdpClass>& classes);
    void collectEdits();
    QVcaUdpZone zone() const { return m_zone; }
    QList<QVcaUdpRule> rules() const { return m_rules; }
    int zoneId() const { return m_zone.id; }
    void setEmbedded();

    // The default event name of a rule type for a zone name; empty for types without one.
    static QString defaultEventName(qint32 type, const QString& zoneName);

    QTreeWidget* rulesTree() const { return m_rulesWidget; }
    QTreeWidget* objectsTree() const { return m_objectsWidget; }
    QWidget* objectPanel() const { return m_objectConfigWidget; }

public slots:
    void accept() override;
    void setColorFilterEnabled(bool enabled);
    void setAbandonedObjectEnabled(bool enabled);
    void setCountingLineEnabled(bool enabled);
    void setSmokeFireEnabled(bool enabled);
    void ruleItemChanged(QTreeWidgetItem* item, int column);
    void currentRuleItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void objectItemChanged(QTreeWidgetItem* item, int column);
    void addClass();
    void removeClass();
    void zoneDetectionChanged(bool on);

private:
    void buildForm();
    void buildRules();
    QTreeWidgetItem* row(int index) const;
    QTreeWidgetItem* parameter(int rowIndex, int child) const;
    void setRowEnabled(int rowIndex, bool enabled);
    void addObjectItem(const QString& name, int classId, bool exclude);
    int currentRow() const;

    QVcaUdpZone m_zone;
    QList<QVcaUdpRule> m_rules;
    QList<QVcaUdpClass> m_classes;
    // Rule row -> class id -> filter entry.
    QMap<int, QMap<int, QVcaUdpTrackingObject>> m_objectFilters;
    QStringList m_colourNames;

    QVBoxLayout* m_verticalLayout = nullptr;
    QLineEdit* m_nameLineEdit = nullptr;
    QComboBox* m_colorComboBox = nullptr;
    QCheckBox* m_detectCheckBox = nullptr;
    QTreeWidget* m_rulesWidget = nullptr;
    QWidget* m_objectConfigWidget = nullptr;
    QTreeWidget* m_objectsWidget = nullptr;
    QComboBox* m_classComboBox = nullptr;
    QToolButton* m_addObjButton = nullptr;
    QToolButton* m_removeObjButton = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
};
