#pragma once
// The five fonts every PDF file of the program declares: Mincho written
// horizontally and vertically and Gothic as CID-keyed fonts named by their
// Shift_JIS names (not embedded), Times New Roman and Arial as TrueType fonts.
// Nothing draws text with them; their objects are fixed texts apart from their
// numbers and resource names.
#include "output/pdf/pdfobject.h"

enum class PdfCidFace { Mincho, MinchoVertical, Gothic };

class CPdfType0Font final : public CPdfObject
{
public:
    CPdfType0Font(quint32 number, PdfCidFace face, int resourceIndex)
        : CPdfObject(number)
        , m_nDescendant(number + 1)
        , m_face(face)
        , m_nIndex(resourceIndex)
    {
    }
    const QByteArray& Write() override;
    quint32 m_nDescendant;

private:
    PdfCidFace m_face;
    int m_nIndex;
};

class CPdfCIDFont final : public CPdfObject
{
public:
    CPdfCIDFont(quint32 number, PdfCidFace face)
        : CPdfObject(number)
        , m_nDescriptor(number + 1)
        , m_face(face)
    {
    }
    const QByteArray& Write() override;
    quint32 m_nDescriptor;

private:
    PdfCidFace m_face;
};

class CPdfFontDescriptor final : public CPdfObject
{
public:
    CPdfFontDescriptor(quint32 number, PdfCidFace face)
        : CPdfObject(number)
        , m_face(face)
    {
    }
    const QByteArray& Write() override;

private:
    PdfCidFace m_face;
};

enum class PdfTrueTypeFace { TimesNewRoman, Arial };

class CPdfTrueTypeFont final : public CPdfObject
{
public:
    CPdfTrueTypeFont(quint32 number, PdfTrueTypeFace face, int resourceIndex)
        : CPdfObject(number)
        , m_face(face)
        , m_nIndex(resourceIndex)
    {
    }
    const QByteArray& Write() override;

private:
    PdfTrueTypeFace m_face;
    int m_nIndex;
};
