#pragma once

#include "qcontextdata.h"
#include "qserialviewsupport.h"

#include <QtWidgets/QWidget>

class GlobalSettingsInterface;
class HuxInterface;
class IfObjectProxy;
class LocalSettingsInterface;
class QFormLayout;
class QPushButton;
class QVBoxLayout;

// The frame every port page shares: the header band over a form, the terminal button under it,
// the port object named in the view name and the host's Apply. A page builds its rows into form()
// and ends its constructor with finish(), which loads the port's settings unless the page adds one.
class QSerialPortPage : public QWidget
{
    Q_OBJECT

public:
    ~QSerialPortPage() override;

    bool isAdd() const { return m_add; }
    QPushButton* terminalButton() const { return m_terminal; }

public slots:
    virtual void applyChanges() = 0;

protected:
    // lookUpText: the assertion logged when the object is not there.
    QSerialPortPage(HuxInterface* app, const QString& name, LocalSettingsInterface* localSettings,
        GlobalSettingsInterface* globalSettings, const QContextData& context, QWidget* parent,
        const QString& title, const QString& header,
        const char* lookUpText = "Q_VERIFY(m_app->core()->objects()->object(m_proxyObject, &m_proxy))");

    QFormLayout* form() const { return m_form; }
    QVBoxLayout* pageLayout() const { return m_layout; }
    // Adds the terminal button; in add mode it is hidden and nothing is loaded.
    void finish();
    virtual void loadConfig() = 0;

    template <class I> QIfPtr<I> create() const { return SerialViewSupport::create<I>(m_app); }
    bool run(IfCmd* cmd, const QString& failureText)
    {
        return SerialViewSupport::run(cmd, m_proxy, this, m_app, failureText);
    }
    // The failure text of commands whose failures the page words as the engine does.
    static QString defaultMessage() { return QStringLiteral("DEFAULT_MESSAGE"); }

    HuxInterface* m_app = nullptr;
    QString m_proxyObject;
    IfObjectProxy* m_proxy = nullptr;

private slots:
    void showTerminal();

private:
    bool m_add = false;
    QVBoxLayout* m_layout = nullptr;
    QFormLayout* m_form = nullptr;
    QPushButton* m_terminal = nullptr;
};
