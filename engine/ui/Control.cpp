/*
 * Implements the base control: reading its settings from a properties namespace, choosing a theme
 * style, keeping relative and computed bounds, per-state style overlays, listeners, layout, border
 * drawing and animated properties. initialize picks the style and reads keys; setters write
 * `_relativeBounds` and set bits in `_dirtyBits`. updateLayout later turns those bits into work:
 * it calls updateBounds to resolve percentages and alignment against the parent, then
 * updateAbsoluteBounds to place the control on screen and clip it. A control shares its theme
 * style until the first override, which copies the style into one the control owns and deletes.
 */
#include "ui/Control.h"

#include <algorithm>
#include <strings.h>

#include "core/Base.h"
#include "core/Properties.h"
#include "game/GameLink.h"
#include "graphics/SpriteBatch.h"
#include "ui/Container.h"
#include "ui/Form.h"

namespace gameplay {

namespace {

// `registry` is declared before `controlEvent` so that it is constructed first; the event pointer
// is taken from it in its initializer.
struct ControlEvents {
    ScriptTarget::EventRegistry registry;
    const ScriptTarget::Event* controlEvent =
        registry.addEvent("controlEvent", "<Control>[Control::Listener::EventType]");
};

// Built once, on the first control, and kept for the program's life.
ControlEvents& controlEvents()
{
    // Allocated and never deleted, so the registry is not destroyed by static destructors at exit.
    static ControlEvents* events = new ControlEvents();
    return *events;
}

// The intersection, or `previous` when the two do not overlap.
Rectangle intersectOr(const Rectangle& a, const Rectangle& b, const Rectangle& previous)
{
    Rectangle result = previous;
    Rectangle::intersect(a, b, &result);
    return result;
}

bool sameRect(const Rectangle& a, const Rectangle& b)
{
    return !(a != b);
}

// Maps a single state bit to its overlay type. A combined value such as FOCUS|HOVER matches no
// case and yields OVERLAY_NORMAL.
Theme::Style::OverlayType overlayTypeOf(int state)
{
    switch (state) {
    case Control::FOCUS:
        return Theme::Style::OVERLAY_FOCUS;
    case Control::ACTIVE:
        return Theme::Style::OVERLAY_ACTIVE;
    case Control::DISABLED:
        return Theme::Style::OVERLAY_DISABLED;
    case Control::HOVER:
        return Theme::Style::OVERLAY_HOVER;
    default:
        return Theme::Style::OVERLAY_NORMAL;
    }
}

// The viewport's size with its origin at 0,0. Top-level controls use it as their parent area.
Rectangle gameArea()
{
    const Rectangle viewport = GameLink::getViewport();
    return Rectangle(0, 0, viewport.width, viewport.height);
}

}  // namespace

// Bounds and state start dirty so the first updateLayout or update computes both. `_zIndex` and
// `_focusIndex` of -1 mean unset, and `_opacity` stays 0 until update computes it.
Control::Control()
    : _boundsBits(0), _dirtyBits(DIRTY_BOUNDS | DIRTY_STATE), _consumeInputEvents(true), _alignment(ALIGN_TOP_LEFT),
      _autoSize(AUTO_SIZE_BOTH), _listeners(nullptr), _style(nullptr), _visible(true), _opacity(0.0f), _zIndex(-1),
      _contactIndex(-1), _focusIndex(-1), _canFocus(false), _state(NORMAL), _parent(nullptr),
      _styleOverridden(false), _skin(nullptr)
{
    // Every control registers the same shared registry.
    registerEvents(&controlEvents().registry);
}

Control::~Control()
{
    // Form is checked while this control is still whole, before listeners and style are freed.
    Form::verifyRemovedControlState(this);
    delete _listeners;
    // The theme is read before an owned style copy is deleted, because it is reached through that
    // style. Its release matches the addRef in initialize.
    Theme* theme = _style ? _style->getTheme() : nullptr;
    if (_styleOverridden)
        delete _style;
    if (theme)
        theme->release();
}

// --- initialization ---

void Control::initialize(const char* typeName, Theme::Style* style, Properties* properties)
{
    // With properties, the style is the one named by the "style" key (default: the type name),
    // looked up in the given style's theme or the default theme. Without properties, the given
    // style is used as it stands.
    if (properties) {
        const char* styleName = properties->getString("style", typeName);
        Theme* theme = style ? style->getTheme() : Theme::getDefault();
        if (theme) {
            Theme::Style* named = theme->getStyle(styleName);
            // A name the theme does not know falls back to that theme's empty style rather than
            // null.
            _style = named ? named : theme->getEmptyStyle();
        }
    } else {
        _style = style;
    }
    // Reached when no style was found: the default theme's style named after the type is tried,
    // then the empty style of the given style's theme or of the default theme.
    if (!_style) {
        Theme* fallback = style ? style->getTheme() : Theme::getDefault();
        Theme::Style* named = Theme::getDefault() ? Theme::getDefault()->getStyle(typeName) : nullptr;
        _style = named ? named : fallback->getEmptyStyle();
    }
    // One theme reference per control, released in the destructor.
    _style->getTheme()->addRef();

    // Without properties only the style is set; bounds keep their constructor values.
    if (!properties)
        return;

    _id = properties->getId();
    _alignment = getAlignment(properties->getString("alignment"));
    _consumeInputEvents = properties->getBool("consumeInputEvents", true);
    _visible = properties->getBool("visible", true);
    _zIndex = properties->exists("zIndex") ? properties->getInt("zIndex") : -1;
    // Overwritten only when the key is present, so an absent key keeps the current value.
    if (properties->exists("canFocus"))
        _canFocus = properties->getBool("canFocus");
    _focusIndex = properties->exists("focusIndex") ? properties->getInt("focusIndex") : -1;

    float x, y, w, h;
    bool xp, yp, wp, hp;
    // A "position" pair wins over separate "x" and "y" keys, but only if it holds a comma. For
    // example, "10%,20" gives x = 0.1 as a percentage and y = 20 pixels.
    if (parseCoordPair(properties->getString("position"), &x, &y, &xp, &yp)) {
        setX(x, xp);
        setY(y, yp);
    } else {
        if (properties->exists("x")) {
            x = parseCoord(properties->getString("x"), &xp);
            setX(x, xp);
        }
        if (properties->exists("y")) {
            y = parseCoord(properties->getString("y"), &yp);
            setY(y, yp);
        }
    }
    // The same for "size"; setWidth and setHeight also clear the matching auto-size bit.
    if (parseCoordPair(properties->getString("size"), &w, &h, &wp, &hp)) {
        setWidth(w, wp);
        setHeight(h, hp);
    } else {
        if (properties->exists("width")) {
            w = parseCoord(properties->getString("width"), &wp);
            setWidth(w, wp);
        }
        if (properties->exists("height")) {
            h = parseCoord(properties->getString("height"), &hp);
            setHeight(h, hp);
        }
    }
    // autoWidth clears the auto-width bit and makes the width 100% of the parent's viewport.
    // setWidthInternal sets no dirty bit, hence the explicit DIRTY_BOUNDS; nothing changes if the
    // width is already 100%.
    if (properties->getBool("autoWidth")) {
        _autoSize = static_cast<AutoSize>(_autoSize & ~AUTO_SIZE_WIDTH);
        if (!isWidthPercentage() || _relativeBounds.width != 1.0f) {
            setWidthInternal(1.0f, true);
            _dirtyBits |= DIRTY_BOUNDS;
        }
    }
    if (properties->getBool("autoHeight")) {
        _autoSize = static_cast<AutoSize>(_autoSize & ~AUTO_SIZE_HEIGHT);
        if (!isHeightPercentage() || _relativeBounds.height != 1.0f) {
            setHeightInternal(1.0f, true);
            _dirtyBits |= DIRTY_BOUNDS;
        }
    }
    // Replaces the whole mode. parseAutoSize returns the current value when the key is absent or
    // unknown, so bits cleared above survive only then. For example, size "100,50" clears both
    // bits, and autoSize "AUTO_SIZE_BOTH" then sets both again.
    _autoSize = parseAutoSize(properties->getString("autoSize"));

    // One value for all four sides. A PADDING or MARGIN namespace read later in the namespace loop
    // replaces it side by side.
    if (properties->exists("padding")) {
        const float p = properties->getFloat("padding");
        setPadding(p, p, p, p);
    }
    if (properties->exists("margin")) {
        const float m = properties->getFloat("margin");
        setMargin(m, m, m, m);
    }
    if (properties->exists("enabled"))
        setEnabled(properties->getBool("enabled"));
    if (const char* script = properties->getString("script"))
        addScript(script);

    // Top-level keys apply to every state. The state namespaces below run afterwards, so their
    // values win for their own state.
    overrideStyle(properties, STATE_ALL);
    // Rewound so the namespace walk starts from the first child namespace.
    properties->rewind();
    while (Properties* space = properties->getNextNamespace()) {
        std::string name = space->getNamespace();
        // Names are upper-cased so the match ignores case; "stateFocus" becomes "STATEFOCUS".
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        if (name == "STATENORMAL")
            overrideStyle(space, NORMAL);
        else if (name == "STATEFOCUS")
            overrideStyle(space, FOCUS);
        else if (name == "STATEACTIVE")
            overrideStyle(space, ACTIVE);
        else if (name == "STATEDISABLED")
            overrideStyle(space, DISABLED);
        else if (name == "STATEHOVER")
            overrideStyle(space, HOVER);
        else if (name == "MARGIN")
            setMargin(space->getFloat("top"), space->getFloat("bottom"), space->getFloat("left"),
                      space->getFloat("right"));
        else if (name == "PADDING")
            setPadding(space->getFloat("top"), space->getFloat("bottom"), space->getFloat("left"),
                       space->getFloat("right"));
    }
}

// The theme resolves an image list, cursor and skin from the keys. Each one found, and each other
// key present, is applied only to the overlays of the `states` bits.
void Control::overrideStyle(Properties* properties, int states)
{
    Theme::ImageList* imageList = nullptr;
    Theme::ThemeImage* cursor = nullptr;
    Theme::Skin* skin = nullptr;
    _style->getTheme()->lookUpSprites(properties, &imageList, &cursor, &skin);
    if (imageList)
        setImageList(imageList, states);
    if (cursor)
        setCursor(cursor, states);
    if (skin)
        setSkin(skin, states);
    std::string fontPath;
    // The font is given to the overlays, then the reference returned by create is released.
    if (properties->exists("font") && properties->getPath("font", &fontPath)) {
        if (Font* font = Font::create(fontPath.c_str())) {
            setFont(font, states);
            font->release();
        }
    }
    if (properties->exists("fontSize"))
        setFontSize(static_cast<unsigned int>(properties->getInt("fontSize")), states);
    if (properties->exists("textColor")) {
        Vector4 color(0, 0, 0, 1);
        // A textColor that does not parse falls back to opaque black.
        if (!properties->getColor("textColor", &color))
            color = Vector4(0, 0, 0, 1);
        setTextColor(color, states);
    }
    if (properties->exists("textAlignment"))
        setTextAlignment(Font::getJustify(properties->getString("textAlignment")), states);
    if (properties->exists("rightToLeft"))
        setTextRightToLeft(properties->getBool("rightToLeft"), states);
    if (properties->exists("opacity"))
        setOpacity(properties->getFloat("opacity"), states);
}

// --- keywords ---

Control::Alignment Control::getAlignment(const char* alignment)
{
    // Null means top-left. Other keywords go through Font's justify lookup and are cast directly
    // to Alignment; an unknown keyword is fatal.
    if (!alignment)
        return ALIGN_TOP_LEFT;
    Font::Justify found;
    if (Font::lookUpJustify(alignment, false, &found))
        return static_cast<Alignment>(found);
    ENGINE_FATAL("Failed to get corresponding control alignment for unsupported value '%s'.", alignment);
}

// With '%', the text before it is scaled by 0.01, so "50%" gives 0.5 as a percentage and "12"
// gives 12 pixels. atof yields 0 for text that is not a number.
float Control::parseCoord(const char* coordinate, bool* percentage)
{
    if (!coordinate) {
        *percentage = false;
        return 0;
    }
    if (const char* percent = std::strchr(coordinate, '%')) {
        *percentage = true;
        return static_cast<float>(std::atof(std::string(coordinate, percent).c_str()) * 0.01);
    }
    *percentage = false;
    return static_cast<float>(std::atof(coordinate));
}

// Splits at the first comma: "10,20%" gives x = 10 pixels and y = 0.2 as a percentage. Without a
// comma it returns false and leaves the outputs untouched.
bool Control::parseCoordPair(const char* coordinates, float* x, float* y, bool* xPercentage, bool* yPercentage)
{
    if (!coordinates)
        return false;
    const char* comma = std::strchr(coordinates, ',');
    if (!comma)
        return false;
    *x = parseCoord(std::string(coordinates, comma).c_str(), xPercentage);
    *y = parseCoord(comma + 1, yPercentage);
    return true;
}

// Case-insensitive, with no keyword for AUTO_SIZE_NONE; unknown text keeps the current mode.
Control::AutoSize Control::parseAutoSize(const char* mode) const
{
    if (!mode)
        return _autoSize;
    if (strcasecmp(mode, "AUTO_SIZE_WIDTH") == 0)
        return AUTO_SIZE_WIDTH;
    if (strcasecmp(mode, "AUTO_SIZE_HEIGHT") == 0)
        return AUTO_SIZE_HEIGHT;
    if (strcasecmp(mode, "AUTO_SIZE_BOTH") == 0)
        return AUTO_SIZE_BOTH;
    return _autoSize;
}

// --- geometry ---

void Control::setBoundsComponent(float* relative, float* absolute, int bit, float value, bool percentage)
{
    if (*relative == value && ((_boundsBits & bit) != 0) == percentage)
        return;
    *relative = value;
    if (percentage) {
        _boundsBits |= bit;
    } else {
        _boundsBits &= ~bit;
        *absolute = value;
    }
    _dirtyBits |= DIRTY_BOUNDS;
}

void Control::setX(float x, bool percentage)
{
    setBoundsComponent(&_relativeBounds.x, &_bounds.x, BOUNDS_X_PERCENTAGE_BIT, x, percentage);
}

void Control::setY(float y, bool percentage)
{
    setBoundsComponent(&_relativeBounds.y, &_bounds.y, BOUNDS_Y_PERCENTAGE_BIT, y, percentage);
}

// Clearing the auto-width bit keeps an explicit width from being recomputed from content.
void Control::setWidth(float width, bool percentage)
{
    _autoSize = static_cast<AutoSize>(_autoSize & ~AUTO_SIZE_WIDTH);
    setBoundsComponent(&_relativeBounds.width, &_bounds.width, BOUNDS_WIDTH_PERCENTAGE_BIT, width, percentage);
}

void Control::setHeight(float height, bool percentage)
{
    _autoSize = static_cast<AutoSize>(_autoSize & ~AUTO_SIZE_HEIGHT);
    setBoundsComponent(&_relativeBounds.height, &_bounds.height, BOUNDS_HEIGHT_PERCENTAGE_BIT, height, percentage);
}

void Control::setPosition(float x, float y)
{
    setX(x);
    setY(y);
}

void Control::setSize(float width, float height)
{
    setWidth(width);
    setHeight(height);
}

// Always stores pixels. A coordinate held as a percentage is converted even when its number
// matches, so a stored 0.5 (50%) with x = 0.5 becomes 0.5 pixels.
void Control::setPositionInternal(float x, float y)
{
    if (x != _relativeBounds.x || isXPercentage()) {
        _boundsBits &= ~BOUNDS_X_PERCENTAGE_BIT;
        _dirtyBits |= DIRTY_BOUNDS;
        _relativeBounds.x = _bounds.x = x;
    }
    if (y != _relativeBounds.y || isYPercentage()) {
        _boundsBits &= ~BOUNDS_Y_PERCENTAGE_BIT;
        _dirtyBits |= DIRTY_BOUNDS;
        _relativeBounds.y = _bounds.y = y;
    }
}

// Unlike setWidth, this leaves `_autoSize` and `_dirtyBits` alone; callers mark dirty themselves.
void Control::setWidthInternal(float width, bool percentage)
{
    _relativeBounds.width = width;
    if (percentage) {
        _boundsBits |= BOUNDS_WIDTH_PERCENTAGE_BIT;
    } else {
        _boundsBits &= ~BOUNDS_WIDTH_PERCENTAGE_BIT;
        _bounds.width = width;
    }
}

void Control::setHeightInternal(float height, bool percentage)
{
    _relativeBounds.height = height;
    if (percentage) {
        _boundsBits |= BOUNDS_HEIGHT_PERCENTAGE_BIT;
    } else {
        _boundsBits &= ~BOUNDS_HEIGHT_PERCENTAGE_BIT;
        _bounds.height = height;
    }
}

void Control::setAutoSize(AutoSize mode)
{
    if (_autoSize != mode) {
        _autoSize = mode;
        _dirtyBits |= DIRTY_BOUNDS;
    }
}

void Control::setAlignment(Alignment alignment)
{
    _alignment = alignment;
    _dirtyBits |= DIRTY_BOUNDS;
}

void Control::setVisible(bool visible)
{
    if (_visible != visible) {
        _visible = visible;
        _dirtyBits |= DIRTY_BOUNDS;
    }
}

// The parent re-sorts its children to keep its z-order.
void Control::setZIndex(int zIndex)
{
    if (zIndex == _zIndex)
        return;
    _zIndex = zIndex;
    if (_parent)
        _parent->sortControls();
}

// --- state and focus ---

bool Control::isChild(Control* control) const
{
    // Walks every ancestor, so this is true for any depth, not only the direct parent. It is false
    // when `control` is this control.
    for (const Control* p = _parent; p; p = p->_parent) {
        if (p == control)
            return true;
    }
    return false;
}

// Null when the root is not a form, for example when the control is not attached to one.
Form* Control::getTopLevelForm() const
{
    const Control* root = this;
    while (root->_parent)
        root = root->_parent;
    return root->isContainer() && static_cast<const Container*>(root)->isForm()
               ? const_cast<Form*>(static_cast<const Form*>(static_cast<const Container*>(root)))
               : nullptr;
}

bool Control::hasFocus() const
{
    return Form::getFocusControl() == this;
}

bool Control::setFocus()
{
    // Returns false both when the control is already focused and when it cannot take focus.
    if (hasFocus() || !_canFocus)
        return false;
    Form::setFocusControl(this);
    return true;
}

Control::State Control::getState() const
{
    // Focus outranks the stored state unless it is ACTIVE, so a focused NORMAL, HOVER or DISABLED
    // control reports FOCUS.
    if (hasFocus())
        return _state == ACTIVE ? ACTIVE : FOCUS;
    return _state;
}

void Control::setEnabled(bool enabled)
{
    // Nothing happens when the state already matches. On disable, Form is told before `_state`
    // changes.
    if (enabled == (_state != DISABLED))
        return;
    if (!enabled)
        Form::controlDisabled(this);
    _dirtyBits |= DIRTY_STATE;
    _state = enabled ? NORMAL : DISABLED;
}

bool Control::isParentScrolling() const
{
    return _parent && _parent->isScrolling();
}

// --- style access ---

Theme::Style::Overlay* Control::getOverlay(State state) const
{
    // Fallbacks: FOCUS uses the focus overlay or normal. ACTIVE and HOVER use their own overlay,
    // else focus when focused, else normal. DISABLED uses its own or normal.
    Theme::Style::Overlay* normal = _style->getOverlay(Theme::Style::OVERLAY_NORMAL);
    Theme::Style::Overlay* focus = _style->getOverlay(Theme::Style::OVERLAY_FOCUS);
    switch (state) {
    case FOCUS:
        return focus ? focus : normal;
    case ACTIVE:
        if (Theme::Style::Overlay* active = _style->getOverlay(Theme::Style::OVERLAY_ACTIVE))
            return active;
        return hasFocus() && focus ? focus : normal;
    case DISABLED:
        if (Theme::Style::Overlay* disabled = _style->getOverlay(Theme::Style::OVERLAY_DISABLED))
            return disabled;
        return normal;
    case HOVER:
        if (Theme::Style::Overlay* hover = _style->getOverlay(Theme::Style::OVERLAY_HOVER))
            return hover;
        return hasFocus() && focus ? focus : normal;
    default:
        return normal;
    }
}

// Fills `overlays` in the fixed order NORMAL, FOCUS, ACTIVE, DISABLED, HOVER, for the bits set.
// The array must hold one slot per bit, and slots may be null.
void Control::getOverlays(int overlayTypes, Theme::Style::Overlay** overlays) const
{
    int count = 0;
    for (int state : {NORMAL, FOCUS, ACTIVE, DISABLED, HOVER}) {
        if (overlayTypes & state)
            overlays[count++] = _style->getOverlay(overlayTypeOf(state));
    }
}

Theme::Border Control::getBorder(State state) const
{
    return getOverlay(state)->getBorder();
}

Theme::ThemeImage* Control::getImage(const char* id, State state) const
{
    // A missing image list or id yields the theme's empty image, never null.
    Theme::ImageList* list = getOverlay(state)->getImageList();
    Theme::ThemeImage* image = list ? list->getImage(id) : nullptr;
    return image ? image : _style->getTheme()->getEmptyImage();
}

const Rectangle& Control::getImageRegion(const char* id, State state) const
{
    return getOverlay(state)->getImageRegion(id);
}

Font* Control::getFont(State state) const { return getOverlay(state)->getFont(); }
unsigned int Control::getFontSize(State state) const { return getOverlay(state)->getFontSize(); }
const Vector4& Control::getTextColor(State state) const { return getOverlay(state)->getTextColor(); }
Font::Justify Control::getTextAlignment(State state) const { return getOverlay(state)->getTextAlignment(); }
bool Control::getTextRightToLeft(State state) const { return getOverlay(state)->getTextRightToLeft(); }
float Control::getOpacity(State state) const { return getOverlay(state)->getOpacity(); }
const Theme::Margin& Control::getMargin() const { return _style->getMargin(); }
const Theme::Padding& Control::getPadding() const { return _style->getPadding(); }

// Copy on write: the first override copies the shared style so changes do not reach other controls
// using it. The copy is owned and deleted in the destructor.
Theme::Style* Control::overridableStyle()
{
    if (!_styleOverridden) {
        _style = new Theme::Style(*_style);
        _styleOverridden = true;
    }
    return _style;
}

// Several states may share one overlay object, so duplicates are dropped and each setter changes
// an overlay once. The style is copied even when no state bit is set.
std::vector<Theme::Style::Overlay*> Control::overlaysOf(int states)
{
    Theme::Style* style = overridableStyle();
    std::vector<Theme::Style::Overlay*> result;
    for (int state : {NORMAL, FOCUS, ACTIVE, DISABLED, HOVER}) {
        Theme::Style::Overlay* overlay = style->getOverlay(overlayTypeOf(state));
        if ((states & state) && overlay && std::find(result.begin(), result.end(), overlay) == result.end())
            result.push_back(overlay);
    }
    return result;
}

void Control::refreshStateCache()
{
    // The overlay just let go of what the control cached from it (the skin,
    // font and images of the current state): read them again at once. A
    // refresh still due stays due: while a control reads its namespace, what
    // its images show (checked, selected) may not be read yet.
    const int pending = _dirtyBits & DIRTY_STATE;
    updateState(getState());
    _dirtyBits |= pending;
}

// Only auto-sized controls change size with their content, so only they need a new layout.
void Control::markBoundsDirtyIfAutoSized()
{
    if (_autoSize != AUTO_SIZE_NONE)
        _dirtyBits |= DIRTY_BOUNDS;
}

// Overlays are changed first, then the state cache is reread so the change shows without waiting
// for DIRTY_STATE.
void Control::setImageList(Theme::ImageList* imageList, int states)
{
    for (Theme::Style::Overlay* overlay : overlaysOf(states))
        overlay->setImageList(imageList);
    refreshStateCache();
    markBoundsDirtyIfAutoSized();
}

void Control::setCursor(Theme::ThemeImage* cursor, int states)
{
    for (Theme::Style::Overlay* overlay : overlaysOf(states))
        overlay->setCursor(cursor);
}

void Control::setSkin(Theme::Skin* skin, int states)
{
    for (Theme::Style::Overlay* overlay : overlaysOf(states))
        overlay->setSkin(skin);
    refreshStateCache();
    markBoundsDirtyIfAutoSized();
}

void Control::setFont(Font* font, int states)
{
    for (Theme::Style::Overlay* overlay : overlaysOf(states))
        overlay->setFont(font);
    refreshStateCache();
    markBoundsDirtyIfAutoSized();
}

// Only the size changes here; the state cache is not reread.
void Control::setFontSize(unsigned int size, int states)
{
    for (Theme::Style::Overlay* overlay : overlaysOf(states))
        overlay->setFontSize(size);
    markBoundsDirtyIfAutoSized();
}

void Control::setTextColor(const Vector4& color, int states)
{
    for (Theme::Style::Overlay* overlay : overlaysOf(states))
        overlay->setTextColor(color);
}

void Control::setTextAlignment(Font::Justify alignment, int states)
{
    for (Theme::Style::Overlay* overlay : overlaysOf(states))
        overlay->setTextAlignment(alignment);
}

void Control::setTextRightToLeft(bool rightToLeft, int states)
{
    for (Theme::Style::Overlay* overlay : overlaysOf(states))
        overlay->setTextRightToLeft(rightToLeft);
}

void Control::setOpacity(float opacity, int states)
{
    for (Theme::Style::Overlay* overlay : overlaysOf(states))
        overlay->setOpacity(opacity);
}

// The argument order is top, bottom, left, right, as in the style.
void Control::setMargin(float top, float bottom, float left, float right)
{
    overridableStyle()->setMargin(top, bottom, left, right);
    _dirtyBits |= DIRTY_BOUNDS;
}

void Control::setPadding(float top, float bottom, float left, float right)
{
    overridableStyle()->setPadding(top, bottom, left, right);
    _dirtyBits |= DIRTY_BOUNDS;
}

// --- events ---

void Control::addListener(Listener* listener, int eventFlags)
{
    // One list entry per event bit; the map is created on first use. PRESS|CLICK adds the listener
    // to two lists, and adding it twice makes it called twice.
    for (int bit : {Listener::PRESS, Listener::RELEASE, Listener::CLICK, Listener::VALUE_CHANGED,
                    Listener::TEXT_CHANGED}) {
        if (eventFlags & bit) {
            if (!_listeners)
                _listeners = new std::map<int, std::vector<Listener*>>();
            (*_listeners)[bit].push_back(listener);
        }
    }
}

// Removes every occurrence from every list and erases emptied lists. An empty map is freed, so a
// null `_listeners` means no listeners.
void Control::removeListener(Listener* listener)
{
    if (!listener || !_listeners)
        return;
    for (auto it = _listeners->begin(); it != _listeners->end();) {
        auto& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), listener), list.end());
        it = list.empty() ? _listeners->erase(it) : std::next(it);
    }
    if (_listeners->empty()) {
        delete _listeners;
        _listeners = nullptr;
    }
}

