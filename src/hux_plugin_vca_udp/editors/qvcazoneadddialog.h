#pragma once

#include <QtGui/QColor>
#include <QtWidgets/QDialog>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;

// Names a new zone or line and picks its palette colour; the caller reads name() and color()
// after exec() returned Accepted. The name is not validated.
class QVcaZoneAddDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QVcaZoneAddDialog(const QString& proposedName, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    // Always alpha 128; invalid until accepted.
    QColor color() const { return m_color; }

public slots:
    void accept() override;

private:
    QLineEdit* m_nameLineEdit;
    QComboBox* m_colorComboBox;
    QDialogButtonBox* m_buttonBox;
    QString m_name;
    QColor m_color;
};
