// Any bytes as a ".form" file and the theme it may name ("t.theme", the
// input's second part, over a small atlas): the theme read alone, then the
// form made, laid out, updated and handed a few pointer and key events,
// then the same file made into a virtual gamepad that steers the form, and
// last the trainer's look at the form and the files it names before it lets
// the engine make its review of them. Fatal errors on malformed keywords
// are the reader's designed answer.
#include "EngineFuzz.h"
#include "FuzzSupport.h"
#include "UiGlStandIn.h"
#include "input/Gamepad.h"
#include "math/Vector2.h"
#include "run/ReviewForm.h"
#include "ui/ControlFactory.h"
#include "ui/Form.h"
#include "ui/Theme.h"

namespace {

// The review theme's 64 x 32 atlas.
const unsigned char kAtlas[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x40, 0x00, 0x00, 0x00, 0x20, 0x08, 0x06, 0x00, 0x00, 0x00, 0xa2, 0x9d, 0x7e, 0x84, 0x00, 0x00, 0x00,
    0x5e, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0xed, 0xd5, 0x41, 0x0d, 0xc0, 0x40, 0x08, 0x45, 0x41, 0x74, 0xae,
    0x88, 0x95, 0x83, 0x1c, 0x34, 0xad, 0x83, 0x36, 0xb5, 0x50, 0x7a, 0x21, 0x9d, 0x97, 0x7c, 0x01, 0xcc, 0x85,
    0x58, 0x6b, 0x5d, 0x9d, 0x65, 0x66, 0x6b, 0x7b, 0xef, 0xd6, 0xa2, 0xdb, 0x73, 0xc4, 0x39, 0xe7, 0xd5, 0xbe,
    0x00, 0xa8, 0xaa, 0xd6, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x64, 0x80, 0xf1, 0x6f, 0x30, 0xa6, 0x07, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xfe, 0x0a, 0xd0, 0x59, 0x48,
    0x92, 0x24, 0x0d, 0xed, 0x06, 0x0d, 0xbd, 0x10, 0x61, 0x2e, 0x27, 0x0f, 0x33, 0x00, 0x00, 0x00, 0x00, 0x49,
    0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    fuzz::catchEngineFatal();
    fuzz::installUiGlStandIn();
    const std::vector<std::string_view> parts = fuzz::split(data, size, 2);
    // the atlas serves as the review's play and pause pictures as well
    for (const char* picture : {"t.png", "play.png", "pause.png"})
        fuzz::writeFile(picture, {reinterpret_cast<const char*>(kAtlas), sizeof kAtlas});
    // A theme that met a fatal error stays cached under its path: each input
    // gets its own name for the theme read alone.
    static unsigned int count = 0;
    const std::string alone = "alone" + std::to_string(count++) + ".theme";
    fuzz::writeFile(alone, parts[1]);
    fuzz::writeFile("t.theme", parts[1]);
    fuzz::writeFile("input.form", parts[0]);
    try {
        if (gameplay::Theme* theme = gameplay::Theme::create(alone.c_str())) {
            theme->getStyle("Slider");
            theme->getEmptyStyle();
            theme->release();
        }
        fuzz::removeAll(alone);
        if (gameplay::Form* form = gameplay::Form::create("input.form")) {
            form->update(0.016f);
            for (int y : {0, 30, 300})
                for (int x : {0, 30, 300}) {
                    gameplay::Form::routeMouseEvent(0, x, y, 0);
                    gameplay::Form::routeMouseEvent(7, x + 5, y + 5, 0);
                    gameplay::Form::routeMouseEvent(1, x + 5, y + 5, 0);
                    gameplay::Form::routeTouchEvent(0, x, y, 3);
                    gameplay::Form::routeTouchEvent(1, x, y, 3);
                }
            gameplay::Form::routeKeyEvent(2, 9);
            gameplay::Form::routeKeyEvent(0, 4179);
            gameplay::Form::routeKeyEvent(2, 'a');
            gameplay::Form::routeMouseEvent(8, 30, 30, 2);
            form->update(0.016f);
            // The same file as a gamepad: its sticks and buttons, read
            // and routed to the form's first control.
            if (gameplay::Gamepad* pad = gameplay::Gamepad::add("input.form")) {
                for (int contact = 4; contact < 7; ++contact)
                    gameplay::Form::routeTouchEvent(0, 10 * contact, 10 * contact, static_cast<unsigned int>(contact));
                if (form->getControlCount() > 0)
                    gameplay::Form::setFocusControl(form->getControl(0));
                for (unsigned int mapping = 0; mapping < 20; ++mapping)
                    pad->isButtonDown(static_cast<gameplay::Gamepad::ButtonMapping>(mapping));
                gameplay::Vector2 value;
                for (unsigned int index = 0; index < 3; ++index)
                    pad->getJoystickValues(index, &value);
                gameplay::Form::routeGamepadEvent(pad);
                gameplay::Form::updateAll(0.016f);
            }
            gameplay::Form::setFocusControl(nullptr);
            gameplay::Gamepad::deleteAll();
            form->release();
        }
        ReviewFormDamage damage;
        if (gameplay::Form* review = loadReviewForm("input.form", damage))
            review->release();
    } catch (const fuzz::EngineFatal&) {
        gameplay::Form::setFocusControl(nullptr);
        gameplay::Gamepad::deleteAll();
    }
    gameplay::ControlFactory::finalize();
    gameplay::Theme::finalize();
    return 0;
}
