#pragma once

#include <QIcon>

// The 16 x 16 pictures on the window's buttons, and the program's icon.
enum class Glyph { Stop, Play, Clear, Add };

QIcon glyphIcon(Glyph glyph);
QIcon programIcon();
