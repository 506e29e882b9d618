// The pictures the sample skin uses, drawn with cairo into a folder: a
// window frame with a title band, rounded buttons and a combo box to be
// stretched as nine-slices, and the check box states.
#pragma once

#include <cairo.h>

#include <cmath>
#include <tuple>
#include <string>

namespace sample {

// Adds a closed rounded rectangle as a new sub-path, corner by corner. In cairo's y-down space the
// angles run clockwise, so the arcs go top right, bottom right, bottom left, top left. The radius
// r must not exceed half of w or h, or neighbouring arcs cross.
inline void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // Without a fresh sub-path, cairo_arc would first draw a line from any current point already
    // on the path to the start of the first arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Makes a transparent ARGB32 surface of w by h pixels and hands a context on it to draw. It then
// destroys the context and writes the surface to path as a PNG, so all drawing is in the file.
template <class Draw>
inline void png(const std::string& path, int w, int h, Draw draw)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

inline void writeImages(const std::string& folder)
{
    png(folder + "/Frame.png", 64, 64, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.94, 0.95, 0.97);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0.16, 0.32, 0.55);
        cairo_rectangle(cr, 0, 0, 64, 36);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.10, 0.20, 0.35);
        cairo_set_line_width(cr, 2);
        cairo_rectangle(cr, 1, 1, 62, 62);
        cairo_stroke(cr);
    });
    // The normal and hot buttons share one shape and outline and differ only in their fill colour.
    for (auto [name, r, g, b] : {std::tuple{"Button.png", 0.20, 0.45, 0.75}, std::tuple{"ButtonHot.png", 0.30, 0.58, 0.90}})
        png(folder + "/" + name, 24, 24, [&](cairo_t* cr) {
            // The half-pixel offset puts the 1-wide outline on pixel centres. The shape runs from
            // 0.5 to 23.5, so the stroke stays inside the 24-pixel image.
            roundedRect(cr, 0.5, 0.5, 23, 23, 6);
            cairo_set_source_rgb(cr, r, g, b);
            // fill_preserve keeps the path, so the outline is stroked along the same shape that
            // was just filled.
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 0.08, 0.18, 0.32);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        });
    png(folder + "/Combo.png", 40, 24, [](cairo_t* cr) {
        roundedRect(cr, 0.5, 0.5, 39, 23, 4);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.48, 0.55, 0.63);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.85, 0.90, 0.96);
        // The pale arrow band covers x 16 to 39 and y 1 to 23, inside the outer outline but
        // painted over its left part.
        cairo_rectangle(cr, 16, 1, 23, 22);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        // The apex at 27.5 sits halfway between 22 and 33, so the arrow points straight down.
        cairo_move_to(cr, 22, 9);
        cairo_line_to(cr, 33, 9);
        cairo_line_to(cr, 27.5, 15);
        cairo_close_path(cr);
        cairo_fill(cr);
    });
    for (bool checked : {false, true})
        png(folder + (checked ? "/OptionClick.png" : "/OptionNormal.png"), 18, 18, [&](cairo_t* cr) {
            roundedRect(cr, 0.5, 0.5, 17, 17, 3);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 0.2, 0.35, 0.55);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
            if (checked) {
                // The tick is stroked in the border colour, which is still the source, only
                // thicker.
                cairo_set_line_width(cr, 2.5);
                cairo_move_to(cr, 4, 9);
                cairo_line_to(cr, 8, 13);
                cairo_line_to(cr, 14, 5);
                cairo_stroke(cr);
            }
        });
}

}  // namespace sample
