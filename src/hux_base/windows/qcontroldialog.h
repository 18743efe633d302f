#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QDialog>

class HuxInterface;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QXmlComboBox;

// The modal chooser of a new tab or panel item: the view type from the view catalogue, its name,
// and the optional window, archive mode and archive player the new view is to follow.
class QControlDialog : public QDialog
{
    Q_OBJECT

public:
    // mode: 0 a new tab (types with flag 4), 1 a new panel item (flag 1), else every type.
    QControlDialog(HuxInterface* app, QWidget* parent, int mode);

    QString type() const;
    QString name() const;
    // Empty for the default monitor.
    QString window() const;
    // "archnum", "archmode" and "window", each only when chosen.
    QContextData params();

    QXmlComboBox* typeCombo() const { return m_type; }
    QLineEdit* nameEdit() const { return m_name; }
    QXmlComboBox* windowCombo() const { return m_window; }
    QComboBox* archiveModeCombo() const { return m_archiveMode; }
    QComboBox* archiveNumberCombo() const { return m_archiveNumber; }
    QTabWidget* tabWidget() const { return m_tabs; }

public slots:
    void onSelectedTypeChanged(const QString& type);

private:
    void setupUi();
    void retranslateUi();

    HuxInterface* m_app = nullptr;
    QTabWidget* m_tabs = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QLabel* m_typeLabel = nullptr;
    QXmlComboBox* m_type = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_windowLabel = nullptr;
    QXmlComboBox* m_window = nullptr;
    QLabel* m_archiveModeLabel = nullptr;
    QComboBox* m_archiveMode = nullptr;
    QLabel* m_archiveNumberLabel = nullptr;
    QComboBox* m_archiveNumber = nullptr;
    QContextData m_params;
    int m_mode = 0;
};
