#pragma once
// The pictures of the bar buttons: the desktop's icon theme where it has a
// picture for the command, else one drawn by the program itself; one strip per
// bar on a magenta key colour that becomes transparent, in three states:
// normal, disabled and hot.
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

struct ToolBarDef;

enum class ToolBarImageState { Normal, Disabled, Hot };

// The strip of `def.imageCount` pictures of `def.imageSize`, side by side, on the
// magenta key colour.
QImage ToolBarStrip(const ToolBarDef& def, ToolBarImageState state);

// One icon per picture of the bar: the normal picture, the disabled one for the
// disabled mode and the hot one for the active mode, magenta made transparent.
std::vector<QIcon> LoadToolBarImages(const ToolBarDef& def);

// The themed picture of a button (freedesktop icon theme, Breeze where the
// desktop names none); a null icon for buttons that keep a picture of ours.
QIcon ThemedToolBarIcon(int id);

// Makes the desktop's icon theme (Breeze where none is named) the one themed
// and standard pictures come from. Called before the bars are made: a bar's
// own buttons take their standard pictures when they are made.
void UseIconTheme();

// The tooltip of a button: its command's text.
QString ToolBarTip(int id);

// The key colour of the strips.
inline constexpr unsigned kToolBarKeyColor = 0xFF00FF;
