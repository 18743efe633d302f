#pragma once

#include <QtWidgets/QDialog>

#include <functional>

class QDateTimeEdit;

// Asks for a begin and an end time; the last accepted pair is proposed again for the rest of the run.
class QTimeRangeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QTimeRangeDialog(QWidget* parent = nullptr);
    ~QTimeRangeDialog() override;

    // Milliseconds since the epoch; shared by every dialog of the process.
    static qint64 begin();
    static qint64 end();

    // Tests: the clock that seeds an unset range (null: the system clock), and a fresh process range.
    using Clock = std::function<qint64()>;
    static void setClock(Clock clock);
    static void resetRange();

    QDateTimeEdit* beginEdit() const { return m_begin; }
    QDateTimeEdit* endEdit() const { return m_end; }

public slots:
    void accept() override;

private:
    QDateTimeEdit* m_begin = nullptr;
    QDateTimeEdit* m_end = nullptr;
};