void Control::notifyListeners(Listener::EventType eventType)
{
    // A listener may release this control, or add and remove listeners: hold
    // a reference, walk a snapshot, and skip listeners removed meanwhile.
    addRef();
    // The virtual hook runs first, before listeners and scripts.
    controlEvent(eventType);
    if (_listeners) {
        const auto found = _listeners->find(eventType);
        if (found != _listeners->end()) {
            const std::vector<Listener*> snapshot = found->second;
            for (Listener* listener : snapshot) {
                if (!_listeners)
                    break;
                const auto current = _listeners->find(eventType);
                if (current == _listeners->end())
                    break;
                if (std::find(current->second.begin(), current->second.end(), listener) != current->second.end())
                    listener->controlEvent(this, eventType);
            }
        }
    }
    // Scripts hear the event after native listeners. The release balances the addRef above and may
    // destroy this control, so nothing after it touches members.
    fireScriptEvent(controlEvents().controlEvent, static_cast<void*>(this), static_cast<int>(eventType));
    release();
}

void Control::controlEvent(Listener::EventType)
{
}

bool Control::touchEvent(int, int, int, unsigned int) { return false; }
bool Control::keyEvent(int, int) { return false; }
bool Control::mouseEvent(int, int, int, int) { return false; }
bool Control::gamepadButtonEvent(Gamepad*) { return false; }
bool Control::gamepadTriggerEvent(Gamepad*, unsigned int) { return false; }
bool Control::gamepadJoystickEvent(Gamepad*, unsigned int) { return false; }

