#pragma once

#include "ifnotify.h"

// Parameter of a firing that reports a state change with a code and a text (the command client's
// connection state, for one).
class QNotifyParamStatus : public QRefCounted<IfNotifyParamStatus>
{
public:
    QNotifyParamStatus(int state, int code, const QString& text, const QVariantHash& params = QVariantHash());

    bool queryInterface(const QGuid& iid, void** out) override;

    int state() const override { return m_state; }
    int code() const override { return m_code; }
    QString text() const override { return m_text; }
    QVariantHash params() const override { return m_params; }

private:
    const QString m_text;
    const int m_code;
    const int m_state;
    const QVariantHash m_params;
};
