// GL for the fuzz targets that make textures, fonts, themes and forms
// without a context: uploads read every byte they are handed (so an over-read by a
// reader shows), shaders compile and link, and nothing is drawn. The
// engine's shader files are written into the working folder.
#pragma once

namespace fuzz {

// Points GLEW's entry points at the stand-ins and writes the shaders.
void installUiGlStandIn();

}  // namespace fuzz
