#pragma once

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

class QDialogButtonBox;
class QListWidget;

// The additional countries whose plates the server's recogniser reads, as check boxes over the
// countries it offers. The configuration page keeps one for its lifetime and reads the checks when it
// applies. Closing with Escape or the window's close button puts back the checks shown when the
// dialog opened; OK keeps what the user checked.
class QLprConfigurationCountryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QLprConfigurationCountryDialog(QWidget* parent = nullptr);

    // One entry per offered string, in that order, checked when selected holds the same string.
    void setCountries(const QStringList& offered, const QStringList& selected);
    // The checked entries' texts, in list order.
    QStringList selectedCountries() const;

    QListWidget* list() const { return m_list; }
    QDialogButtonBox* buttonBox() const { return m_buttons; }

public slots:
    void accept() override;
    void reject() override;

private:
    void keepChecks();

    QListWidget* m_list = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QList<bool> m_kept; // the checks as last accepted or filled
};