// --- update and layout ---

void Control::update(float)
{
    // A state change not yet applied is applied before the opacity is read.
    if (_dirtyBits & DIRTY_STATE)
        updateState(getState());
    // Effective opacity is the overlay's value times the parent's effective opacity, so the parent
    // must update first: 0.5 × 0.8 gives 0.4.
    _opacity = getOverlay(getState())->getOpacity() * (_parent ? _parent->_opacity : 1.0f);
}

void Control::updateState(State state)
{
    // The base step only caches the skin for the state; subclasses add their own cached values.
    _dirtyBits &= ~DIRTY_STATE;
    _skin = getOverlay(state)->getSkin();
}

bool Control::updateLayout(const Vector2& offset)
{
    if (_dirtyBits & DIRTY_STATE)
        updateState(getState());
    // The flag is cleared before children are laid out. Children use this control's viewport from
    // before this pass.
    const bool boundsDirty = (_dirtyBits & DIRTY_BOUNDS) != 0;
    _dirtyBits &= ~DIRTY_BOUNDS;
    bool changed = false;
    if (isContainer())
        changed = static_cast<Container*>(this)->updateChildLayouts();
    if (boundsDirty) {
        const Rectangle absolute = _absoluteBounds, absoluteClip = _absoluteClipBounds,
                        viewport = _viewportBounds, viewportClip = _viewportClipBounds;
        updateBounds();
        updateAbsoluteBounds(offset);
        if (!sameRect(absolute, _absoluteBounds) || !sameRect(absoluteClip, _absoluteClipBounds) ||
            !sameRect(viewport, _viewportBounds) || !sameRect(viewportClip, _viewportClipBounds)) {
            // When any of the four rectangles moved, all descendants are marked dirty and a change
            // is reported to the caller.
            if (isContainer())
                static_cast<Container*>(this)->setChildrenDirty(DIRTY_BOUNDS, true);
            changed = true;
        }
    }
    return changed;
}

