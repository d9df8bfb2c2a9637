/*
 * Judges the whole input by its encoded length and answers Acceptable or Invalid, never
 * Intermediate; exactly the limit still passes.
 */
#include "shell/controls/bytelimitvalidator.h"

#include "platform/text/cp932.h"

CByteLimitValidator::CByteLimitValidator(qsizetype maxBytes, QObject* parent)
    : QValidator(parent)
    , m_nMaxBytes(maxBytes)
{
}

QValidator::State CByteLimitValidator::validate(QString& input, int& /*pos*/) const
{
    return cp932::byteLength(input) <= m_nMaxBytes ? Acceptable : Invalid;
}
