/*
 * Checks the files of the review's form before the engine reads them, then has the engine build
 * the form and checks the result for the controls, styles and slider images the review uses. One
 * ReviewFiles object carries a single load. lookAtForm parses the form file and keeps its top
 * namespace, which lookAtPictures walks and usable reads again for control styles. Each check
 * returns false at the first problem, after fault has written it into the caller's damage, so the
 * checks chain with && and || and nothing runs after a failure.
 */
#include "run/ReviewForm.h"

#include <cstdio>
#include <memory>
#include <strings.h>

#include "core/FileSystem.h"
#include "core/Logger.h"
#include "core/Properties.h"
#include "ui/Form.h"
#include "ui/ImageControl.h"
#include "ui/Slider.h"
#include "ui/Theme.h"

namespace {

using gameplay::Properties;

// The controls the run finds by id, and the style the engine gives each
// when the form names none (its type's name).
struct UsedControl {
    // Used both as the control's id for findControl and as the namespace id looked up in the form
    // file for its style.
    const char* id;
    bool slider;  // else an image control
    // Also used when the control's namespace is not found in the form file.
    const char* defaultStyle;
};
// usable walks this list twice, first for the controls and then for their styles; the slider
// entry's style is the one named when a slider image is missing.
const UsedControl kUsedControls[] = {
    {"videoPosition", true, "Slider"}, {"playButton", false, "Image"}, {"pauseButton", false, "Image"}};

// What the slider draws; it draws nothing when one is missing.
const char* const kSliderParts[] = {"minCap", "maxCap", "track", "marker"};

// Each of the four slider parts must resolve in each of these five states, so usable makes 20
// image lookups.
const gameplay::Control::State kStates[] = {gameplay::Control::NORMAL, gameplay::Control::FOCUS,
                                            gameplay::Control::ACTIVE, gameplay::Control::DISABLED,
                                            gameplay::Control::HOVER};

// Case-insensitive, so a namespace written "Form" or "FORM" matches "form".
bool named(const Properties* space, const char* name) { return strcasecmp(space->getNamespace(), name) == 0; }

// The namespace a form or theme file stands for, as the engine picks it:
// the top, or the first below a top without a name; null when that is not
// a `kind`.
Properties* topOf(Properties* file, const char* kind)
{
    // A file whose top namespace has a name is taken as it is; an unnamed top is rewound and its
    // first child is taken instead.
    Properties* top = file;
    if (!*file->getNamespace()) {
        file->rewind();
        top = file->getNextNamespace();
    }
    // top is null when an unnamed top has nothing below it.
    return top && named(top, kind) ? top : nullptr;
}

// The file `key` of `space` names, as the engine finds it; where it is
// looked for beside `describedIn` when it is found nowhere. Empty when the
// value is.
std::string namedFile(const Properties* space, const char* key, const std::string& describedIn)
{
    // getPath gives the path as the engine resolves it, when it finds the file.
    std::string path;
    if (space->getPath(key, &path))
        return path;
    const std::string value = space->getString(key, "");
    // An empty value comes back empty so that the caller reports it as naming nothing; an absolute
    // path is returned unchanged.
    if (value.empty() || value[0] == '/')
        return value;
    // A relative value is looked for in the folder of the file that names it, joined to the
    // directory name as getDirectoryName returns it.
    return gameplay::FileSystem::getDirectoryName(describedIn.c_str()) + value;
}

// A value the engine reads as a rectangle and warns about when it cannot.
bool fourNumbers(const char* value)
{
    // Only the count of conversions matters, so all four numbers go into one scratch float.
    float n;
    // "1,2,3" converts 3 and fails; "1,2,3,4x" converts 4 and passes, because text after the
    // fourth number is ignored; a null value fails.
    return value && std::sscanf(value, "%f,%f,%f,%f", &n, &n, &n, &n) == 4;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// One load of one form: the checks run in the order load calls them, and the first failure is the
// only one written to damage.
class ReviewFiles {
public:
    // damage is kept by reference and written in place, so it must outlive the object.
    ReviewFiles(const char* form, ReviewFormDamage& damage) : formFile(form), damage(damage) {}

    gameplay::Form* load()
    {
        // Covers the whole load, Form::create included, so an engine fatal error during it names
        // the form file.
        const gameplay::FatalContext loading("Unable to load " + formFile);
        // The files are looked at first so that a bad one is reported here instead of reaching the
        // engine.
        if (!lookAtForm())
            return nullptr;
        gameplay::Form* form = gameplay::Form::create(formFile.c_str());
        if (!form) {
            fault(formFile, "the engine made no form of it");
            return nullptr;
        }
        // The form made here holds the only count, so it is released before null is returned.
        if (!usable(form)) {
            form->release();
            return nullptr;
        }
        return form;
    }

private:
    // Returns false so a caller can write return fault(...) or end a chain with || fault(...).
    bool fault(const std::string& file, const std::string& reason)
    {
        damage = {file, reason};
        return false;
    }

    bool readable(const std::string& file)
    {
        const std::string problem = gameplay::FileSystem::whyUnreadable(file.c_str());
        // An empty problem means the file can be read; otherwise the engine's reason is recorded.
        return problem.empty() || fault(file, problem);
    }

    // A line the engine cannot parse ends the program here, the file named.
    static std::unique_ptr<Properties> describe(const std::string& file)
    {
        const gameplay::FatalContext reading("Unable to load " + file);
        // The result may be null, which every caller checks before use.
        return std::unique_ptr<Properties>(Properties::create(file.c_str()));
    }

    bool lookAtForm()
    {
        if (!readable(formFile))
            return false;
        // formText is a member because formTop points into it and usable reads formTop after
        // Form::create.
        formText = describe(formFile);
        formTop = formText ? topOf(formText.get(), "form") : nullptr;
        if (!formTop)
            return fault(formFile, "it holds no form");
        // A relative theme path is taken from the form file's folder.
        themeFile = namedFile(formTop, "theme", formFile);
        if (themeFile.empty())
            return fault(formFile, "it names no theme");
        // Checks the theme and its atlas before the form's pictures; each stops the chain on its
        // first fault.
        return readable(themeFile) && lookAtTheme() && lookAtPictures(formTop);
    }

    bool lookAtTheme()
    {
        // Unlike the form's, the theme's parse tree is dropped when this returns.
        const std::unique_ptr<Properties> text = describe(themeFile);
        Properties* top = text ? topOf(text.get(), "theme") : nullptr;
        if (!top)
            return fault(themeFile, "it holds no theme");
        const std::string atlas = namedFile(top, "texture", themeFile);
        if (atlas.empty())
            return fault(themeFile, "it names no texture");
        if (!readable(atlas))
            return false;
        // Rewinding restarts top's walk over its children, whatever topOf's walk left behind.
        top->rewind();
        while (Properties* space = top->getNextNamespace()) {
            // image and skin namespaces carry their region themselves; an imageList holds its
            // images one level down and is walked on its own.
            if (named(space, "image") || named(space, "skin")) {
                if (!regionReads(space))
                    return false;
            } else if (named(space, "imageList")) {
                space->rewind();
                while (Properties* image = space->getNextNamespace())
                    if (!regionReads(image))
                        return false;
            }
        }
        return true;
    }

    bool regionReads(const Properties* image)
    {
        // A namespace without a region passes; one with a region passes only if it reads as four
        // numbers.
        return !image->exists("region") || fourNumbers(image->getString("region")) ||
               fault(themeFile, "the region of " + quoted(image->getId()) + " is not four numbers");
    }

    // The pictures of the image controls the form's containers make.
    bool lookAtPictures(Properties* container)
    {
        // Recurses into nested containers; each container is rewound before its own walk.
        container->rewind();
        while (Properties* space = container->getNextNamespace()) {
            if (named(space, "container")) {
                if (!lookAtPictures(space))
                    return false;
                continue;
            }
            if (!named(space, "image") && !named(space, "imageControl"))
                continue;
            const std::string id = quoted(space->getId());
            // A control without path passes here; the three controls the review uses are checked
            // for a picture later by hasImage.
            if (space->exists("path")) {
                // A relative picture path is taken from the form file's folder, not the theme's.
                const std::string picture = namedFile(space, "path", formFile);
                if (picture.empty())
                    return fault(formFile, "the image control " + id + " names no picture");
                if (!readable(picture))
                    return false;
            }
            for (const char* region : {"srcRegion", "dstRegion"})
                if (space->exists(region) && !fourNumbers(space->getString(region)))
                    return fault(formFile, std::string("the ") + region + " of " + id + " is not four numbers");
        }
        return true;
    }

    // What the engine made of the files has every part the review uses.
    bool usable(gameplay::Form* form)
    {
        // Kept after the first loop because the slider's images are checked last.
        gameplay::Slider* slider = nullptr;
        for (const UsedControl& used : kUsedControls) {
            gameplay::Control* control = form->findControl(used.id);
            if (used.slider) {
                // dynamic_cast yields null both when no control has the id and when it is not a
                // slider, so one message covers both.
                slider = dynamic_cast<gameplay::Slider*>(control);
                if (!slider)
                    return fault(formFile, "it has no slider " + quoted(used.id));
                continue;
            }
            const auto* image = dynamic_cast<gameplay::ImageControl*>(control);
            if (!image)
                return fault(formFile, "it has no image control " + quoted(used.id));
            if (!image->hasImage())
                return fault(formFile, "the image control " + quoted(used.id) + " names no picture");
        }

        // A style the theme lacks leaves a control the theme's empty one.
        gameplay::Theme* theme = form->getStyle()->getTheme();
        // The form's style defaults to "Form" when the form file names none.
        const std::string formStyle = formTop->getString("style", "Form");
        if (!theme->getStyle(formStyle.c_str()))
            return fault(themeFile, "it has no style " + quoted(formStyle));
        std::string sliderStyle;
        for (const UsedControl& used : kUsedControls) {
            // Looked up by id in the form file's parsed text, not in the form the engine built.
            const Properties* space = formTop->getNamespace(used.id, false, true);
            const std::string style = space ? space->getString("style", used.defaultStyle) : used.defaultStyle;
            if (!theme->getStyle(style.c_str()))
                return fault(themeFile, "it has no style " + quoted(style));
            // Kept only to name the slider's style in the message below.
            if (used.slider)
                sliderStyle = style;
        }
        for (const gameplay::Control::State state : kStates)
            for (const char* part : kSliderParts) {
                const gameplay::Theme::ThemeImage* image = slider->getImage(part, state);
                // The theme's empty image means the style has no such part; a region with zero or
                // negative width or height draws nothing.
                if (image == theme->getEmptyImage() || image->getRegion().width <= 0 ||
                    image->getRegion().height <= 0)
                    return fault(themeFile,
                                 "its style " + quoted(sliderStyle) + " gives the slider no image " + quoted(part));
            }
        return true;
    }

    // The path as given by the caller, reused for every message about the form.
    const std::string formFile;
    ReviewFormDamage& damage;
    std::unique_ptr<Properties> formText;
    // Points into formText and is null until lookAtForm finds a form.
    Properties* formTop = nullptr;
    std::string themeFile;
};

}  // namespace

gameplay::Form* loadReviewForm(const char* path, ReviewFormDamage& damage)
{
    // The checker lives only for this call.
    return ReviewFiles(path, damage).load();
}