void Control::updateBounds()
{
    const Rectangle game = gameArea();
    // Percentages scale by the parent's viewport size, or by the game area at the root. With a
    // parent viewport 400 wide, x = 25% gives 100.
    const float referenceWidth = _parent ? _parent->_viewportBounds.width : game.width;
    const float referenceHeight = _parent ? _parent->_viewportBounds.height : game.height;
    _bounds = _relativeBounds;
    if (isXPercentage())
        _bounds.x = _relativeBounds.x * referenceWidth;
    if (isYPercentage())
        _bounds.y = _relativeBounds.y * referenceHeight;
    if (isWidthPercentage())
        _bounds.width = _relativeBounds.width * referenceWidth;
    if (isHeightPercentage())
        _bounds.height = _relativeBounds.height * referenceHeight;
    // Top-left keeps the position from `_relativeBounds`; any other alignment replaces x and/or y.
    if (_alignment == ALIGN_TOP_LEFT)
        return;

    // The client area is the parent's bounds minus border and padding, and minus the scroll bar
    // regions when the parent scrolls.
    float clientWidth = game.width, clientHeight = game.height;
    if (_parent) {
        const State parentState = _parent->getState();
        const Theme::Border border = _parent->getBorder(parentState);
        const Theme::Padding& padding = _parent->getPadding();
        clientWidth = _parent->_bounds.width - border.left - border.right - padding.left - padding.right;
        clientHeight = _parent->_bounds.height - border.top - border.bottom - padding.top - padding.bottom;
        if (_parent->getScrollMode() != Container::SCROLL_NONE) {
            clientWidth -= _parent->getImageRegion("verticalScrollBar", parentState).width;
            clientHeight -= _parent->getImageRegion("horizontalScrollBar", parentState).height;
        }
    }
    const Theme::Margin& margin = getMargin();
    // Bottom is checked before vcenter and top, and right before hcenter and left. Centering
    // ignores margins. With a client width of 300, width 100 and a right margin of 10, right
    // alignment gives x = 190.
    if (_alignment & ALIGN_BOTTOM)
        _bounds.y = clientHeight - _bounds.height - margin.bottom;
    else if (_alignment & ALIGN_VCENTER)
        _bounds.y = clientHeight * 0.5f - _bounds.height * 0.5f;
    else if (_alignment & ALIGN_TOP)
        _bounds.y = margin.top;
    if (_alignment & ALIGN_RIGHT)
        _bounds.x = clientWidth - _bounds.width - margin.right;
    else if (_alignment & ALIGN_HCENTER)
        _bounds.x = clientWidth * 0.5f - _bounds.width * 0.5f;
    else if (_alignment & ALIGN_LEFT)
        _bounds.x = margin.left;
}

