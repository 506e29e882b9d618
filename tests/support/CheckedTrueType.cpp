// stb_truetype built into the programs that hand it damaged fonts (the
// glyph atlas tests and the font fuzz target), with AddressSanitizer, so
// that a read past a font's bytes fails there instead of passing unseen
// inside the system library. Its assertions stay on, as they are in the
// library the trainer links.
#undef NDEBUG
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
