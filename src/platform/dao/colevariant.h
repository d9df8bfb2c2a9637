#pragma once
// One field value as the database layer hands it over: null, a number, a date, a
// text or a byte array. Field values keep the kind of their column (Long, Yes/No,
// Single, Double, Date/Time, Text, Long Binary), so a caller reads a Long column
// as a number even where the engine stored it otherwise.
#include "platform/datetime/oledatetime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <variant>

class COleVariant
{
public:
    // The kinds keep their OLE numbers, so that code and logs that know them can
    // compare them as data.
    enum VarType : unsigned short {
        VT_NULL = 1,
        VT_I4 = 3, // Long (kept as 64 bits; Long columns hold 32-bit values)
        VT_R4 = 4, // Single
        VT_R8 = 5, // Double
        VT_DATE = 7, // Date/Time as an OLE automation date
        VT_BSTR = 8, // Text
        VT_BOOL = 11, // Yes/No
        VT_BINARY = 0x2011, // Long Binary (an array of bytes)
    };

    COleVariant() = default; // null
    COleVariant(int v)
        : m_vt(VT_I4)
        , m_value(qint64(v))
    {
    }
    COleVariant(long v)
        : m_vt(VT_I4)
        , m_value(qint64(v))
    {
    }
    COleVariant(long long v)
        : m_vt(VT_I4)
        , m_value(qint64(v))
    {
    }
    COleVariant(unsigned int v)
        : m_vt(VT_I4)
        , m_value(qint64(v))
    {
    }
    COleVariant(bool v)
        : m_vt(VT_BOOL)
        , m_value(v)
    {
    }
    COleVariant(float v)
        : m_vt(VT_R4)
        , m_value(double(v))
    {
    }
    COleVariant(double v)
        : m_vt(VT_R8)
        , m_value(v)
    {
    }
    // A date whose status is not valid is null.
    COleVariant(const COleDateTime& v);
    COleVariant(const QString& v)
        : m_vt(VT_BSTR)
        , m_value(v)
    {
    }
    COleVariant(const char* utf8)
        : m_vt(VT_BSTR)
        , m_value(QString::fromUtf8(utf8))
    {
    }
    // An empty array is an empty value, not null.
    COleVariant(const QByteArray& v)
        : m_vt(VT_BINARY)
        , m_value(v)
    {
    }

    VarType vt() const { return m_vt; }
    [[nodiscard]] bool IsNull() const { return m_vt == VT_NULL; }

    // Conversions; a null value gives 0, false, an empty text or array, and a date
    // with the null status.
    qint32 ToLong() const;
    qint64 ToInt64() const;
    [[nodiscard]] bool ToBool() const;
    float ToSingle() const;
    double ToDouble() const;
    COleDateTime ToDate() const;
    QString ToString() const;
    QByteArray ToBytes() const;

    // Same kind and same value (numbers of the same kind compare by value).
    [[nodiscard]] bool operator==(const COleVariant& o) const;
    [[nodiscard]] bool operator!=(const COleVariant& o) const { return !(*this == o); }

private:
    VarType m_vt = VT_NULL;
    std::variant<std::monostate, qint64, bool, double, QString, QByteArray> m_value;
};

// Values of the "?" parameters of a statement, in order.
using DaoParams = QList<COleVariant>;
