// The after-action review's form ("res/Dialogs/AAR.form") and the files it
// names: its theme, the theme's atlas and the pictures of its image
// controls. The engine takes a file of these that it cannot open, a form
// or theme that is none, or one that lacks a control, a style or a picture,
// as a warning on stderr at most and a form that shows less; the review
// needs every part. So the files are looked at before the engine reads
// them, and the form it makes is checked for what the review uses. Main
// thread only.
#pragma once

#include <string>

namespace gameplay {
class Form;
}

// The install file at fault (its path as the engine was given it, relative
// to the working folder) and why, in words for the log.
struct ReviewFormDamage {
    std::string file;
    std::string reason;
};

// The form at `path` (count 1, the caller's) with the slider "videoPosition"
// and the image controls "playButton" and "pauseButton", each showing a
// picture, in the styles of the form's own theme, which give the slider its
// four parts in every state. Null, with the first file at fault in
// `damage`, when a file is missing or unreadable, holds no form or theme,
// or lacks any of that; the engine then has not been given the file, so it
// has said nothing. A file the engine cannot decode (a picture cut short, a
// line it cannot parse) ends the program as the engine ends it, with the
// file being read named as the reason's context.
gameplay::Form* loadReviewForm(const char* path, ReviewFormDamage& damage);
