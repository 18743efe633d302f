#pragma once

#include <QtCore/QTextCodec>

// Decodes text in the Mazovia code page (Polish letters in the upper half) so that every place that
// picks a codec by name can read it as "Mazovia". Decode only: encoding gives no bytes.
class QMazoviaTextCodec : public QTextCodec
{
public:
    // The process's one instance, created and registered with Qt on the first call. Qt owns
    // registered codecs, so it lives until the process ends.
    static QMazoviaTextCodec* registerOnce();

    QByteArray name() const override;
    QList<QByteArray> aliases() const override;
    int mibEnum() const override;

    // One character per byte.
    static QChar decode(uchar byte);

protected:
    QString convertToUnicode(const char* in, int length, ConverterState* state) const override;
    QByteArray convertFromUnicode(const QChar* in, int length, ConverterState* state) const override;

private:
    QMazoviaTextCodec() = default;
};
