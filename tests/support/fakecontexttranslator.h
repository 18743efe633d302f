#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QTranslator>

// Translates every text of one context into "<prefix><text>" and nothing else, so that a test sees
// which context a text was translated in without a translation file. Installed for its lifetime.
class FakeContextTranslator : public QTranslator
{
public:
    explicit FakeContextTranslator(const char* context, const QString& prefix = QStringLiteral("tr:"))
        : m_context(context)
        , m_prefix(prefix)
    {
        m_installed = QCoreApplication::installTranslator(this);
    }
    ~FakeContextTranslator() override
    {
        if (m_installed)
            QCoreApplication::removeTranslator(this);
    }

    bool isInstalled() const { return m_installed; }

    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        if (!context || qstrcmp(context, m_context.constData()) != 0)
            return QString();
        return m_prefix + QString::fromUtf8(source);
    }

private:
    QByteArray m_context;
    QString m_prefix;
    bool m_installed = false;
};
