// What stb_truetype reads of a font, checked against the font's bytes before
// it reads it. stb trusts every offset, count and glyph index in the file,
// and the GUI font is a file anyone can replace (GUI/<language>.ttf), so
// nothing of it reaches stb unchecked. Only TrueType outlines (glyf) pass:
// stb reads CFF outlines as if the table were 512 MB long.
#pragma once

#include <stb_truetype.h>

// Each check gives the reason it refuses the font, a clause for the log
// ("its outlines are CFF, not TrueType"), or null when the font passes.

// Before stbtt_InitFont: a single TrueType font whose table directory lies
// inside the data and holds, inside the data, every table stb needs
// (cmap, glyf, head, hhea, hmtx, loca, maxp) at the sizes stb reads, and a
// Unicode character map, without which stb takes no font.
const char* trueTypeDirectoryRefusal(const unsigned char* data, int dataSize);

// After stbtt_InitFont on data that passed the directory check: the
// character map stb chose, the horizontal metrics and every glyph's outline
// (compound glyphs to their leaves) stay inside their tables, for every glyph
// index below the font's glyph count. A kerning table ("kern" or "GPOS")
// that would lead stb outside its table is switched off instead of refused:
// the text is then drawn without that table's kerning.
const char* trueTypeTablesRefusal(stbtt_fontinfo* font);

// Whether every point of the glyph's outline, as stb makes it, lies inside
// the box the glyph's header gives. stb sizes the glyph's bitmap by that
// box, and its rasteriser stops on an assertion for some points outside
// it. True for a glyph without an outline. The font must have passed both
// checks above.
bool trueTypeOutlineInsideBox(const stbtt_fontinfo* font, int glyph);
