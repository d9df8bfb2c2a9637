#pragma once
// The numbered objects of the program's PDF files. Each object renders its own
// complete text, from "N 0 obj" to "endobj\r\n", every time it is written, so
// the document can be changed until it is saved. The texts are fixed templates
// with a mixture of "\r\n", "\n" and "\r" line ends; readers of the files we
// wrote before rely on the exact bytes, so they are kept as they are.
#include <QByteArray>
#include <QString>
#include <vector>

class QIODevice;

// printf-style formatting into bytes (the templates are ASCII).
QByteArray PdfFormat(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The UTF-16 code units of the text as four upper-case hexadecimal digits each,
// high byte first, with nothing between them: "図" gives "56F3".
QByteArray PdfHexText(const QString& text);

class CPdfObject
{
public:
    explicit CPdfObject(quint32 number)
        : m_nNumber(number)
    {
    }
    virtual ~CPdfObject() = default;
    CPdfObject(const CPdfObject&) = delete;
    CPdfObject& operator=(const CPdfObject&) = delete;

    quint32 Number() const { return m_nNumber; }
    // Rebuilds the object's complete text and returns it.
    virtual const QByteArray& Write() = 0;
    // Writes the rebuilt text; its length, or -1 when the device took less.
    qint64 WriteToFile(QIODevice& file);
    // Drops the rendered text once it is written (an image's text is big).
    void ReleaseText() { m_text = QByteArray(); }

protected:
    quint32 m_nNumber;
    QByteArray m_text;
};

// The document information; every field is held in hex form.
class CPdfInfo final : public CPdfObject
{
public:
    using CPdfObject::CPdfObject;
    const QByteArray& Write() override;
    // The current local time with the whole hours of its distance from UTC.
    void StampCreationDate();

    QByteArray m_strCreator, m_strProducer, m_strTitle, m_strSubject, m_strAuthor, m_strKeywords;
    QByteArray m_strCreationDate;
};

class CPdfProcSet final : public CPdfObject
{
public:
    using CPdfObject::CPdfObject;
    const QByteArray& Write() override;
    bool m_bImage = false;
};

class CPdfCatalog final : public CPdfObject
{
public:
    using CPdfObject::CPdfObject;
    const QByteArray& Write() override;
    quint32 m_nPages = 0;
    quint32 m_nStructTreeRoot = 0;
    quint32 m_nOpenAction = 0;
};

// An ordered list of object numbers: the page tree's kids, the ParentTree's
// entries and a page's MCID array share it.
class CPdfNumberList : public CPdfObject
{
public:
    using CPdfObject::CPdfObject;
    void AddKid(quint32 number) { m_kids.push_back(number); }
    // The position of the number, -1 when it is not in the list.
    int IndexOf(quint32 number) const;
    const std::vector<quint32>& Kids() const { return m_kids; }

protected:
    std::vector<quint32> m_kids;
};

class CPdfPages final : public CPdfNumberList
{
public:
    using CPdfNumberList::CPdfNumberList;
    const QByteArray& Write() override;
};

class CPdfParentTree final : public CPdfNumberList
{
public:
    using CPdfNumberList::CPdfNumberList;
    const QByteArray& Write() override;
};

class CPdfMcidArray final : public CPdfNumberList
{
public:
    using CPdfNumberList::CPdfNumberList;
    const QByteArray& Write() override;
};

class CPdfStructTreeRoot final : public CPdfObject
{
public:
    using CPdfObject::CPdfObject;
    const QByteArray& Write() override;
    quint32 m_nParentTree = 0;
    quint32 m_nDocument = 0;
};

class CPdfStructDocument final : public CPdfNumberList
{
public:
    using CPdfNumberList::CPdfNumberList;
    const QByteArray& Write() override;
    quint32 m_nParent = 0;
};

class CPdfPage final : public CPdfObject
{
public:
    using CPdfObject::CPdfObject;
    const QByteArray& Write() override;
    // Each side clamped to 72..3240 points.
    void SetMediaSize(int width, int height);
    void AddFont(int resourceIndex, quint32 number);
    void AddImage(int nameIndex, quint32 number);
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    quint32 m_nParent = 0;
    quint32 m_nContents = 0;
    quint32 m_nProcSet = 0;
    int m_nStructParents = 0;

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    QByteArray m_fonts;
    QByteArray m_images;
};

class CPdfContents final : public CPdfObject
{
public:
    using CPdfObject::CPdfObject;
    const QByteArray& Write() override;
    // Appends a marked figure that draws the image; the MCID it took.
    int AddFigure(int width, int height, int x, int y, int nameIndex);

private:
    QByteArray m_items;
    int m_nMcid = 0;
};

class CPdfStructElem final : public CPdfObject
{
public:
    using CPdfObject::CPdfObject;
    const QByteArray& Write() override;
    QByteArray m_strType;
    quint32 m_nParent = 0;
    quint32 m_nPage = 0;
    int m_nMcid = 0;
    // Hex texts with their "FEFF" mark; empty at first.
    QByteArray m_strTitle, m_strAlt, m_strLang;
};
