/*
 * Forms are top-level containers read from a properties file and kept in a file-level list in
 * creation order. Each one draws either on screen through an orthographic projection or on a scene
 * node through the active camera. Input arrives through static functions that installRouting hands
 * to FormRouting. Keys go from the focused control up through its parents, while mouse and touch
 * pass a per-contact table of the pressed or hovered control and then climb the target's parent
 * chain; the first gamepad moves focus and scrolls. The focus, that table, the shift state and the
 * gamepad timing are shared by all forms, and handlers hold references on what they walk because
 * listeners may release controls or forms.
 */
#include "ui/Form.h"

#include <algorithm>
#include <memory>
#include <strings.h>

#include "core/Base.h"
#include "core/Properties.h"
#include "game/FormRouting.h"
#include "game/Game.h"
#include "game/GameLink.h"
#include "graphics/SpriteBatch.h"
#include "input/Gamepad.h"
#include "math/Plane.h"
#include "math/Ray.h"
#include "math/Vector3.h"
#include "platform/Platform.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "ui/PixelBound.h"

namespace gameplay {

namespace {

// Every form in creation order (not owning: a form leaves when destroyed).
std::vector<Form*> forms;
// The one focused control across all forms, held without a reference; controlDisabled and
// verifyRemovedControlState clear it.
Control* focusControl = nullptr;
// For each contact index, the control currently pressed (ACTIVE) or hovered (HOVER); the mouse
// uses slot 0. Entries hold no reference.
Control* pointerTable[Form::MAX_CONTACT_INDICES] = {};
bool shiftDown = false;
// Game time of the last focus move by a gamepad (0: none), and whether a
// gamepad stick is scrolling a container.
double lastGamepadFocusMove = 0;
bool gamepadScrolling = false;

// A stick counts as pushed when it is past 0.75 in either direction. The repeat delay is compared
// with differences of Game::getAbsoluteTime values, and the scroll speed multiplies the stick's
// deflection.
const float GAMEPAD_STICK_THRESHOLD = 0.75f;
const double GAMEPAD_FOCUS_REPEAT_MS = 300.0;
const float GAMEPAD_SCROLL_SPEED = 600.0f;

const int KEY_ESCAPE = 27;
const int KEY_TAB = 9;
const int KEY_SHIFT = 225;

// References held on a set of forms while the routing walks them.
class HeldForms {
public:
    // The list is copied so that forms created or destroyed by handlers do not disturb the walk;
    // the references keep every copied form alive until the walk ends.
    HeldForms() : _forms(forms)
    {
        for (Form* form : _forms)
            form->addRef();
    }
    ~HeldForms()
    {
        for (Form* form : _forms)
            form->release();
    }
    const std::vector<Form*>& get() const { return _forms; }

private:
    std::vector<Form*> _forms;
};

// A form held by HeldForms may have left the list during the walk, and callers skip such forms.
bool isListed(const Form* form)
{
    return std::find(forms.begin(), forms.end(), form) != forms.end();
}

// Whether a control whose absolute clip bounds are `clip` is under the
// point (edges included). A control clipped away entirely has the clip
// (0, 0, 0, 0) and is under no point, not even the window's corner.
bool under(const Rectangle& clip, float x, float y)
{
    return clip.width > 0 && clip.height > 0 && x >= clip.x && x <= clip.x + clip.width && y >= clip.y &&
           y <= clip.y + clip.height;
}

// A point relative to a control's corner. A file may place a control so
// far out that the difference leaves the int range.
int relativeTo(int point, float corner)
{
    return pixelsToInt(static_cast<float>(point) - corner);
}

}  // namespace

// Marks the control dirty and sets the state without notifying listeners; the pointer routing
// sends listener events itself.
void Form::setStoredState(Control* control, State state)
{
    control->setDirty(DIRTY_STATE);
    control->_state = state;
}

// Batching defaults on; create overrides it with batchingEnabled.
Form::Form() : _batched(true)
{
}

// Focus and pointer-table entries are not touched here.
Form::~Form()
{
    const auto it = std::find(forms.begin(), forms.end(), this);
    if (it != forms.end())
        forms.erase(it);
}

Form* Form::create(const char* path)
{
    // The form, its description and its theme are held here until the
    // form is whole: building its controls may end in a fatal error.
    RefHolder<Form> form(new Form());
    // A null path or an unreadable file yields no properties, a warning and null; the RefHolder
    // then drops the new form.
    const std::unique_ptr<Properties> properties(path ? Properties::create(path) : nullptr);
    if (!properties) {
        ENGINE_WARN("Failed to load properties file for Form.");
        return nullptr;
    }
    Properties* root = properties.get();
    // A file whose top level has an empty namespace name is read from its first nested namespace,
    // which must be named form in any letter case.
    if (!*properties->getNamespace()) {
        properties->rewind();
        root = properties->getNextNamespace();
    }
    if (!root || strcasecmp(root->getNamespace(), "form") != 0) {
        ENGINE_WARN("Invalid properties file for form: %s", path);
        return nullptr;
    }
    Theme* theme = nullptr;
    std::string themePath;
    if (root->exists("theme") && root->getPath("theme", &themePath))
        theme = Theme::create(themePath.c_str());
    // A missing or unloadable theme falls back to the default. A theme loaded here loses create's
    // reference when create returns, and the default theme is never released here.
    const bool ownTheme = theme != nullptr;
    if (!theme)
        theme = Theme::getDefault();
    // The controls take their own references on the theme.
    const RefHolder<Theme> themeHeld(ownTheme && theme != Theme::getDefault() ? theme : nullptr);
    Theme::Style* style = nullptr;
    if (theme) {
        // Uses the style named by "style", or "Form" when that is absent; a name the theme lacks
        // gives the empty style.
        style = theme->getStyle(root->getString("style", "Form"));
        if (!style)
            style = theme->getEmptyStyle();
    }
    form->_batched = root->getBool("batchingEnabled", true);
    form->initialize("Form", style, root);
    // The caller receives the form's one reference.
    return form.release();
}

void Form::initialize(const char* typeName, Theme::Style* style, Properties* properties)
{
    Container::initialize(typeName, style, properties);
    // The form joins the list only after Container::initialize returns. A second layout pass runs
    // when the first returns true.
    forms.push_back(this);
    if (updateLayout(Vector2()))
        updateLayout(Vector2());
}

void Form::update(float elapsedTime)
{
    Container::update(elapsedTime);
    if (updateLayout(Vector2()))
        updateLayout(Vector2());
}

void Form::setNode(Node* node)
{
    Drawable::setNode(node);
    // Moving between screen and node space changes what the bounds mean, so they are recomputed.
    _dirtyBits |= DIRTY_BOUNDS;
}

Drawable* Form::clone(NodeCloneContext&)
{
    // Forms are not cloned with their node; the clone gets no drawable.
    return nullptr;
}

// --- drawing ---

unsigned int Form::draw(bool)
{
    // Nothing is drawn when the form is hidden or clipped to nothing. On a node, the world matrix
    // is flipped in y and shifted by the clip height so that rows counted downward land on the
    // node's plane, then combined with the camera's view-projection, or with identity when there
    // is no camera. On screen the depth buffer is cleared first, so the form covers the scene, and
    // the origin is top-left.
    if (!_visible || _absoluteClipBounds.width == 0 || _absoluteClipBounds.height == 0)
        return 0;
    if (_node) {
        Matrix world = _node->getWorldMatrix();
        world.scale(1, -1, 1);
        world.translate(0, -_absoluteClipBounds.height, 0);
        Scene* scene = _node->getScene();
        Camera* camera = scene ? scene->getActiveCamera() : nullptr;
        Matrix::multiply(camera ? camera->getViewProjectionMatrix() : Matrix::identity(), world, &_projectionMatrix);
    } else {
        if (Game* game = Game::getInstance())
            game->clear(Game::CLEAR_DEPTH, Vector4::zero(), 1, 0);
        const Rectangle viewport = GameLink::getViewport();
        Matrix::createOrthographicOffCenter(0, viewport.width, viewport.height, 0, 0, 1, &_projectionMatrix);
    }
    unsigned int count = Container::draw(this, _absoluteClipBounds);
    // With batching on, every batch started during this draw is finished once here, and the count
    // becomes the number of batches; otherwise the container's count stands.
    if (_batched) {
        for (SpriteBatch* batch : _batches)
            batch->finish();
        count = static_cast<unsigned int>(_batches.size());
        _batches.clear();
    }
    return count;
}

void Form::startBatch(SpriteBatch* batch)
{
    // A started batch is skipped, so each batch is projected and recorded once per frame.
    if (batch->isStarted())
        return;
    batch->setProjectionMatrix(_projectionMatrix);
    batch->start();
    if (_batched)
        _batches.push_back(batch);
}

void Form::finishBatch(SpriteBatch* batch)
{
    // In batched mode, finishing waits for draw.
    if (!_batched)
        batch->finish();
}

// --- focus ---

Control* Form::getFocusControl()
{
    return focusControl;
}

// The new control is stored before FOCUS_LOST is sent, so a listener that moves focus again
// cancels FOCUS_GAINED for this one. The parent records the control as active and, when it scrolls
// and has a viewport, scrolls the control into view.
void Form::setFocusControl(Control* control)
{
    Control* old = focusControl;
    focusControl = control;
    if (old) {
        old->setDirty(2);
        old->notifyListeners(Control::Listener::FOCUS_LOST);
    }
    if (control && focusControl == control) {
        control->setDirty(2);
        control->notifyListeners(Control::Listener::FOCUS_GAINED);
        if (Container* parent = control->_parent) {
            parent->_activeControl = control;
            if (parent->_scroll != SCROLL_NONE && !parent->_viewportBounds.isEmpty())
                scrollIntoView(parent, control);
        }
    }
}

void Form::scrollIntoView(Container* container, Control* control)
{
    const Rectangle& b = control->_bounds;
    const Rectangle& view = container->_viewportBounds;
    Vector2& scroll = container->_scrollPosition;
    const Vector2 before = scroll;
    if (b.x < -scroll.x)
        scroll.x = -b.x;
    else if (b.x + b.width > -scroll.x + view.width)
        scroll.x = -(b.x + b.width - view.width);
    if (b.y < -scroll.y)
        scroll.y = -b.y;
    else if (b.y + b.height > -scroll.y + view.height)
        scroll.y = -(b.y + b.height - view.height);
    if (before.x != scroll.x || before.y != scroll.y) {
        container->_dirtyBits |= DIRTY_BOUNDS;
        container->setChildrenDirty(DIRTY_BOUNDS, true);
    }
}

void Form::controlDisabled(Control* control)
{
    // Clears focus when it is the control itself or when isChild holds for it.
    if (focusControl && (focusControl == control || focusControl->isChild(control)))
        setFocusControl(nullptr);
    // The control and everything inside it: a release after a form was
    // disabled must find nothing pressed.
    for (Control*& entry : pointerTable) {
        if (entry && (entry == control || entry->isChild(control))) {
            // Only the ACTIVE and HOVER states are reset; other stored states stay.
            if (entry->_state == ACTIVE || entry->_state == HOVER)
                setStoredState(entry, NORMAL);
            entry = nullptr;
        }
    }
}

void Form::verifyRemovedControlState(Control* control)
{
    // Unlike controlDisabled, this matches only the control itself, and it sets the state without
    // marking the control dirty.
    if (focusControl == control)
        focusControl = nullptr;
    for (Control*& entry : pointerTable) {
        if (entry == control) {
            entry = nullptr;
            if (control->_state == ACTIVE || control->_state == HOVER)
                control->_state = NORMAL;
        }
    }
}

// --- keys ---

bool Form::routeKeyEvent(int evt, int key)
{
    // Escape is never consumed. Shift is tracked on event codes 0 and 1 even without focus, and
    // Tab with code 2 tries a focus move before any handler sees the key; a failed move lets the
    // key through. Otherwise the key is offered up the focus chain, and the first enabled, visible
    // control that takes it wins.
    if (key == KEY_ESCAPE)
        return false;
    if (key == KEY_SHIFT) {
        if (evt == 0)
            shiftDown = true;
        else if (evt == 1)
            shiftDown = false;
    }
    if (!focusControl)
        return false;
    if (evt == 2 && key == KEY_TAB && focusControl->_parent) {
        if (focusControl->_parent->moveFocus(shiftDown ? PREVIOUS : NEXT))
            return true;
    }
    // Held while handlers run, which may release any of them.
    std::vector<Control*> chain;
    for (Control* c = focusControl; c; c = c->_parent) {
        c->addRef();
        chain.push_back(c);
    }
    bool consumed = false;
    for (Control* c : chain) {
        if (c->isEnabled() && c->isVisible() && c->keyEvent(evt, key)) {
            consumed = true;
            break;
        }
    }
    for (Control* c : chain)
        c->release();
    return consumed;
}

// --- pointers ---

bool Form::routeMouseEvent(int evt, int x, int y, int wheelDelta)
{
    // The wheel delta travels as the parameter; for touch the parameter is the contact index.
    return routePointer(true, evt, x, y, wheelDelta);
}

bool Form::routeTouchEvent(int evt, int x, int y, unsigned int contactIndex)
{
    return routePointer(false, evt, x, y, static_cast<int>(contactIndex));
}

bool Form::routePointer(bool mouse, int evt, int x, int y, int parameter)
{
    if (mouse && Platform::isMouseCaptured())
        return false;
    // Mouse codes 0, 3 and 5 count as presses for focus. Only codes 0 and 1 pass through the
    // pointer table, and the move codes (7 for mouse, 2 for touch) use capture and hover. Any
    // other event, and any of these that finds nothing, falls back to a plain hit test at the
    // original point. Every path returns the target with one added reference, which is dropped
    // once the chain holds its own.
    const bool press = mouse ? (evt == 0 || evt == 3 || evt == 5) : evt == 0;
    const unsigned int contact = mouse ? 0u : static_cast<unsigned int>(parameter);
    int tx = x, ty = y;
    Control* target = nullptr;
    if (evt == 0)
        target = handlePointerPressRelease(&tx, &ty, true, contact);
    else if (evt == 1)
        target = handlePointerPressRelease(&tx, &ty, false, contact);
    else if ((!mouse && evt == 2) || (mouse && evt == 7))
        target = handlePointerMove(&tx, &ty, contact);
    if (!target) {
        tx = x;
        ty = y;
        target = findInputControl(&tx, &ty, false, contact);
        if (target)
            target->addRef();
    }
    if (!target) {
        // Pressing on no control clears focus.
        if (press)
            setFocusControl(nullptr);
        return false;
    }

    std::vector<Control*> chain;
    for (Control* c = target; c; c = c->_parent) {
        c->addRef();
        chain.push_back(c);
    }
    target->release();
    // Focus goes to the nearest control in the chain that accepts it, starting with the target;
    // when none does, focus is cleared.
    if (press) {
        bool focused = false;
        for (Control* c : chain) {
            if (c->setFocus()) {
                focused = true;
                break;
            }
        }
        if (!focused)
            setFocusControl(nullptr);
    }

    bool consumed = false;
    for (Control* c : chain) {
        // Coordinates are made relative to each control's absolute corner. A mouse event that a
        // control ignores is offered again as touch with contact 0: code 0 stays 0, 1 stays 1 and
        // 7 becomes 2.
        const int lx = relativeTo(tx, c->_absoluteBounds.x);
        const int ly = relativeTo(ty, c->_absoluteBounds.y);
        if (mouse) {
            if (c->mouseEvent(evt, lx, ly, parameter)) {
                consumed = true;
                break;
            }
            const int asTouch = evt == 0 ? 0 : evt == 1 ? 1 : evt == 7 ? 2 : -1;
            if (asTouch >= 0 && c->touchEvent(asTouch, lx, ly, 0)) {
                consumed = true;
                break;
            }
        } else if (c->touchEvent(evt, lx, ly, contact)) {
            consumed = true;
            break;
        }
        // Next, the nearest scrolling container, starting with the control itself, gets a scroll
        // event. A control that consumes input events stops the walk even when nothing handled the
        // event.
        Container* scroller = nullptr;
        for (Control* s = c; s && !scroller; s = s->_parent) {
            if (s->isContainer() && static_cast<Container*>(s)->_scroll != SCROLL_NONE)
                scroller = static_cast<Container*>(s);
        }
        if (scroller) {
            const int sx = relativeTo(tx, scroller->_absoluteBounds.x);
            const int sy = relativeTo(ty, scroller->_absoluteBounds.y);
            if (mouse ? scroller->mouseEventScroll(evt, sx, sy, parameter)
                      : scroller->touchEventScroll(evt, sx, sy, contact)) {
                consumed = true;
                break;
            }
        }
        if (c->_consumeInputEvents) {
            consumed = true;
            break;
        }
    }
    for (Control* c : chain)
        c->release();
    return consumed;
}

Control* Form::handlePointerPressRelease(int* x, int* y, bool pressed, unsigned int contactIndex)
{
    // Indices past the table return null, so the caller falls back to a hit test. A press makes
    // the control under the point ACTIVE in its slot, resets the slot's previous control, and
    // sends PRESS every time. A release acts only on an ACTIVE slot: the state and slot are
    // cleared before RELEASE is sent, and CLICK follows only when the point is still over the
    // control and its parent is not scrolling, so a drag that scrolls does not click.
    if (contactIndex >= MAX_CONTACT_INDICES)
        return nullptr;
    Control*& entry = pointerTable[contactIndex];
    if (pressed) {
        Control* target = findInputControl(x, y, false, contactIndex);
        if (!target)
            return nullptr;
        target->addRef();
        if (!(entry == target && target->_state == ACTIVE)) {
            if (entry)
                setStoredState(entry, NORMAL);
            entry = target;
            setStoredState(target, ACTIVE);
        }
        target->notifyListeners(Control::Listener::PRESS);
        return target;
    }
    if (entry && entry->_state == ACTIVE) {
        Control* control = entry;
        control->addRef();
        convertScreenToFormPoint(control, x, y);
        setStoredState(control, NORMAL);
        entry = nullptr;
        control->notifyListeners(Control::Listener::RELEASE);
        if (under(control->_absoluteClipBounds, static_cast<float>(*x), static_cast<float>(*y)) &&
            (!control->_parent || !control->_parent->isScrolling()))
            control->notifyListeners(Control::Listener::CLICK);
        return control;
    }
    return updateHover(x, y, contactIndex);
}

Control* Form::handlePointerMove(int* x, int* y, unsigned int contactIndex)
{
    if (contactIndex >= MAX_CONTACT_INDICES)
        return nullptr;
    Control* entry = pointerTable[contactIndex];
    // While a contact is pressed, moves go to the pressed control wherever the point is, given in
    // its form's coordinates.
    if (entry && entry->_state == ACTIVE) {
        convertScreenToFormPoint(entry, x, y);
        entry->addRef();
        return entry;
    }
    return updateHover(x, y, contactIndex);
}

Control* Form::updateHover(int* x, int* y, unsigned int contactIndex)
{
    Control*& entry = pointerTable[contactIndex];
    Control* target = findInputControl(x, y, false, contactIndex);
    // Moving onto another control resets the old one to NORMAL, and moving over nothing clears the
    // slot. The target is returned with a reference, or null.
    if (target) {
        if (!(entry == target && target->_state == HOVER)) {
            if (entry)
                setStoredState(entry, NORMAL);
            entry = target;
            setStoredState(target, HOVER);
        }
        target->addRef();
    } else if (entry) {
        setStoredState(entry, NORMAL);
        entry = nullptr;
    }
    return target;
}

Control* Form::findInputControl(int* x, int* y, bool needsFocus, unsigned int)
{
    HeldForms held;
    const std::vector<Form*>& list = held.get();
    // Forms are searched from the most recently created backwards. Each form converts the point
    // into its own space, and the point is written back only on a hit. A form that consumes input
    // and lies under the point hides every form earlier in the list. The contact index is unused.
    for (size_t i = list.size(); i-- > 0;) {
        Form* form = list[i];
        if (!isListed(form) || !form->isEnabled() || !form->isVisible())
            continue;
        int fx = *x, fy = *y;
        if (!convertScreenToFormPoint(form, &fx, &fy))
            continue;
        if (Control* found = findInputControl(form, fx, fy, needsFocus)) {
            *x = fx;
            *y = fy;
            return found;
        }
        if (form->_consumeInputEvents && under(form->_absoluteClipBounds, static_cast<float>(fx), static_cast<float>(fy)))
            return nullptr;
    }
    return nullptr;
}

Control* Form::findInputControl(Control* control, int x, int y, bool needsFocus)
{
    // A hidden or disabled control hides its whole subtree. A later matching child replaces an
    // earlier one, and any match inside a container beats the container, so the deepest,
    // last-listed control wins; a container counts itself only when it consumes input.
    if (!control->isVisible() || !control->isEnabled())
        return nullptr;
    Control* result = nullptr;
    if (control->_consumeInputEvents && under(control->_absoluteClipBounds, static_cast<float>(x), static_cast<float>(y)) &&
        (!needsFocus || control->_canFocus))
        result = control;
    if (control->isContainer()) {
        for (Control* child : static_cast<Container*>(control)->_controls) {
            if (Control* found = findInputControl(child, x, y, needsFocus))
                result = found;
        }
    }
    return result;
}

bool Form::convertScreenToFormPoint(Control* control, int* x, int* y)
{
    Form* form = control->getTopLevelForm();
    if (!form)
        return false;
    // Screen forms keep the point. A node form projects it and counts y down from its top: with
    // height 200, a local y of 30 gives 170.
    if (!form->_node)
        return true;
    Vector3 point;
    if (!form->projectPoint(*x, *y, &point))
        return false;
    *x = static_cast<int>(point.x);
    *y = static_cast<int>(form->_absoluteBounds.height - static_cast<float>(static_cast<int>(point.y)));
    return true;
}

bool Form::projectPoint(int x, int y, Vector3* point)
{
    // Intersects the camera's pick ray with the plane through the node's origin facing its forward
    // vector, then maps the hit into node space. It gives false when there is no camera, when the
    // ray misses (-1), or when the world matrix cannot be inverted.
    Scene* scene = _node ? _node->getScene() : nullptr;
    Camera* camera = scene ? scene->getActiveCamera() : nullptr;
    if (!camera)
        return false;
    const Matrix& world = _node->getWorldMatrix();
    Vector3 origin(0, 0, 0);
    world.transformPoint(origin);
    Vector3 normal = _node->getForwardVectorWorld();
    normal.normalize();
    const Plane plane(normal, -normal.dot(origin));
    Ray ray;
    camera->computePickRay(GameLink::getViewport(), static_cast<float>(x), static_cast<float>(y), &ray);
    const float distance = ray.intersects(plane);
    if (distance == -1.0f)
        return false;
    Vector3 hit(ray.getOrigin().x + ray.getDirection().x * distance, ray.getOrigin().y + ray.getDirection().y * distance,
                ray.getOrigin().z + ray.getDirection().z * distance);
    Matrix inverse = world;
    if (!inverse.invert())
        return false;
    inverse.transformPoint(hit);
    *point = hit;
    return true;
}

// --- frame ---

void Form::routeResizeEvent()
{
    // Bounds and state are only marked here; each form recomputes them on its next update.
    for (Form* form : forms)
        form->setDirty(DIRTY_BOUNDS | DIRTY_STATE);
}

// Steers focus within the focused control's parent, and scrolls the focused control when it is a
// scrolling container, or else its parent when that scrolls.
bool Form::routeGamepadEvent(Gamepad* gamepad)
{
    if (!focusControl || !gamepad)
        return false;

    // Held for the call: a focus move may run listeners that drop controls.
    Container* parent = focusControl->getParent();
    Container* scrollTarget = nullptr;
    if (focusControl->isContainer() && static_cast<Container*>(focusControl)->getScrollMode() != Container::SCROLL_NONE)
        scrollTarget = static_cast<Container*>(focusControl);
    else if (parent && parent->getScrollMode() != Container::SCROLL_NONE)
        scrollTarget = parent;
    if (parent)
        parent->addRef();
    if (scrollTarget)
        scrollTarget->addRef();

    const double now = Game::getAbsoluteTime();
    const double sinceLastMove = now - lastGamepadFocusMove;
    bool directionSeen = false;
    bool scrolled = false;

    // A or X clears the repeat timer and skips direction handling for this call.
    if (gamepad->isButtonDown(Gamepad::BUTTON_A) || gamepad->isButtonDown(Gamepad::BUTTON_X)) {
        lastGamepadFocusMove = 0;
    } else if (parent) {
        // The left stick steers only a pad that also has a right stick.
        Vector2 stick(0, 0);
        if (gamepad->getJoystickCount() >= 2)
            gamepad->getJoystickValues(0, &stick);
        const struct {
            Container::Direction direction;
            bool held;
        } directions[] = {
            {Container::UP, gamepad->isButtonDown(Gamepad::BUTTON_UP) || stick.y > GAMEPAD_STICK_THRESHOLD},
            {Container::DOWN, gamepad->isButtonDown(Gamepad::BUTTON_DOWN) || stick.y < -GAMEPAD_STICK_THRESHOLD},
            {Container::LEFT, gamepad->isButtonDown(Gamepad::BUTTON_LEFT) || stick.x < -GAMEPAD_STICK_THRESHOLD},
            {Container::RIGHT, gamepad->isButtonDown(Gamepad::BUTTON_RIGHT) || stick.x > GAMEPAD_STICK_THRESHOLD},
        };
        for (const auto& d : directions) {
            if (!d.held)
                continue;
            directionSeen = true;
            // With the timer at 0 the first push moves at once; after that, a held direction moves
            // again only once more than the repeat delay has passed. Every held direction is
            // tried.
            if (sinceLastMove > GAMEPAD_FOCUS_REPEAT_MS && parent->moveFocus(d.direction))
                lastGamepadFocusMove = now;
        }
    }

    if (scrollTarget && gamepad->getJoystickCount() >= 1) {
        Vector2 stick(0, 0);
        // Two-stick pads scroll with stick 1 and one-stick pads with stick 0. The third argument
        // is true only on the first scrolling call.
        gamepad->getJoystickValues(gamepad->getJoystickCount() >= 2 ? 1 : 0, &stick);
        if (std::fabs(stick.x) > GAMEPAD_STICK_THRESHOLD || std::fabs(stick.y) > GAMEPAD_STICK_THRESHOLD) {
            scrollTarget->startScrolling(stick.x * GAMEPAD_SCROLL_SPEED, stick.y * GAMEPAD_SCROLL_SPEED,
                                         !gamepadScrolling);
            gamepadScrolling = true;
            scrolled = true;
        }
    }

    // Releasing every direction clears the timer, so the next push moves at once.
    if (!directionSeen)
        lastGamepadFocusMove = 0;
    // Scrolling stops on the first call without stick deflection.
    if (gamepadScrolling && !scrolled) {
        gamepadScrolling = false;
        if (scrollTarget)
            scrollTarget->stopScrolling();
    }

    if (scrollTarget)
        scrollTarget->release();
    if (parent)
        parent->release();
    // True while a direction is held or a stick is scrolling.
    return directionSeen || gamepadScrolling;
}

void Form::updateAll(float elapsedTime)
{
    // Only gamepad 0 drives the forms. Forms are updated in creation order under held references,
    // skipping any that left the list or are disabled or hidden.
    if (Gamepad::getGamepadCount() > 0)
        routeGamepadEvent(Gamepad::getGamepad(0, true));
    HeldForms held;
    for (Form* form : held.get()) {
        if (isListed(form) && form->isEnabled() && form->isVisible())
            form->update(elapsedTime);
    }
}

void Form::installRouting()
{
    FormRouting routing;
    routing.routeKeyEvent = &Form::routeKeyEvent;
    routing.routeMouseEvent = &Form::routeMouseEvent;
    routing.routeTouchEvent = &Form::routeTouchEvent;
    routing.routeResizeEvent = &Form::routeResizeEvent;
    routing.updateAll = &Form::updateAll;
    FormRouting::install(routing);
}

}  // namespace gameplay
