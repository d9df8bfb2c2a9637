#pragma once
// Limits a one-line edit to a number of code page 932 bytes, the unit in which
// the program's text fields are limited: an edit that would pass the limit is
// refused as a whole, so the text never ends in half a character.
#include <QValidator>

class CByteLimitValidator : public QValidator
{
    Q_OBJECT
public:
    CByteLimitValidator(qsizetype maxBytes, QObject* parent);
    State validate(QString& input, int& pos) const override;
    qsizetype MaxBytes() const { return m_nMaxBytes; }

private:
    qsizetype m_nMaxBytes;
};
