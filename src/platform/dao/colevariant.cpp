#include "platform/dao/colevariant.h"

#include <cmath>

COleVariant::COleVariant(const COleDateTime& v)
{
    if (v.GetStatus() == COleDateTime::valid) {
        m_vt = VT_DATE;
        m_value = v.m_dt;
    }
}

qint64 COleVariant::ToInt64() const
{
    switch (m_vt) {
    case VT_I4:
        return std::get<qint64>(m_value);
    case VT_BOOL:
        return std::get<bool>(m_value) ? 1 : 0;
    case VT_R4:
    case VT_R8:
    case VT_DATE: {
        const double d = std::get<double>(m_value);
        if (!std::isfinite(d))
            return 0;
        // Rounds halves away from zero: 2.5 gives 3, where a cast would give 2.
        return qint64(std::llround(d));
    }
    case VT_BSTR:
        // Text that is no whole number, such as "2.5", gives 0.
        return std::get<QString>(m_value).trimmed().toLongLong();
    default:
        return 0;
    }
}

// For example, 4294967295 becomes -1.
qint32 COleVariant::ToLong() const
{
    // A Long column is 32 bits wide; a wider number keeps its low 32 bits, as an
    // unsigned flag word stored in a Long column does.
    return qint32(quint32(quint64(ToInt64())));
}

bool COleVariant::ToBool() const
{
    switch (m_vt) {
    case VT_BOOL:
        return std::get<bool>(m_value);
    case VT_R4:
    case VT_R8:
    case VT_DATE:
        // Tested without rounding: 0.4 is true, though ToInt64 gives 0 for it.
        return std::get<double>(m_value) != 0.0;
    default:
        return ToInt64() != 0;
    }
}

double COleVariant::ToDouble() const
{
    switch (m_vt) {
    case VT_R4:
    case VT_R8:
    case VT_DATE:
        return std::get<double>(m_value);
    case VT_I4:
        return double(std::get<qint64>(m_value));
    case VT_BOOL:
        return std::get<bool>(m_value) ? 1.0 : 0.0;
    case VT_BSTR:
        return std::get<QString>(m_value).trimmed().toDouble();
    default:
        return 0.0;
    }
}

float COleVariant::ToSingle() const
{
    return float(ToDouble());
}

// Text is not parsed as a date; like Yes/No and bytes, it gives the null status.
COleDateTime COleVariant::ToDate() const
{
    switch (m_vt) {
    case VT_DATE:
    case VT_R4:
    case VT_R8:
    case VT_I4:
        return COleDateTime(ToDouble());
    default: {
        COleDateTime d;
        d.SetStatus(COleDateTime::null);
        return d;
    }
    }
}

QString COleVariant::ToString() const
{
    switch (m_vt) {
    case VT_BSTR:
        return std::get<QString>(m_value);
    case VT_BINARY:
        return QString::fromUtf8(std::get<QByteArray>(m_value));
    case VT_I4:
        return QString::number(std::get<qint64>(m_value));
    case VT_BOOL:
        return std::get<bool>(m_value) ? QStringLiteral("1") : QStringLiteral("0");
    case VT_R4:
    case VT_R8:
    case VT_DATE:
        // 17 significant digits let the text be read back as the same double.
        return QString::number(std::get<double>(m_value), 'g', 17);
    default:
        return QString();
    }
}

QByteArray COleVariant::ToBytes() const
{
    switch (m_vt) {
    case VT_BINARY:
        return std::get<QByteArray>(m_value);
    case VT_BSTR:
        return std::get<QString>(m_value).toUtf8();
    default:
        return QByteArray();
    }
}

bool COleVariant::operator==(const COleVariant& o) const
{
    // The kind must be compared too, as a Double and a date can hold equal doubles. Two nulls are
    // equal.
    return m_vt == o.m_vt && m_value == o.m_value;
}
