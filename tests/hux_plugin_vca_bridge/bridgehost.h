#pragma once

#include <QtWidgets/QWidget>

// A view host as the configuration windows are: Apply emits apply(); the view sets "applyButton"
// and "changed" on it.
class BridgeHost : public QWidget
{
    Q_OBJECT

public:
    void pressApply() { emit apply(); }

signals:
    void apply();
};
