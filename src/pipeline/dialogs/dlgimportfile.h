#pragma once
// File-open dialogs for choosing many files at once. CDlgMultiFileOpen refuses a
// selection that cannot be handed over whole (a folder path too long for a path,
// or more names than the selection may hold); CDlgImport also limits the number
// of files, so that a folder is never offered more files than it may still take.
#include "platform/ui/dialogbase.h"

#include <QFileDialog>
#include <QStringList>

// Dialog options the callers pass, with the values of the common file dialogs.
inline constexpr unsigned OFN_READONLY = 0x00000001;
inline constexpr unsigned OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr unsigned OFN_HIDEREADONLY = 0x00000004;
inline constexpr unsigned OFN_NOCHANGEDIR = 0x00000008;
inline constexpr unsigned OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr unsigned OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr unsigned OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr unsigned OFN_SHAREAWARE = 0x00004000;
inline constexpr unsigned OFN_NOTESTFILECREATE = 0x00010000;
inline constexpr unsigned OFN_EXPLORER = 0x00080000;
inline constexpr unsigned OFN_NODEREFERENCELINKS = 0x00100000;

class CDlgMultiFileOpen : public CDialogT<QFileDialog>
{
    Q_OBJECT
public:
    // The room a selection may take: the folder, then each name, each ended by a
    // zero byte, and a second zero byte at the end (bytes of code page 932).
    static constexpr int kFileNameBufferBytes = 32767;
    // The longest path of a chosen file, in bytes of the file system's encoding
    // with the terminating zero: the file system's own limit.
    static constexpr int kMaxPathBytes = 4096;

    // The arguments of the common file dialog in its order. The filter is the
    // usual "name|patterns|name|patterns||" text (patterns separated by ";").
    CDlgMultiFileOpen(bool openFileDialog, const QString& defaultExt = QString(),
        const QString& fileName = QString(), unsigned flags = 0, const QString& filter = QString(),
        QWidget* owner = nullptr);
    ~CDlgMultiFileOpen() override;

    // DoModal: IDOK (selectedFiles() holds the chosen paths) or IDCANCEL.

    // The test of the chosen names before the dialog closes: 0 accepts and closes,
    // non-zero keeps the dialog open. The selection is the one the user confirmed.
    virtual int OnFileNameOK();

    // The confirmed selection: its folder (without a trailing "/" unless it is the
    // root) and the names in it.
    const QString& SelectionFolder() const { return m_selectionFolder; }
    const QStringList& SelectionNames() const { return m_selectionNames; }
    // Byte offset of the first name within the selection as the dialog lays it
    // out; 0 when the selection does not fit.
    int SelectionFileOffset() const { return m_fileOffset; }

    // OK runs the test of the names before the dialog closes.
    void OnOK() override;

private:
    void takeSelection();

    QString m_selectionFolder;
    QStringList m_selectionNames;
    int m_fileOffset = 0;
};

class CDlgImport : public CDlgMultiFileOpen
{
    Q_OBJECT
public:
    using CDlgMultiFileOpen::CDlgMultiFileOpen;
    ~CDlgImport() override;

    int OnFileNameOK() override;

    // The most files that may be chosen; the caller sets it before running.
    int m_nMaxImportFiles = 0;
};
