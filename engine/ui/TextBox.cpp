/*
 * Edits a single text string from key and touch input and keeps a caret index into it. keyEvent
 * turns presses, releases and characters into caret moves and edits, and each edit notifies
 * TEXT_CHANGED. Touches set the caret from a point through the font's index look-up. Measuring,
 * caret look-ups and drawing all use the displayed text, which in password mode has one mask
 * character per character, so indices match the stored text.
 */
#include "ui/TextBox.h"

#include <algorithm>

#include "core/Base.h"
#include "core/Properties.h"
#include "graphics/SpriteBatch.h"
#include "ui/Form.h"

namespace gameplay {

namespace {

const int KEY_BACKSPACE = 8;
const int KEY_TAB = 9;
const int KEY_RETURN = 13;
const int KEY_ESCAPE = 27;
const int KEY_SHIFT = 225;
const int KEY_CTRL = 227;
const int KEY_HOME = 4176;
const int KEY_LEFT_ARROW = 4177;
const int KEY_RIGHT_ARROW = 4179;
const int KEY_END = 4183;
const int KEY_DELETE = 4351;

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

TextBox::TextBox()
    : _caretLocation(0), _lastKeypress(0), _fontSize(0), _caretImage(nullptr), _passwordChar('*'),
      _inputMode(TEXT), _ctrlPressed(false), _shiftPressed(false)
{
    _canFocus = true;
}

TextBox* TextBox::create(Theme::Style* style, Properties* properties)
{
    return initialized(new TextBox(), "TextBox", style, properties);
}

void TextBox::initialize(const char* typeName, Theme::Style* style, Properties* properties)
{
    Label::initialize(typeName, style, properties);
    if (properties)
        _inputMode = getInputMode(properties->getString("inputMode"));
}

void TextBox::addListener(Listener* listener, int eventFlags)
{
    if (eventFlags & Listener::VALUE_CHANGED)
        ENGINE_FATAL("VALUE_CHANGED event is not applicable to this control.");
    Control::addListener(listener, eventFlags);
}

TextBox::InputMode TextBox::getInputMode(const char* inputMode)
{
    // No mode given means plain text; an unknown name is reported as fatal.
    if (!inputMode)
        return TEXT;
    if (std::strcmp(inputMode, "TEXT") == 0)
        return TEXT;
    if (std::strcmp(inputMode, "PASSWORD") == 0)
        return PASSWORD;
    ENGINE_FATAL("Failed to get corresponding textbox inputmode for unsupported value '%s'.", inputMode);
}

std::string TextBox::getDisplayedText() const
{
    // The mask keeps the length, so caret indices are the same in both forms.
    return _inputMode == PASSWORD ? std::string(_text.size(), _passwordChar) : _text;
}

void TextBox::setCaretLocation(int index)
{
    // Never past the end of the text, whatever the caller or a look-up says.
    _caretLocation = std::clamp(index, 0, static_cast<int>(_text.size()));
}

int TextBox::previousWordStart() const
{
    // Skips the whitespace just before the caret, then the word before it: in "ab  cd" with the
    // caret at 6, this returns 4.
    const std::string shown = getDisplayedText();
    int i = std::min(_caretLocation, static_cast<int>(shown.size()));
    while (i > 0 && isWhite(shown[static_cast<size_t>(i - 1)]))
        --i;
    while (i > 0 && !isWhite(shown[static_cast<size_t>(i - 1)]))
        --i;
    return i;
}

int TextBox::nextWordStart() const
{
    // Skips the rest of the current word, then the whitespace after it: in "ab  cd" starting from
    // 0, this returns 4.
    const std::string shown = getDisplayedText();
    const int length = static_cast<int>(shown.size());
    int i = std::min(_caretLocation, length);
    while (i < length && !isWhite(shown[static_cast<size_t>(i)]))
        ++i;
    while (i < length && isWhite(shown[static_cast<size_t>(i)]))
        ++i;
    return i;
}

bool TextBox::keyEvent(int evt, int key)
{
    // The text may have changed through setText since the last key, so the caret is first pulled
    // back inside it.
    setCaretLocation(_caretLocation);
    const int length = static_cast<int>(_text.size());
    switch (evt) {
    case 0:  // press
        switch (key) {
        case KEY_BACKSPACE:
            if (_caretLocation > 0) {
                // Ctrl+Backspace erases back to the start of the word: in "hello world" with the
                // caret at 11, it erases the 5 characters from 6.
                const int start = _ctrlPressed ? previousWordStart() : _caretLocation - 1;
                _text.erase(static_cast<size_t>(start), static_cast<size_t>(_caretLocation - start));
                setCaretLocation(start);
                notifyListeners(Listener::TEXT_CHANGED);
            }
            break;
        case KEY_TAB:
            // Tab is left to other handlers and returns before being recorded as the last key.
            return false;
        case KEY_SHIFT:
            _shiftPressed = true;
            break;
        case KEY_CTRL:
            _ctrlPressed = true;
            break;
        case KEY_HOME:
            setCaretLocation(0);
            break;
        case KEY_END:
            setCaretLocation(length);
            break;
        case KEY_LEFT_ARROW:
            if (_caretLocation > 0)
                setCaretLocation(_ctrlPressed ? previousWordStart() : _caretLocation - 1);
            break;
        case KEY_RIGHT_ARROW:
            if (_caretLocation < length)
                setCaretLocation(_ctrlPressed ? nextWordStart() : _caretLocation + 1);
            break;
        case KEY_DELETE:
            if (_caretLocation < length) {
                // Ctrl+Delete erases up to the start of the next word; the caret stays where it
                // is.
                const int end = _ctrlPressed ? nextWordStart() : _caretLocation + 1;
                _text.erase(static_cast<size_t>(_caretLocation), static_cast<size_t>(end - _caretLocation));
                notifyListeners(Listener::TEXT_CHANGED);
            }
            break;
        default:
            break;
        }
        break;
    case 1:  // release
        // Releases only clear the modifier flags that presses set.
        if (key == KEY_SHIFT)
            _shiftPressed = false;
        else if (key == KEY_CTRL)
            _ctrlPressed = false;
        break;
    case 2: {  // character
        // These keys also arrive as characters. Backspace is already handled as a press, and
        // return and escape insert nothing.
        if (key == KEY_BACKSPACE || key == KEY_RETURN || key == KEY_ESCAPE)
            break;
        if (key == KEY_TAB)
            return false;
        int c = key;
        // Shift upper-cases only a to z; every other character is inserted as given.
        if (_shiftPressed && c >= 'a' && c <= 'z')
            c = c - 'a' + 'A';
        // A character the font cannot draw is dropped, and so is every character while no font is
        // set.
        if (_font && _font->isCharacterSupported(c) && _caretLocation <= length) {
            _text.insert(static_cast<size_t>(_caretLocation), 1, static_cast<char>(c));
            setCaretLocation(_caretLocation + 1);
            notifyListeners(Listener::TEXT_CHANGED);
        }
        break;
    }
    default:
        break;
    }
    _lastKeypress = key;
    return false;
}

bool TextBox::touchEvent(int evt, int x, int y, unsigned int)
{
    // Touch events 0 and 2 move the caret only while the box is active; the event is never
    // consumed.
    if (getState() == ACTIVE && (evt == 0 || evt == 2))
        setCaretFromPoint(x, y);
    return false;
}

void TextBox::setCaretFromPoint(int x, int y)
{
    if (!_font)
        return;
    const State state = getState();
    const unsigned int size = getFontSize(state);
    const Font::Justify justify = getTextAlignment(state);
    const bool rightToLeft = getTextRightToLeft(state);
    const std::string shown = getDisplayedText();
    // The point is offset by the control's absolute position before the look-up.
    Vector2 point(static_cast<float>(x) + _absoluteBounds.x, static_cast<float>(y) + _absoluteBounds.y);
    Vector2 found;
    int index = _font->getIndexAtLocation(shown.c_str(), _textBounds, size, point, &found, justify, true, rightToLeft);
    // There is no glyph at the point. A point beyond both the right edge and the bottom of the
    // text leaves the caret where it is. Any other point is pulled into the text's area, at most
    // one pixel inside the right edge and one line above the bottom, and looked up again.
    if (index == -1) {
        Rectangle area;
        _font->measureText(shown.c_str(), _textBounds, size, &area, justify, true, true);
        if (point.x > area.right() && point.y > area.bottom())
            return;
        // A size of 0 falls back to the font's own size for the line height.
        const float s = static_cast<float>(size ? size : _font->getSize());
        point.x = std::clamp(point.x, area.x, std::max(area.x, area.right() - 1));
        point.y = std::clamp(point.y, area.y, std::max(area.y, area.bottom() - s));
        index = _font->getIndexAtLocation(shown.c_str(), _textBounds, size, point, &found, justify, true, rightToLeft);
    }
    if (index != -1)
        setCaretLocation(index);
}

void TextBox::updateState(State state)
{
    Label::updateState(state);
    _fontSize = getFontSize(state);
    _caretImage = getImage("textCaret", state);
}

void TextBox::controlEvent(Listener::EventType)
{
}

unsigned int TextBox::drawImages(Form* form, const Rectangle&)
{
    const State state = getState();
    // The caret shows only while the box is active or focused, and only when it has a font.
    if (!_caretImage || (state != ACTIVE && !hasFocus()) || !_font)
        return 0;
    const Rectangle& region = _caretImage->getRegion();
    if (region.isEmpty() || region.height <= 0)
        return 0;
    const std::string shown = getDisplayedText();
    Vector2 location;
    if (_font->getLocationAtIndex(shown.c_str(), _textBounds, _fontSize, &location,
                                  static_cast<unsigned int>(_caretLocation), getTextAlignment(state), true,
                                  getTextRightToLeft(state)) < 0)
        return 0;
    // The caret is drawn at the font's height with the image's aspect kept: a 4 by 32 region at
    // size 16 is 2 wide, centred on the caret location.
    const float width = static_cast<float>(_fontSize) * region.width / region.height;
    SpriteBatch* batch = _style->getTheme()->getSpriteBatch();
    startBatch(form, batch);
    Vector4 color = _caretImage->getColor();
    color.w *= _opacity;
    const Theme::UVs& uvs = _caretImage->getUVs();
    batch->draw(location.x - width * 0.5f, location.y, width, static_cast<float>(getFontSize(state)), uvs.u1, uvs.v1,
                uvs.u2, uvs.v2, color, _viewportClipBounds);
    finishBatch(form, batch);
    return 1;
}

unsigned int TextBox::drawText(Form* form, const Rectangle&)
{
    // The displayed text is drawn, so a password shows masked.
    return drawTextAs(form, getDisplayedText());
}

}  // namespace gameplay
