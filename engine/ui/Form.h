// The top level of a UI: a container read from a ".form" file, drawn in
// window space or, attached to a scene node, on a plane in the scene. The
// class also owns the one routing of the program: key, mouse, touch and
// resize events reach the forms before the game, with the keyboard focus
// and the table of pressed and hovered controls (one entry per contact,
// the mouse being contact 0). The routing holds references on the form and
// the control it delivers to, so a listener may release either. Forms are
// drawn by their owners. Main thread only.
#pragma once

#include <vector>

#include "math/Matrix.h"
#include "scene/Drawable.h"
#include "ui/Container.h"

namespace gameplay {

class Vector3;

class Form : public Drawable, public Container {
    friend class Control;

public:
    static constexpr unsigned int MAX_CONTACT_INDICES = 10;

    // Count 1, owned by the caller; null after a warning.
    static Form* create(const char* path);

    const char* getTypeName() const override { return "Form"; }
    bool isForm() const override { return true; }

    // Draws the form; the number of batches flushed (with batching) or of
    // draw calls.
    unsigned int draw(bool wireframe = false) override;
    Drawable* clone(NodeCloneContext& context) override;

    void startBatch(SpriteBatch* batch);
    void finishBatch(SpriteBatch* batch);
    bool isBatchingEnabled() const { return _batched; }
    void setBatchingEnabled(bool enabled) { _batched = enabled; }

    void update(float elapsedTime) override;

    static Control* getFocusControl();
    static void setFocusControl(Control* control);

    // The routing; each returns whether a form consumed the event.
    static bool routeKeyEvent(int evt, int key);
    static bool routeMouseEvent(int evt, int x, int y, int wheelDelta);
    static bool routeTouchEvent(int evt, int x, int y, unsigned int contactIndex);
    static void routeResizeEvent();
    // The pad's direction buttons and left stick move the focus (at most
    // once per 300 ms while held); its right stick scrolls the focused
    // scrolling container. True while a direction is held or the pad
    // scrolls.
    static bool routeGamepadEvent(Gamepad* gamepad);
    // Routes gamepad 0 (when there is one), then updates every enabled,
    // visible form.
    static void updateAll(float elapsedTime);
    // Hands the routing to the platform layer and the frame (game start-up).
    static void installRouting();

    static void controlDisabled(Control* control);
    static void verifyRemovedControlState(Control* control);

    // The control under the point, searched over the forms from the last made;
    // the point is converted into the form that holds it.
    static Control* findInputControl(int* x, int* y, bool needsFocus, unsigned int contactIndex);
    static Control* findInputControl(Control* control, int x, int y, bool needsFocus);
    static bool convertScreenToFormPoint(Control* control, int* x, int* y);
    bool projectPoint(int x, int y, Vector3* point);

protected:
    using Container::draw;
    Form();
    ~Form() override;

    void initialize(const char* typeName, Theme::Style* style, Properties* properties) override;
    void setNode(Node* node) override;

private:
    static bool routePointer(bool mouse, int evt, int x, int y, int parameter);
    // Each returns the control with one reference held for the caller.
    static Control* handlePointerPressRelease(int* x, int* y, bool pressed, unsigned int contactIndex);
    static Control* handlePointerMove(int* x, int* y, unsigned int contactIndex);
    static Control* updateHover(int* x, int* y, unsigned int contactIndex);
    static void setStoredState(Control* control, State state);
    static void scrollIntoView(Container* container, Control* control);

    Matrix _projectionMatrix;
    std::vector<SpriteBatch*> _batches;
    bool _batched;
};

}  // namespace gameplay