void Control::updateAbsoluteBounds(const Vector2& offset)
{
    const Rectangle game = gameArea();
    const Rectangle parentViewport = _parent ? _parent->_viewportBounds : game;
    const Rectangle parentClip = _parent ? _parent->_viewportClipBounds : game;
    const Theme::Border border = getBorder(NORMAL);
    const Theme::Padding& padding = getPadding();

    // Screen position is the layout offset plus the parent's viewport origin plus the local
    // bounds.
    _absoluteBounds = Rectangle(offset.x + parentViewport.x + _bounds.x, offset.y + parentViewport.y + _bounds.y,
                                _bounds.width, _bounds.height);
    // The clip is the part inside the parent's clip; with no overlap the last clip is kept.
    _absoluteClipBounds = intersectOr(_absoluteBounds, parentClip, _absoluteClipBounds);
    // Local clip is measured from the control's own corner, clamped at zero.
    _clipBounds = Rectangle(std::max(0.0f, _absoluteClipBounds.x - _absoluteBounds.x),
                            std::max(0.0f, _absoluteClipBounds.y - _absoluteBounds.y), _absoluteClipBounds.width,
                            _absoluteClipBounds.height);
    // The viewport is inset by the NORMAL border and by padding, whatever the current state.
    // Absolute (100,50,200,80) with border 2 and padding 4 gives (106,56,188,68).
    _viewportBounds = Rectangle(_absoluteBounds.x + border.left + padding.left,
                                _absoluteBounds.y + border.top + padding.top,
                                _absoluteBounds.width - border.left - border.right - padding.left - padding.right,
                                _absoluteBounds.height - border.top - border.bottom - padding.top - padding.bottom);
    _viewportClipBounds = intersectOr(_viewportBounds, parentClip, _viewportClipBounds);
}

