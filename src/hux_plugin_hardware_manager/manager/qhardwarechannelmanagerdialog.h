#pragma once

#include "hardware/qhardwaremessages.h"

#include <QtGui/QFont>
#include <QtWidgets/QDialog>

#include <functional>

class HuxInterface;
class QHardwareManagerConfigView;
class QTreeWidget;
class QTreeWidgetItem;

// "Assign DVR channel": the DVR channels of one channel type that a hardware channel may feed, with
// what feeds each of them now, "(Turn off)" and a row for a number not listed yet. It sends nothing;
// the caller turns selectedChannel into a connect or disconnect command.
class QHardwareChannelManagerDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr int TurnOffValue = -1;
    static constexpr int AddNewValue = -2;
    // The engine's device channels lie in 0 to 9998, so a larger one-based number could only fail.
    static constexpr int MaxChannelNumber = 9999;

    QHardwareChannelManagerDialog(QHardwareManagerConfigView* view, HuxInterface* app,
        const QHardwareChannel& channel);

    int selectedChannel() const { return m_result; }
    int rowLimit() const { return m_limit; }
    QTreeWidget* tree() const { return m_tree; }

    // How the number of the add-new row is asked for (title, label, value, minimum, maximum, ok);
    // tests answer without a modal input dialog.
    using NumberInput = std::function<int(QWidget* parent, const QString& title, const QString& label,
        int value, int minimum, int maximum, bool* ok)>;
    static void setNumberInput(NumberInput input);

    static QString addNewText(const QString& type);

public slots:
    void itemDoubleClicked(QTreeWidgetItem* item, int column);

private:
    void buildList();

    QHardwareManagerConfigView* m_view = nullptr;
    HuxInterface* m_app = nullptr;
    QHardwareChannel m_channel;
    int m_limit = 65535;
    int m_result = TurnOffValue;
    QFont m_italic;
    QTreeWidget* m_tree = nullptr;
};
