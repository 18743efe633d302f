#pragma once

#include <QtWidgets/QWidget>

class HuxInterface;
class IfObjectProxy;
class QDateEdit;
class QPushButton;
class QTimeEdit;

// A server's date and time ("System time"): read when built, the time again on "Refresh", each set
// by its own button. The object is the view name after its first "."; without it, or while it is
// not connected, the tab shows the edits' defaults and its buttons do nothing.
class QTimeTabForm : public QWidget
{
    Q_OBJECT

public:
    QTimeTabForm(HuxInterface* app, const QString& viewName, QWidget* parent);
    ~QTimeTabForm() override;

    QTimeEdit* timeEdit() const { return m_timeEdit; }
    QDateEdit* dateEdit() const { return m_dateEdit; }
    QPushButton* setTimeButton() const { return m_setTime; }
    QPushButton* setDateButton() const { return m_setDate; }
    QPushButton* refreshButton() const { return m_refresh; }
    IfObjectProxy* proxy() const { return m_proxy; }

public slots:
    void onGetCurrentTimeClicked();
    void onSetTimeButtonClicked();
    void onSetDateButtonClicked();

private:
    void buildForm();
    void refreshTime();
    bool connected() const;

    HuxInterface* m_app = nullptr;
    IfObjectProxy* m_proxy = nullptr;
    QTimeEdit* m_timeEdit = nullptr;
    QDateEdit* m_dateEdit = nullptr;
    QPushButton* m_setTime = nullptr;
    QPushButton* m_setDate = nullptr;
    QPushButton* m_refresh = nullptr;
};