// --- drawing ---

void Control::startBatch(Form* form, SpriteBatch* batch)
{
    form->startBatch(batch);
}

void Control::finishBatch(Form* form, SpriteBatch* batch)
{
    form->finishBatch(batch);
}

unsigned int Control::draw(Form* form, const Rectangle& clip)
{
    if (!_visible)
        return 0;
    // Returns the number of quads drawn across border, images and text.
    return drawBorder(form, clip) + drawImages(form, clip) + drawText(form, clip);
}

unsigned int Control::drawBorder(Form* form, const Rectangle& clip)
{
    // Draws nothing without a form, a skin or a positive size.
    if (!form || !_skin || _absoluteBounds.width <= 0 || _absoluteBounds.height <= 0)
        return 0;
    SpriteBatch* batch = _style->getTheme()->getSpriteBatch();
    startBatch(form, batch);
    Vector4 color = _skin->getColor();
    // Skin alpha is scaled by the effective opacity.
    color.w *= _opacity;
    const Theme::Border border = getBorder(getState());
    const Rectangle& a = _absoluteBounds;
    unsigned int drawn = 0;
    auto quad = [&](Theme::Skin::Part part, float x, float y, float w, float h) {
        const Theme::UVs& uvs = _skin->getUVs(part);
        batch->draw(x, y, w, h, uvs.u1, uvs.v1, uvs.u2, uvs.v2, color, clip);
        ++drawn;
    };
    const float l = border.left, r = border.right, t = border.top, b = border.bottom;
    // With no border the centre part fills the whole control. Otherwise it is drawn as up to nine
    // parts, and each corner appears only when both of its sides are non-zero.
    if (l == 0 && r == 0 && t == 0 && b == 0) {
        quad(Theme::Skin::CENTER, a.x, a.y, a.width, a.height);
    } else {
        if (l != 0 && t != 0)
            quad(Theme::Skin::TOP_LEFT, a.x, a.y, l, t);
        if (t != 0)
            quad(Theme::Skin::TOP, a.x + l, a.y, a.width - l - r, t);
        if (r != 0 && t != 0)
            quad(Theme::Skin::TOP_RIGHT, a.x + a.width - r, a.y, r, t);
        if (l != 0)
            quad(Theme::Skin::LEFT, a.x, a.y + t, l, a.height - t - b);
        quad(Theme::Skin::CENTER, a.x + l, a.y + t, a.width - l - r, a.height - t - b);
        if (r != 0)
            quad(Theme::Skin::RIGHT, a.x + a.width - r, a.y + t, r, a.height - t - b);
        if (b != 0 && l != 0)
            quad(Theme::Skin::BOTTOM_LEFT, a.x, a.y + a.height - b, l, b);
        if (b != 0)
            quad(Theme::Skin::BOTTOM, a.x + l, a.y + a.height - b, a.width - l - r, b);
        if (b != 0 && r != 0)
            quad(Theme::Skin::BOTTOM_RIGHT, a.x + a.width - r, a.y + a.height - b, r, b);
    }
    finishBatch(form, batch);
    return drawn;
}

