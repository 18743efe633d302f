#pragma once

#include "dialogs/qscheduleritemconfigview.h"

class QComboBox;
class QLineEdit;
class QToolButton;

// "PosSchedulerEventConfig": the filter of the scheduler's "POS event" (device, terminal, event
// type, price range in hundredths, name text), read with PosGetSchedulerEvent and written on OK with
// PosSetSchedulerEvent to the scheduler that owns the task.
class QPosSchedulerEventConfigView : public QSchedulerItemConfigView
{
    Q_OBJECT

public:
    QPosSchedulerEventConfigView(HuxInterface* app, const QString& name,
        LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings,
        const QContextData& context, QWidget* parent = nullptr);

    void load() override;

    // A typed price in hundredths, rounded to the nearest (QPosAmount); 0 for an empty or
    // unreadable text, clamped to the 32-bit range the message carries.
    static qint32 priceFromText(const QString& text);

    QComboBox* deviceBox() const { return m_device; }
    QComboBox* posBox() const { return m_pos; }
    QComboBox* eventTypeBox() const { return m_type; }
    QLineEdit* minPriceEdit() const { return m_minPrice; }
    QLineEdit* maxPriceEdit() const { return m_maxPrice; }
    QLineEdit* nameEdit() const { return m_name; }
    QToolButton* remoteElementButton() const { return m_remoteButton; }

public slots:
    void accept() override;
    void deviceChanged();

private:
    void logAssert(const QString& text) const;

    QComboBox* m_device = nullptr;
    QComboBox* m_pos = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_minPrice = nullptr;
    QLineEdit* m_maxPrice = nullptr;
    QLineEdit* m_name = nullptr;
    QToolButton* m_remoteButton = nullptr;
};
