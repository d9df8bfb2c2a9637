#pragma once
// Tables over the imaging control's format ids and bit depths: extensions and
// names, which depths and qualities a format offers for saving, the combo boxes
// of the conversion and export dialogs, the character checks of titles and file
// names, and the pixel size of a thumbnail.
#include <QString>

class CLead;
class QComboBox;

// The extension of a format id without the dot ("jpg"), or defaultText.
QString GetFileFormatExt(short format, const QString& defaultText);
// The description of a format id ("JPEG (4:4:4)"); empty for ids without one.
QString GetFileFormatName(short format, short bits);
// The name of a colour depth ("256色"); 0 stands for grey scale, and so do 8 bits
// in the formats whose 8-bit pictures are grey. Empty for other depths.
QString GetColorDepthName(short format, short bits);

// 1 for the lossy formats that take a quality factor, else 0.
int FormatHasQuality(short format);
// Fills the mask of the depths offered for saving the format (bit 0 = 1 bit,
// bits 1 to 6 = 2 to 7 bits, bit 7 = 8 bits, bit 8 = 16 bits, bit 9 = 24 bits,
// bit 10 = 32 bits, bit 15 = 8-bit grey scale) and returns false; for an id not in
// the table the mask is 0 and the result true.
bool GetFormatColorDepths(short format, quint32* mask);

// The five common save formats and all 61, each as its description with the
// format id as item data.
void FillCommonFormatCombo(QComboBox* combo);
void FillAllFormatCombo(QComboBox* combo);
// Empties and fills the depth combo from a mask and the compression combo from
// the quality flag (either may be null).
void FillDepthAndCompressionCombos(
    QComboBox* depthCombo, QComboBox* compressionCombo, quint32 mask, int qualityFlag);

// -1 for an empty title, the 1-based byte position (code page 932, a character
// without a CP932 form counting two) of the first forbidden character, else 0.
// Characters without a CP932 form are valid.
int CheckTitleChars(const QString& title);
// -1 empty title, -3 empty extension, -5 too long for a name and its ".txt" side
// file, the byte position of a forbidden character in the title, or 1000 plus its
// position in the extension; 0 when acceptable.
int CheckFileNameChars(const QString& title, const QString& extension);

// The thumbnail size of a picture from its pixel size and resolution (dots per
// inch): its printed shape at 12.5 pixels per inch, between 78 and 210 pixels on
// the longer side, at least 3 on each.
void ComputeThumbSize(int width, int height, int xres, int yres, int* thumbWidth, int* thumbHeight);

// The resolution of the picture the control holds; the file name is not used.
void GetImageResolution(const QString& fileName, const CLead* control, short* xres, short* yres);