unsigned int Control::drawImages(Form*, const Rectangle&) { return 0; }
unsigned int Control::drawText(Form*, const Rectangle&) { return 0; }

// --- animation ---

unsigned int Control::getAnimationPropertyComponentCount(int propertyId) const
{
    // Unknown ids return the largest unsigned value.
    switch (propertyId) {
    case ANIMATE_POSITION:
    case ANIMATE_SIZE:
        return 2;
    case ANIMATE_POSITION_X:
    case ANIMATE_POSITION_Y:
    case ANIMATE_SIZE_WIDTH:
    case ANIMATE_SIZE_HEIGHT:
    case ANIMATE_OPACITY:
        return 1;
    default:
        return static_cast<unsigned int>(-1);
    }
}

void Control::getAnimationPropertyValue(int propertyId, AnimationValue* value)
{
    switch (propertyId) {
    case ANIMATE_POSITION:
        value->setFloat(0, _bounds.x);
        value->setFloat(1, _bounds.y);
        break;
    case ANIMATE_SIZE:
        value->setFloat(0, _bounds.width);
        value->setFloat(1, _bounds.height);
        break;
    case ANIMATE_POSITION_X:
        value->setFloat(0, _bounds.x);
        break;
    case ANIMATE_POSITION_Y:
        value->setFloat(0, _bounds.y);
        break;
    case ANIMATE_SIZE_WIDTH:
        value->setFloat(0, _bounds.width);
        break;
    case ANIMATE_SIZE_HEIGHT:
        value->setFloat(0, _bounds.height);
        break;
    case ANIMATE_OPACITY:
        value->setFloat(0, _opacity);
        break;
    default:
        break;
    }
}

