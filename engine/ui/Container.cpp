/*
 * Holds and owns child controls, lays them out through a layout object, and adds scrolling, scroll
 * bars and focus movement among its children. Properties build the layout, scroll settings and
 * children at initialize; addControl and removeControl keep each child's _parent, reference and
 * z-order in step. Each layout pass sizes the container around its children, reserves room for
 * bars in updateAbsoluteBounds and then runs updateScroll, which moves, damps and clamps the
 * scroll position and places the bar thumb that draw renders. Touch and mouse handlers feed the
 * same drag state, and focus moves walk children by position or focus index, falling back to the
 * parent.
 */
#include "ui/Container.h"

#include <algorithm>
#include <strings.h>

#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "core/Base.h"
#include "core/Properties.h"
#include "game/Game.h"
#include "graphics/SpriteBatch.h"
#include "ui/ControlFactory.h"
#include "ui/Form.h"
#include "ui/PixelBound.h"

namespace gameplay {

namespace {

// Containers in the middle of a focus move: one asked again while its own
// move is on the stack declines, so moves that would bounce between a
// container and its parent end.
std::vector<const Container*> focusMoves;

// Pushes the container only when it is not already moving focus; a nested ask leaves entered
// false, and only an entering guard pops, so the stack unwinds in order.
struct FocusMoveGuard {
    explicit FocusMoveGuard(const Container* container) : entered(std::find(focusMoves.begin(), focusMoves.end(), container) == focusMoves.end())
    {
        if (entered)
            focusMoves.push_back(container);
    }
    ~FocusMoveGuard()
    {
        if (entered)
            focusMoves.pop_back();
    }
    bool entered;
};

// Scroll velocities are pixels per 1000 units of this clock.
double now()
{
    return Game::getAbsoluteTime();
}

// a / b, or 0 when b is not above 0.
float ratio(float a, float b)
{
    return b > 0 ? a / b : 0.0f;
}

}  // namespace

Container::Container()
    : _layout(nullptr), _activeControl(nullptr), _scrollBarTopCap(nullptr), _scrollBarVertical(nullptr),
      _scrollBarBottomCap(nullptr), _scrollBarLeftCap(nullptr), _scrollBarHorizontal(nullptr),
      _scrollBarRightCap(nullptr), _scroll(SCROLL_NONE), _scrollBarsAutoHide(false), _scrollBarOpacity(1.0f),
      _scrolling(false), _scrollingVeryFirstX(0), _scrollingVeryFirstY(0), _scrollingFirstX(0), _scrollingFirstY(0),
      _scrollingLastX(0), _scrollingLastY(0), _scrollingStartTimeX(0), _scrollingStartTimeY(0),
      _scrollingLastTime(0), _scrollingFriction(1.0f), _scrollWheelSpeed(400.0f), _scrollingRight(false),
      _scrollingDown(false), _scrollingMouseVertically(false), _scrollingMouseHorizontally(false),
      _scrollBarOpacityClip(nullptr), _zIndexDefault(0), _lastFrameTime(0), _totalWidth(0), _totalHeight(0)
{
}

Container::~Container()
{
    // A child another owner still holds must not point at a destroyed parent.
    std::vector<Control*> children;
    // Releasing from a local vector leaves _controls empty while the children go.
    children.swap(_controls);
    for (Control* child : children) {
        child->_parent = nullptr;
        child->release();
    }
    if (_layout)
        _layout->release();
}

Container* Container::create(Theme::Style* style, Properties* properties)
{
    return initialized(new Container(), "Container", style, properties);
}

void Container::initialize(const char* typeName, Theme::Style* style, Properties* properties)
{
    Control::initialize(typeName, style, properties);
    if (properties) {
        // A layout namespace carries the type and its spacing; without one, a plain layout string
        // picks the type, and anything unrecognised ends up with the absolute layout below.
        Properties* layoutSpace = properties->getNamespace("layout", true, false);
        if (layoutSpace) {
            // Stored before the spacing is read: a spacing that is no number
            // is a fatal error, and a caller that survives one (the fuzz
            // targets) gets the layout back through the container.
            const Layout::Type type = parseLayout(layoutSpace->getString("type"));
            if (type == Layout::LAYOUT_FLOW) {
                FlowLayout* flow = FlowLayout::create();
                _layout = flow;
                flow->setSpacing(layoutSpace->getInt("horizontalSpacing"), layoutSpace->getInt("verticalSpacing"));
            } else if (type == Layout::LAYOUT_VERTICAL) {
                VerticalLayout* vertical = VerticalLayout::create();
                _layout = vertical;
                vertical->setSpacing(layoutSpace->getInt("spacing"));
            }
        } else {
            const Layout::Type type = parseLayout(properties->getString("layout"));
            if (type == Layout::LAYOUT_FLOW)
                _layout = FlowLayout::create();
            else if (type == Layout::LAYOUT_VERTICAL)
                _layout = VerticalLayout::create();
        }
        // getScroll is fatal on an unknown name; auto-hidden bars start fully transparent.
        setScroll(getScroll(properties->getString("scroll")));
        _scrollBarsAutoHide = properties->getBool("scrollBarsAutoHide");
        if (_scrollBarsAutoHide)
            _scrollBarOpacity = 0.0f;
        if (properties->exists("scrollingFriction"))
            _scrollingFriction = properties->getFloat("scrollingFriction");
        if (properties->exists("scrollWheelSpeed"))
            _scrollWheelSpeed = properties->getFloat("scrollWheelSpeed");
    }
    if (!_layout)
        _layout = AbsoluteLayout::create();
    if (!properties)
        return;

    // Every nested namespace is offered to the control factory as a child, and a null result is
    // skipped. addControl takes its own reference, so the factory's one is released.
    properties->rewind();
    while (Properties* space = properties->getNextNamespace()) {
        Control* control = ControlFactory::getInstance()->createControl(space->getNamespace(), _style, space);
        if (control) {
            addControl(control);
            control->release();
        }
    }
    // Sorted once all children are in, so draw walks them by ascending z-index.
    if (_layout->getType() == Layout::LAYOUT_ABSOLUTE)
        sortControls();
    // Matched by id after every child exists; with no match the active control stays null.
    if (const char* active = properties->getString("activeControl")) {
        for (Control* child : _controls) {
            if (child->_id == active) {
                _activeControl = child;
                break;
            }
        }
    }
}

// --- children ---

unsigned int Container::addControl(Control* control)
{
    // Adding a present child changes nothing and returns its current index.
    if (control->_parent == this) {
        const auto it = std::find(_controls.begin(), _controls.end(), control);
        return it == _controls.end() ? 0 : static_cast<unsigned int>(it - _controls.begin());
    }
    // A z-index of -1 takes the next default, so unset children stack in the order added.
    if (control->_zIndex == -1)
        control->_zIndex = _zIndexDefault++;
    // An unset focus index goes after the highest among present children: with 1 and 3 present it
    // becomes 4, with none it becomes 1.
    if (control->_focusIndex == -1) {
        int highest = 0;
        for (Control* child : _controls)
            highest = std::max(highest, child->_focusIndex);
        control->_focusIndex = highest + 1;
    }
    _controls.push_back(control);
    // The reference is taken before the old parent removes the child, since that removal releases
    // the old parent's reference and could otherwise destroy the control.
    control->addRef();
    if (control->_parent)
        control->_parent->removeControl(control);
    control->_parent = this;
    if (_layout && _layout->getType() == Layout::LAYOUT_ABSOLUTE)
        sortControls();
    _dirtyBits |= DIRTY_BOUNDS;
    // Searched again because sorting may have moved the new child.
    const auto it = std::find(_controls.begin(), _controls.end(), control);
    return static_cast<unsigned int>(it - _controls.begin());
}

void Container::removeControl(Control* control)
{
    // A control that is not a child is left alone and keeps its reference.
    const auto it = std::find(_controls.begin(), _controls.end(), control);
    if (it == _controls.end())
        return;
    _controls.erase(it);
    control->_parent = nullptr;
    _dirtyBits |= DIRTY_BOUNDS;
    if (_activeControl == control)
        _activeControl = nullptr;
    // The release comes last so the control is still held while the form checks it.
    Form::verifyRemovedControlState(control);
    control->release();
}

// Depth-first in list order: a child's own id is compared before its descendants are searched, so
// the first match in that order wins; a null id finds nothing.
Control* Container::findControl(const char* id)
{
    if (!id)
        return nullptr;
    for (Control* child : _controls) {
        if (child->_id == id)
            return child;
        if (child->isContainer()) {
            if (Control* found = static_cast<Container*>(child)->findControl(id))
                return found;
        }
    }
    return nullptr;
}

void Container::sortControls()
{
    // Stable sort, so equal z-indices keep insertion order; other layouts keep the list as added.
    if (_layout && _layout->getType() == Layout::LAYOUT_ABSOLUTE)
        std::stable_sort(_controls.begin(), _controls.end(),
                         [](const Control* a, const Control* b) { return a->_zIndex < b->_zIndex; });
}

void Container::setChildrenDirty(int bits, bool recursive)
{
    // Bits are ORed in and never cleared; recursive reaches every descendant container.
    for (Control* child : _controls) {
        child->_dirtyBits |= bits;
        if (recursive && child->isContainer())
            static_cast<Container*>(child)->setChildrenDirty(bits, true);
    }
}

// --- keywords ---

Container::Scroll Container::getScroll(const char* scroll)
{
    // Names are exact and case-sensitive; null means no scroll, any other unknown name is fatal.
    if (!scroll)
        return SCROLL_NONE;
    const struct {
        const char* name;
        Scroll value;
    } names[] = {{"SCROLL_NONE", SCROLL_NONE},
                 {"SCROLL_HORIZONTAL", SCROLL_HORIZONTAL},
                 {"SCROLL_VERTICAL", SCROLL_VERTICAL},
                 {"SCROLL_BOTH", SCROLL_BOTH}};
    for (const auto& entry : names) {
        if (std::strcmp(scroll, entry.name) == 0)
            return entry.value;
    }
    ENGINE_FATAL("Failed to get corresponding scroll state for unsupported value '%s'.", scroll);
}

Layout::Type Container::parseLayout(const char* layout)
{
    // Case-insensitive; null or any other text gives the absolute layout.
    if (layout && strcasecmp(layout, "LAYOUT_FLOW") == 0)
        return Layout::LAYOUT_FLOW;
    if (layout && strcasecmp(layout, "LAYOUT_VERTICAL") == 0)
        return Layout::LAYOUT_VERTICAL;
    return Layout::LAYOUT_ABSOLUTE;
}

void Container::setScroll(Scroll scroll)
{
    if (scroll == _scroll)
        return;
    _scroll = scroll;
    // Turning scrolling on makes the container focusable; turning it off puts the position back at
    // the origin.
    if (_scroll != SCROLL_NONE)
        _canFocus = true;
    else
        _scrollPosition = Vector2(0, 0);
    _dirtyBits |= DIRTY_BOUNDS | DIRTY_STATE;
}

// --- update and layout ---

void Container::update(float elapsedTime)
{
    Control::update(elapsedTime);
    // A child's update may remove children: walk a snapshot of held ones.
    std::vector<Control*> children = _controls;
    for (Control* child : children)
        child->addRef();
    for (Control* child : children) {
        // A child removed by an earlier update no longer has this parent and is skipped, while the
        // held reference keeps it alive until release.
        if (child->_parent == this)
            child->update(elapsedTime);
        child->release();
    }
}

bool Container::updateChildLayouts()
{
    bool changed = false;
    for (Control* child : _controls) {
        if (!child->isVisible())
            continue;
        // A change marks this container and its chain of auto-sized ancestors for new bounds,
        // stopping at the first one not auto-sized, this container included.
        if (child->updateLayout(_scrollPosition)) {
            changed = true;
            for (Control* up = this; up && up->_autoSize != AUTO_SIZE_NONE; up = up->_parent)
                up->_dirtyBits |= DIRTY_BOUNDS;
        }
    }
    return changed;
}

void Container::updateState(State state)
{
    Control::updateState(state);
    // Bar images are looked up only for the axes that scroll; the others keep what they held.
    if (_scroll & SCROLL_HORIZONTAL) {
        _scrollBarLeftCap = getImage("scrollBarLeftCap", state);
        _scrollBarHorizontal = getImage("horizontalScrollBar", state);
        _scrollBarRightCap = getImage("scrollBarRightCap", state);
    }
    if (_scroll & SCROLL_VERTICAL) {
        _scrollBarTopCap = getImage("scrollBarTopCap", state);
        _scrollBarVertical = getImage("verticalScrollBar", state);
        _scrollBarBottomCap = getImage("scrollBarBottomCap", state);
    }
}

void Container::updateBounds()
{
    Control::updateBounds();
    const Theme::Border border = getBorder(NORMAL);
    const Theme::Padding& padding = getPadding();
    // Auto width is the farthest right edge of visible children placed and sized in pixels, plus
    // border and padding: edges at 120 and 80 with 2-pixel borders and 5-pixel padding give 120 +
    // 4 + 10 = 134.
    if (_autoSize & AUTO_SIZE_WIDTH) {
        float width = 0;
        for (Control* child : _controls) {
            if (child->isVisible() && !child->isXPercentage() && !child->isWidthPercentage())
                width = std::max(width, child->_bounds.x + child->_bounds.width);
        }
        setWidthInternal(width + border.left + border.right + padding.left + padding.right);
    }
    if (_autoSize & AUTO_SIZE_HEIGHT) {
        float height = 0;
        for (Control* child : _controls) {
            if (child->isVisible() && !child->isYPercentage() && !child->isHeightPercentage())
                height = std::max(height, child->_bounds.y + child->_bounds.height);
        }
        setHeightInternal(height + border.top + border.bottom + padding.top + padding.bottom);
    }
    // The layout runs after the size is settled, so it places children within the final bounds.
    _layout->update(this);
}

void Container::updateAbsoluteBounds(const Vector2& offset)
{
    Control::updateAbsoluteBounds(offset);
    const State state = getState();
    // Each bar's thickness comes off the viewport and its clip, leaving a gutter between viewport
    // edge and outer bounds where draw centres the bar.
    if (_scroll & SCROLL_HORIZONTAL) {
        const float h = getImageRegion("horizontalScrollBar", state).height;
        _viewportBounds.height -= h;
        _viewportClipBounds.height -= h;
    }
    if (_scroll & SCROLL_VERTICAL) {
        const float w = getImageRegion("verticalScrollBar", state).width;
        _viewportBounds.width -= w;
        _viewportClipBounds.width -= w;
    }
    if (_scroll != SCROLL_NONE)
        updateScroll();
}

void Container::updateScroll()
{
    const double time = now();
    // The first call only starts the clock, so its elapsed time is 0.
    if (_lastFrameTime == 0)
        _lastFrameTime = time;
    const float elapsed = static_cast<float>(time - _lastFrameTime);
    _lastFrameTime = time;

    // Content extent: the farthest child edge plus that child's right or bottom margin.
    _totalWidth = _totalHeight = 0;
    for (Control* child : _controls) {
        const Theme::Margin& m = child->getMargin();
        _totalWidth = std::max(_totalWidth, child->_bounds.x + child->_bounds.width + m.right);
        _totalHeight = std::max(_totalHeight, child->_bounds.y + child->_bounds.height + m.bottom);
    }
    const State state = getState();
    const Theme::Border border = getBorder(state);
    const Theme::Padding& padding = getPadding();
    // Visible area: outer bounds minus border, padding and the other axis's bar thickness, taken
    // whether or not that axis scrolls.
    const float clipWidth = _absoluteBounds.width - border.left - border.right - padding.left - padding.right -
                            getImageRegion("verticalScrollBar", state).width;
    const float clipHeight = _absoluteBounds.height - border.top - border.bottom - padding.top - padding.bottom -
                             getImageRegion("horizontalScrollBar", state).height;

    bool moved = false;
    if (_scrollingVelocity.x != 0 || _scrollingVelocity.y != 0) {
        // At 500 per 1000 clock units, an elapsed 16 moves the content 8 pixels.
        _scrollPosition.x += _scrollingVelocity.x * elapsed * 0.001f;
        _scrollPosition.y += _scrollingVelocity.y * elapsed * 0.001f;
        // Damping applies only once the finger is up: friction 1 and elapsed 16 give a factor of 1
        // - 5 * 16 * 0.001 = 0.92, taking 500 to 460; a speed under 100 then stops outright.
        if (!_scrolling) {
            // A long frame stops the content; it never sends it back.
            const float factor = std::max(0.0f, 1.0f - _scrollingFriction * 5.0f * elapsed * 0.001f);
            _scrollingVelocity.x *= factor;
            _scrollingVelocity.y *= factor;
            if (std::fabs(_scrollingVelocity.x) < 100)
                _scrollingVelocity.x = 0;
            if (std::fabs(_scrollingVelocity.y) < 100)
                _scrollingVelocity.y = 0;
        }
        moved = true;
    }
    const Vector2 before = _scrollPosition;
    // Keeps the position between 0 and -(total - clip). Content smaller than the view makes that
    // limit positive: total 100 and clip 300 set the position to 200, and the check for above 0
    // brings it back to 0.
    if (-_scrollPosition.x > _totalWidth - clipWidth) {
        _scrollingVelocity.x = 0;
        _scrollPosition.x = -(_totalWidth - clipWidth);
    }
    if (-_scrollPosition.y > _totalHeight - clipHeight) {
        _scrollingVelocity.y = 0;
        _scrollPosition.y = -(_totalHeight - clipHeight);
    }
    if (_scrollPosition.x > 0) {
        _scrollPosition.x = 0;
        _scrollingVelocity.x = 0;
    }
    if (_scrollPosition.y > 0) {
        _scrollPosition.y = 0;
        _scrollingVelocity.y = 0;
    }
    // A clamp counts as movement too, so children are laid out again even with no velocity.
    if (before.x != _scrollPosition.x || before.y != _scrollPosition.y)
        moved = true;

    // No children (or none with extent) makes the totals 0: bars of no length.
    _scrollBarBounds = Rectangle(ratio(-_scrollPosition.x, _totalWidth) * clipWidth,
                                 ratio(-_scrollPosition.y, _totalHeight) * clipHeight,
                                 _totalWidth > clipWidth ? ratio(clipWidth, _totalWidth) * clipWidth : 0,
                                 _totalHeight > clipHeight ? ratio(clipHeight, _totalHeight) * clipHeight : 0);

    // Once still, visible auto-hide bars fade out. Opacity drops to 0.99 first so this runs once
    // per rest rather than every frame, and an existing clip is reused.
    if (!_scrolling && _scrollingVelocity.x == 0 && _scrollingVelocity.y == 0 && _scrollBarsAutoHide &&
        _scrollBarOpacity == 1.0f) {
        _scrollBarOpacity = 0.99f;
        if (!_scrollBarOpacityClip) {
            const float from = _scrollBarOpacity, to = 0.0f;
            Animation* animation = createAnimationFromTo("scrollbar-fade-out", ANIMATE_SCROLLBAR_OPACITY, &from, &to,
                                                         Curve::QUADRATIC_IN_OUT, 1500);
            _scrollBarOpacityClip = animation ? animation->getClip() : nullptr;
        }
        if (_scrollBarOpacityClip)
            _scrollBarOpacityClip->play();
    }
    // Moving the content shifts every descendant's absolute bounds, so all are marked.
    if (moved) {
        _dirtyBits |= DIRTY_BOUNDS;
        setChildrenDirty(DIRTY_BOUNDS, true);
    }
}

// --- drawing ---

unsigned int Container::draw(Form* form, const Rectangle& clip)
{
    if (!_visible)
        return 0;
    // Children are drawn only where their clip meets this container's, clipped to the viewport;
    // the return value sums draws, three more per bar.
    unsigned int count = Control::draw(form, clip);
    for (Control* child : _controls) {
        if (child->_absoluteClipBounds.intersects(_absoluteClipBounds))
            count += child->draw(form, _viewportClipBounds);
    }
    // Bars draw over the children and only while visible; each needs all three of its images and a
    // thumb of some length.
    if (_scroll != SCROLL_NONE && _scrollBarOpacity > 0) {
        SpriteBatch* batch = _style->getTheme()->getSpriteBatch();
        startBatch(form, batch);
        auto piece = [&](Theme::ThemeImage* image, float x, float y, float w, float h) {
            Vector4 color = image->getColor();
            color.w *= _scrollBarOpacity * _opacity;
            const Theme::UVs& uvs = image->getUVs();
            batch->draw(x, y, w, h, uvs.u1, uvs.v1, uvs.u2, uvs.v2, color, _absoluteClipBounds);
        };
        if ((_scroll & SCROLL_VERTICAL) && _scrollBarBounds.height > 0 && _scrollBarTopCap && _scrollBarVertical &&
            _scrollBarBottomCap) {
            const Rectangle& top = _scrollBarTopCap->getRegion();
            const Rectangle& bottom = _scrollBarBottomCap->getRegion();
            const float viewportRight = _viewportBounds.right();
            // Centred in the gutter right of the viewport: viewport right 290, outer right 300 and
            // cap width 6 give x = 290 + 5 - 3 = 292. The top cap's width serves all three pieces.
            const float x = viewportRight + (_absoluteBounds.right() - viewportRight) * 0.5f - top.width * 0.5f;
            // The thumb offset is the scrolled share of the content times the clip: total 1000,
            // clip 250 and position -500 give 125, and a thumb 250 / 1000 * 250 = 62.5 long.
            float y = _viewportBounds.y + _scrollBarBounds.y;
            piece(_scrollBarTopCap, x, y, top.width, top.height);
            y += top.height;
            // The middle piece fills what the caps leave of the thumb length.
            const float barHeight = _scrollBarBounds.height - top.height - bottom.height;
            piece(_scrollBarVertical, x, y, top.width, barHeight);
            y += barHeight;
            piece(_scrollBarBottomCap, x, y, top.width, bottom.height);
            count += 3;
        }
        if ((_scroll & SCROLL_HORIZONTAL) && _scrollBarBounds.width > 0 && _scrollBarLeftCap &&
            _scrollBarHorizontal && _scrollBarRightCap) {
            const Rectangle& left = _scrollBarLeftCap->getRegion();
            const Rectangle& right = _scrollBarRightCap->getRegion();
            const float viewportBottom = _viewportBounds.bottom();
            float x = _viewportBounds.x + _scrollBarBounds.x;
            // Same centring, in the gutter below the viewport.
            const float y = viewportBottom + (_absoluteBounds.bottom() - viewportBottom) * 0.5f - left.height * 0.5f;
            piece(_scrollBarLeftCap, x, y, left.width, left.height);
            x += left.width;
            const float barWidth = _scrollBarBounds.width - left.width - right.width;
            piece(_scrollBarHorizontal, x, y, barWidth, left.height);
            x += barWidth;
            piece(_scrollBarRightCap, x, y, right.width, left.height);
            count += 3;
        }
        finishBatch(form, batch);
    }
    return count;
}

// --- scrolling ---

void Container::stopFadeClip()
{
    // Only a playing clip is stopped and forgotten; an idle one stays for reuse.
    if (_scrollBarOpacityClip && _scrollBarOpacityClip->isPlaying()) {
        _scrollBarOpacityClip->stop();
        _scrollBarOpacityClip = nullptr;
    }
}

bool Container::touchEventScroll(int evt, int x, int y, unsigned int contactIndex)
{
    const double time = now();
    switch (evt) {
    case 0:  // press
        // A single contact drives a drag; a second press while one is down is ignored.
        if (_contactIndex != -1)
            break;
        _contactIndex = static_cast<int>(contactIndex);
        // The drag's moves count from here, not from the last layout, which
        // may lie long before when the container sat still.
        _lastFrameTime = time;
        _scrollingVeryFirstX = _scrollingFirstX = _scrollingLastX = x;
        _scrollingVeryFirstY = _scrollingFirstY = _scrollingLastY = y;
        // A press halts a fling, asking for a relayout when one was moving so the stop shows.
        if (_scrollingVelocity.x != 0 || _scrollingVelocity.y != 0)
            _dirtyBits |= DIRTY_BOUNDS;
        _scrollingVelocity = Vector2(0, 0);
        _scrolling = true;
        // Zero means not yet set; the first move fills them in.
        _scrollingStartTimeX = _scrollingStartTimeY = 0;
        stopFadeClip();
        _scrollBarOpacity = 1.0f;
        break;
    case 2: {  // move
        if (!_scrolling || _contactIndex != static_cast<int>(contactIndex))
            break;
        int dx = x - _scrollingLastX;
        int dy = y - _scrollingLastY;
        // Dragging the vertical thumb moves the content against the finger, scaled by content over
        // view height: total 2000, height 500 and a 10-pixel move give 40. Otherwise the content
        // follows the finger one to one.
        if (_scrollingMouseVertically) {
            dy = pixelsToInt(ratio(_totalHeight, _absoluteBounds.height) * static_cast<float>(dy));
            _scrollingVelocity = Vector2(0, static_cast<float>(-dy));
            _scrollPosition.y -= static_cast<float>(dy);
        } else if (_scrollingMouseHorizontally) {
            dx = pixelsToInt(ratio(_totalWidth, _absoluteBounds.width) * static_cast<float>(dx));
            _scrollingVelocity = Vector2(static_cast<float>(-dx), 0);
            _scrollPosition.x -= static_cast<float>(dx);
        } else {
            _scrollingVelocity = Vector2(static_cast<float>(dx), static_cast<float>(dy));
            _scrollPosition.x += static_cast<float>(dx);
            _scrollPosition.y += static_cast<float>(dy);
        }
        _scrollingLastX = x;
        _scrollingLastY = y;
        // A change of direction restarts the start point and time, so release speed measures only
        // the last stretch in one direction.
        if ((dx > 0) != _scrollingRight) {
            _scrollingFirstX = x;
            _scrollingRight = dx > 0;
            _scrollingStartTimeX = time;
        }
        if ((dy > 0) != _scrollingDown) {
            _scrollingFirstY = y;
            _scrollingDown = dy > 0;
            _scrollingStartTimeY = time;
        }
        if (_scrollingStartTimeX == 0)
            _scrollingStartTimeX = time;
        if (_scrollingStartTimeY == 0)
            _scrollingStartTimeY = time;
        _scrollingLastTime = time;
        _dirtyBits |= DIRTY_BOUNDS;
        setChildrenDirty(DIRTY_BOUNDS, true);
        break;
    }
    case 1: {  // release
        if (_contactIndex != static_cast<int>(contactIndex))
            break;
        _contactIndex = -1;
        _scrolling = false;
        // A finger resting more than 100 clock units since its last move releases with no fling.
        // Otherwise speed is the distance from the stretch's start over its time in thousands: 60
        // pixels in 200 units give 300.
        if (time - _scrollingLastTime > 100) {
            _scrollingVelocity = Vector2(0, 0);
        } else {
            float vx = 0, vy = 0;
            const double tx = (time - _scrollingStartTimeX) * 0.001;
            const double ty = (time - _scrollingStartTimeY) * 0.001;
            if (tx > 0)
                vx = static_cast<float>((_scrollingLastX - _scrollingFirstX) / tx);
            if (ty > 0)
                vy = static_cast<float>((_scrollingLastY - _scrollingFirstY) / ty);
            // Thumb drags turn finger speed into content speed with the same scale and sign as the
            // moves.
            if (_scrollingMouseVertically) {
                vx = 0;
                vy = -(ratio(_totalHeight, _absoluteBounds.height) * vy);
            } else if (_scrollingMouseHorizontally) {
                vx = -(ratio(_totalWidth, _absoluteBounds.width) * vx);
                vy = 0;
            }
            _scrollingVelocity = Vector2(vx, vy);
        }
        _scrollingMouseVertically = _scrollingMouseHorizontally = false;
        _dirtyBits |= DIRTY_BOUNDS;
        break;
    }
    default:
        break;
    }
    return false;
}

bool Container::mouseEventScroll(int evt, int x, int y, int wheelDelta)
{
    switch (evt) {
    case 0: {  // left press
        // A press in the vertical bar's column pages by a fifth of the content height above or
        // below the thumb (total 1000 pages by 200), or starts a thumb drag on the thumb.
        // Coordinates are relative to the control.
        if (_scrollBarVertical) {
            const float barWidth = _scrollBarVertical->getRegion().width;
            const float barX = _bounds.width - (_absoluteBounds.right() - _viewportBounds.right()) * 0.5f - barWidth * 0.5f;
            const float barY = _scrollBarBounds.y + (_viewportBounds.y - _absoluteBounds.y);
            if (x >= barX && x <= barX + barWidth) {
                if (y < barY)
                    _scrollPosition.y += _totalHeight / 5;
                else if (y > barY + _scrollBarBounds.height)
                    _scrollPosition.y -= _totalHeight / 5;
                else
                    _scrollingMouseVertically = true;
                if (!_scrollingMouseVertically)
                    setChildrenDirty(DIRTY_BOUNDS, true), _dirtyBits |= DIRTY_BOUNDS;
            }
        }
        if (_scrollBarHorizontal) {
            const float barHeight = _scrollBarHorizontal->getRegion().height;
            const float barY = _bounds.height - (_absoluteBounds.bottom() - _viewportBounds.bottom()) * 0.5f - barHeight * 0.5f;
            const float barX = _scrollBarBounds.x + (_viewportBounds.x - _absoluteBounds.x);
            if (y >= barY && y <= barY + barHeight) {
                if (x < barX)
                    _scrollPosition.x += _totalWidth / 5;
                else if (x > barX + _scrollBarBounds.width)
                    _scrollPosition.x -= _totalWidth / 5;
                else
                    _scrollingMouseHorizontally = true;
                if (!_scrollingMouseHorizontally)
                    setChildrenDirty(DIRTY_BOUNDS, true), _dirtyBits |= DIRTY_BOUNDS;
            }
        }
        // Every left press, on a bar or not, also starts a drag.
        return touchEventScroll(0, x, y, 0);
    }
    case 1:
        return touchEventScroll(1, x, y, 0);
    // Forwarded as a drag move.
    case 7:
        return touchEventScroll(2, x, y, 0);
    // Adds wheelDelta times the wheel speed to the vertical velocity, so quick turns add up, and
    // ends any drag so damping applies. From rest the clock restarts so idle time is not counted.
    case 8:
        if (_scrollingVelocity.x == 0 && _scrollingVelocity.y == 0)
            _lastFrameTime = now();
        _scrollingMouseVertically = _scrollingMouseHorizontally = _scrolling = false;
        _scrollingVelocity.y += static_cast<float>(wheelDelta) * _scrollWheelSpeed;
        stopFadeClip();
        _scrollBarOpacity = 1.0f;
        _dirtyBits |= DIRTY_BOUNDS;
        return false;
    default:
        return false;
    }
}

// x is negated and y kept to form the velocity; resetTime restarts the frame clock so earlier time
// is not counted. While _scrolling is set, no damping applies.
void Container::startScrolling(float x, float y, bool resetTime)
{
    _scrollingVelocity = Vector2(-x, y);
    _scrolling = true;
    _scrollBarOpacity = 1.0f;
    _dirtyBits |= DIRTY_BOUNDS;
    stopFadeClip();
    if (resetTime)
        _lastFrameTime = now();
}

void Container::stopScrolling()
{
    // Stops this container and every ancestor.
    for (Container* c = this; c; c = c->_parent) {
        c->_scrollingVelocity = Vector2(0, 0);
        c->_scrolling = false;
        c->_dirtyBits |= DIRTY_BOUNDS;
    }
}

bool Container::isScrolling() const
{
    // A drag counts only after moving more than 10 pixels from its first point on either axis; a
    // scrolling ancestor also makes this true.
    if (_scrolling && (std::abs(_scrollingLastX - _scrollingVeryFirstX) > 10 ||
                       std::abs(_scrollingLastY - _scrollingVeryFirstY) > 10))
        return true;
    return _parent && _parent->isScrolling();
}

// --- focus ---

bool Container::canReceiveFocus(Control* control) const
{
    // Negative focus indices, disabled and hidden controls never qualify; a container that cannot
    // take focus itself qualifies when any descendant can, checked recursively.
    if (control->_focusIndex < 0 || !control->isEnabled() || !control->isVisible())
        return false;
    if (control->_canFocus)
        return true;
    if (control->isContainer()) {
        for (Control* child : static_cast<Container*>(control)->_controls) {
            if (canReceiveFocus(child))
                return true;
        }
    }
    return false;
}

bool Container::setFocus()
{
    Control* focus = Form::getFocusControl();
    // Focus already here, on the container itself or within it, succeeds at once.
    if (focus && (focus == this || focus->isChild(this)))
        return true;
    // A child the user cannot see or use never takes the focus this way.
    auto offered = [](Control* child) { return child->isEnabled() && child->isVisible() && child->setFocus(); };
    // The remembered active child is tried first, then the rest in list order, then the container
    // itself.
    if (_activeControl && offered(_activeControl))
        return true;
    for (Control* child : _controls) {
        if (offered(child))
            return true;
    }
    return Control::setFocus();
}

bool Container::moveFocus(Direction direction)
{
    // A container already moving focus declines, which ends parent and child asking each other in
    // turn.
    FocusMoveGuard guard(this);
    if (!guard.entered)
        return false;
    switch (direction) {
    case UP:
    case DOWN:
    case LEFT:
    case RIGHT:
        return moveFocusDirectional(direction);
    case NEXT:
    case PREVIOUS:
        return moveFocusNextPrevious(direction);
    default:
        return false;
    }
}

bool Container::moveFocusDirectional(Direction direction)
{
    Control* focus = Form::getFocusControl();
    if (!focus)
        return false;
    const Rectangle& f = focus->_absoluteBounds;
    Vector2 start;
    switch (direction) {
    case UP:
        // The search starts at the midpoint of the focused control's edge facing the direction,
        // and each child is measured from the midpoint of its opposite edge: DOWN from (0, 0, 100,
        // 40) starts at (50, 40), and a child at (0, 60, 100, 40) is 20 away.
        start = Vector2(f.x + f.width * 0.5f, f.y);
        break;
    case DOWN:
        start = Vector2(f.x + f.width * 0.5f, f.bottom());
        break;
    case LEFT:
        start = Vector2(f.x, f.y + f.height * 0.5f);
        break;
    default:
        start = Vector2(f.right(), f.y + f.height * 0.5f);
        break;
    }
    Control* winner = nullptr;
    float best = 0;
    for (Control* child : _controls) {
        if (child == focus || !canReceiveFocus(child))
            continue;
        const Rectangle& b = child->_absoluteBounds;
        Vector2 candidate;
        bool eligible = false;
        switch (direction) {
        case UP:
            candidate = Vector2(b.x + b.width * 0.5f, b.bottom());
            eligible = candidate.y <= start.y;
            break;
        case DOWN:
            candidate = Vector2(b.x + b.width * 0.5f, b.y);
            eligible = candidate.y >= start.y;
            break;
        case LEFT:
            candidate = Vector2(b.right(), b.y + b.height * 0.5f);
            eligible = candidate.x <= start.x;
            break;
        default:
            candidate = Vector2(b.x, b.y + b.height * 0.5f);
            eligible = candidate.x >= start.x;
            break;
        }
        // Only children on the far side count; the nearest wins, and on a tie the earlier child
        // keeps it.
        if (!eligible)
            continue;
        const float distance = std::hypot(candidate.x - start.x, candidate.y - start.y);
        if (!winner || distance < best) {
            winner = child;
            best = distance;
        }
    }
    if (winner) {
        // A winning container first tries to pass focus on inside itself.
        if (winner->isContainer() && static_cast<Container*>(winner)->moveFocus(direction))
            return true;
        return winner->setFocus();
    }
    // With no candidate here, the parent searches its own children.
    return _parent ? _parent->moveFocus(direction) : false;
}

bool Container::moveFocusNextPrevious(Direction direction)
{
    Control* focus = Form::getFocusControl();
    Control* current = nullptr;
    if (focus) {
        // Finds the direct child that is or holds the focus; with none, the search below starts
        // from an end.
        if (focus->_parent == this) {
            current = focus;
        } else {
            for (Control* child : _controls) {
                if (focus->isChild(child)) {
                    current = child;
                    break;
                }
            }
        }
    }
    const bool next = direction == NEXT;
    auto tryChild = [&](Control* child) {
        if (child->isContainer() && static_cast<Container*>(child)->moveFocus(direction))
            return true;
        return child->setFocus();
    };
    int focusable = 0;
    if (current) {
        Control* pick = nullptr;
        for (Control* child : _controls) {
            if (!canReceiveFocus(child))
                continue;
            ++focusable;
            // NEXT picks the smallest focus index above the current one, PREVIOUS the largest
            // below it: with 1, 2 and 4 present and 2 focused, NEXT picks 4.
            const bool beyond = next ? child->_focusIndex > current->_focusIndex
                                     : child->_focusIndex < current->_focusIndex;
            if (beyond && (!pick || (next ? child->_focusIndex < pick->_focusIndex
                                          : child->_focusIndex > pick->_focusIndex)))
                pick = child;
        }
        if (pick && tryChild(pick))
            return true;
        // Past the end the parent moves on first; only when it cannot, and at least two children
        // here can take focus, does the order wrap.
        if (_parent && _parent->moveFocus(direction))
            return true;
        if (focusable < 2)
            return false;
    }
    // Wrap or first entry: the lowest index for NEXT, the highest for PREVIOUS.
    Control* pick = nullptr;
    for (Control* child : _controls) {
        if (!canReceiveFocus(child))
            continue;
        if (!pick || (next ? child->_focusIndex < pick->_focusIndex : child->_focusIndex > pick->_focusIndex))
            pick = child;
    }
    return pick && tryChild(pick);
}

// --- animation ---

unsigned int Container::getAnimationPropertyComponentCount(int propertyId) const
{
    // The scroll bar opacity is one float; other ids go to Control.
    return propertyId == ANIMATE_SCROLLBAR_OPACITY ? 1 : Control::getAnimationPropertyComponentCount(propertyId);
}

void Container::getAnimationPropertyValue(int propertyId, AnimationValue* value)
{
    if (propertyId == ANIMATE_SCROLLBAR_OPACITY)
        value->setFloat(0, _scrollBarOpacity);
    else
        Control::getAnimationPropertyValue(propertyId, value);
}

void Container::setAnimationPropertyValue(int propertyId, AnimationValue* value, float blendWeight)
{
    // Blends from the current opacity toward the animated value by blendWeight.
    if (propertyId == ANIMATE_SCROLLBAR_OPACITY)
        _scrollBarOpacity = Curve::lerp(blendWeight, _scrollBarOpacity, value->getFloat(0));
    else
        Control::setAnimationPropertyValue(propertyId, value, blendWeight);
}

}  // namespace gameplay