void Control::setAnimationPropertyValue(int propertyId, AnimationValue* value, float blendWeight)
{
    // Linear blend from the current value toward the animated one: current 10, target 30 and
    // weight 0.25 give 15; weight 1 gives the target.
    auto blend = [&](unsigned int index, float current) { return Curve::lerp(blendWeight, current, value->getFloat(index)); };
    switch (propertyId) {
    case ANIMATE_POSITION:
        setX(blend(0, _bounds.x), isXPercentage());
        setY(blend(1, _bounds.y), isYPercentage());
        break;
    case ANIMATE_SIZE:
        // Animating the size goes through setWidth and setHeight, which clear the matching
        // auto-size bits.
        setWidth(blend(0, _bounds.width), isWidthPercentage());
        setHeight(blend(1, _bounds.height), isHeightPercentage());
        break;
    case ANIMATE_POSITION_X:
        setX(blend(0, _bounds.x), isXPercentage());
        break;
    case ANIMATE_POSITION_Y:
        setY(blend(0, _bounds.y), isYPercentage());
        break;
    case ANIMATE_SIZE_WIDTH:
        setWidth(blend(0, _bounds.width), isWidthPercentage());
        break;
    case ANIMATE_SIZE_HEIGHT:
        setHeight(blend(0, _bounds.height), isHeightPercentage());
        break;
    case ANIMATE_OPACITY:
        // Opacity is written to the overlays of all states.
        setOpacity(blend(0, _opacity), STATE_ALL);
        break;
    default:
        break;
    }
}

}  // namespace gameplay
