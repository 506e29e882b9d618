/*
 * Implements a single-line text field. load reads the layout and builds the frame, the press
 * rectangle and the text rectangle; the input methods edit `text` at the caret; draw renders the
 * frame, the caret and the text. The caret is stored as a count of characters from the end of the
 * text. characterStarts recomputes the byte offset of every UTF-8 character on each use, so an
 * insert or erase at the caret leaves the offset valid. In number modes, clampValue rewrites the
 * text to the limit it passes when a press lands outside the field or when setText is called.
 */
#include "GUIEdit.h"

#include <cctype>
#include <cstdio>

#include "GUIManager.h"
#include "GlyphAtlas.h"
#include "Translations.h"
#include "ValueConversions.h"

namespace {

// Writes a code point as one to four UTF-8 bytes; for example, U+00E9 becomes 0xC3 0xA9.
// isAcceptedCharacter keeps surrogates and values past U+10FFFF from reaching it.
std::string encodeUtf8(uint32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace

GUIElement* GUIEdit::create(GUIElement* parent, const tinyxml2::XMLElement* node)
{
    return createLoaded<GUIEdit>(parent, node);
}

bool GUIEdit::load(const tinyxml2::XMLElement* node)
{
    readProperties(node, [this](const std::string& property, const char* value, const tinyxml2::XMLElement*) {
        if (readBaseProperty(property, value) || readEvenSize(property, value))
            return true;
        if (property == "DefaultText")
            text = translate(value);
        else if (property == "ClearDefault")
            clearDefault = propertyBool(value);
        else if (property == "Color")
            color = propertyColour(value);
        else if (property == "PointSize")
            pointSize = propertyFloat(value);
        else if (property == "Centered")
            centered = propertyBool(value);
        else if (property == "Decimal")
            decimal = propertyBool(value);
        else if (property == "WholeNumber")
            wholeNumber = propertyBool(value);
        else if (property == "MinValue")
            minValue = propertyFloat(value), hasMinValue = true;
        else if (property == "MaxValue")
            maxValue = propertyFloat(value), hasMaxValue = true;
        return true;
    });
    const auto manager = getGUIManager();
    // Without a GUI manager, the field loads with no frame and with hitRect and textRect left as
    // constructed. With a manager, a missing atlas or a failed frame load fails the load.
    if (!manager)
        return true;
    const auto atlas = manager->getEditGraphic();
    if (!atlas || !frame.load(*atlas, "Edit", absoluteX, absoluteY, width, height))
        return false;
    hitRect = gameplay::Rectangle(absoluteX, absoluteY, width, height);
    // The text sits 4 px inside each side and 1 px above the top, and its height is 8 px less than
    // the field's.
    textRect = gameplay::Rectangle(absoluteX + 4, absoluteY - 1, width - 8, height - 8);
    return true;
}

std::vector<size_t> GUIEdit::characterStarts() const
{
    std::vector<size_t> starts;
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const char* p = begin; p < end;) {
        starts.push_back(static_cast<size_t>(p - begin));
        uint32_t ignored;
        decodeUtf8(&p, end, &ignored);
    }
    return starts;
}

void GUIEdit::clampCaret()
{
    const int length = static_cast<int>(characterStarts().size());
    if (caretOffset > length)
        caretOffset = length;
    if (caretOffset < 0)
        caretOffset = 0;
}

void GUIEdit::step(float) {}

void GUIEdit::draw(float elapsed)
{
    const auto manager = getGUIManager();
    if (hidden || !manager)
        return;
    if (const auto atlas = manager->getEditGraphic())
        frame.draw(*atlas, gameplay::Vector4(1, 1, 1, 1));
    const auto font = manager->getFont();
    if (!font)
        return;
    // Blinking advances only while the field is focused. The timer counts down the frame time and,
    // at or below zero, resets to 500 ms and flips the caret; at 16 ms per frame it flips every 32
    // frames.
    if (focused) {
        blinkTimer -= elapsed;
        if (blinkTimer <= 0) {
            blinkTimer = blinkPeriod;
            caretVisible = !caretVisible;
        }
    }
    if (focused && caretVisible) {
        const std::vector<size_t> starts = characterStarts();
        // This is the caret's character index from the start. For "abc" with offset 1, the
        // position is 2, so the width of "ab" places the caret.
        const int position = static_cast<int>(starts.size()) - caretOffset;
        if (position >= 0) {
            const size_t bytes = position < static_cast<int>(starts.size()) ? starts[position] : text.size();
            float prefixWidth, fullWidth, ignored;
            font->measureText(pointSize, text.substr(0, bytes), prefixWidth, ignored);
            font->measureText(pointSize, text, fullWidth, ignored);
            const float caretX = centered ? (textRect.width - fullWidth) * 0.5f + prefixWidth : prefixWidth;
            font->drawText(absoluteX + caretX, absoluteY - 2, "|", gameplay::Vector4(0, 0, 0, 1), pointSize);
        }
    }
    font->drawTextInRect(text, textRect, focused ? gameplay::Vector4(1, 0, 0, 1) : color, pointSize,
                         GUIFont::Top | (centered ? GUIFont::Center : GUIFont::Left));
}

bool GUIEdit::mouseDown(int x, int y)
{
    const auto manager = getGUIManager();
    // A press counts as a hit only when a sound manager is present.
    if (!hidden && hitRect.contains(float(x), float(y)) && manager && manager->getSoundManager()) {
        if (enabled) {
            // The default text is cleared only on an enabled press into the field, and only when
            // "ClearDefault" was set. showingDefault never becomes true again.
            if (showingDefault && clearDefault) {
                showingDefault = false;
                text.clear();
                clampCaret();
            }
            playSound("EditClickSound");
            return true;
        }
        playSound("DisabledClickSound");
    }
    // A press elsewhere commits the number typed so far.
    clampValue();
    return false;
}

bool GUIEdit::mouseUp(int x, int y) { return !hidden && enabled && hitRect.contains(float(x), float(y)); }

void GUIEdit::moveBy(float dx, float dy)
{
    GUIElement::moveBy(dx, dy);
    frame.moveBy(dx, dy);
    hitRect.x += dx;
    hitRect.y += dy;
    textRect.x += dx;
    textRect.y += dy;
}

bool GUIEdit::characterInput(int character)
{
    if (hidden || !focused)
        return false;
    if (isAcceptedCharacter(character)) {
        const std::vector<size_t> starts = characterStarts();
        // Insertion goes before the character at this position. Because caretOffset counts from
        // the end, the caret stays just after the new character without being changed.
        const int position = static_cast<int>(starts.size()) - caretOffset;
        const size_t at = position < static_cast<int>(starts.size()) ? starts[position] : text.size();
        text.insert(at, encodeUtf8(static_cast<uint32_t>(character)));
    }
    // Rejected characters are still reported as handled, so a container offers them to no other
    // child.
    return true;
}

bool GUIEdit::keyDown(int key)
{
    if (hidden || !focused)
        return false;
    const std::vector<size_t> starts = characterStarts();
    const int length = static_cast<int>(starts.size());
    // Every key counts as handled while the field is focused, including keys the switch ignores.
    switch (key) {
    case KeyBack:
        // The check caretOffset < length keeps position at least 1. With "abc" and offset 0, the
        // erased range is [2, 3) and "c" goes. The offset from the end is unchanged, so the caret
        // stays after the remaining text.
        if (length > 0 && caretOffset < length) {
            const int position = length - caretOffset;  // the character before the caret goes
            const size_t from = starts[position - 1];
            const size_t to = position < length ? starts[position] : text.size();
            text.erase(from, to - from);
        }
        break;
    // Left moves away from the end, so it raises the offset, up to the character count.
    case KeyLeft:
        if (caretOffset < length)
            ++caretOffset;
        break;
    case KeyRight:
        if (caretOffset > 0)
            --caretOffset;
        break;
    default:
        break;
    }
    return true;
}

bool GUIEdit::isAcceptedCharacter(int character) const
{
    // Number modes accept digits only, in Decimal mode too.
    if (decimal || wholeNumber)
        return character >= '0' && character <= '9';
    if (character < 0)
        return false;
    // The C library's classes are defined for ASCII here (C locale); beyond
    // it every character but the C1 controls and non-characters is text.
    if (character < 0x80)
        return std::isgraph(character) || std::isspace(character);
    // Code points 0x80 to 0x9F, surrogates and values past 0x10FFFF are refused.
    if (character < 0xA0 || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
        return false;
    return true;
}

void GUIEdit::clampValue()
{
    if (!decimal && !wholeNumber)
        return;
    // Text within the limits is left exactly as typed. With MinValue 1, MaxValue 10 and Decimal,
    // "12" becomes "10.00"; in WholeNumber mode it becomes "10".
    const float value = convertStringToFloat(text, 0.0f);
    const auto format = [this](float number) {
        char buffer[64];
        if (decimal)
            std::snprintf(buffer, sizeof buffer, "%0.2f", number);
        else
            std::snprintf(buffer, sizeof buffer, "%d", truncateToInt(number));
        text = buffer;
    };
    if (hasMinValue && value < minValue)
        format(minValue);
    if (hasMaxValue && value > maxValue)
        format(maxValue);
    clampCaret();
}

void GUIEdit::setText(const std::string& value)
{
    // clampCaret runs here too because clampValue returns early outside number modes.
    text = value;
    clampValue();
    clampCaret();
}

const std::string& GUIEdit::getTypeName() const
{
    static const std::string type = "GUIEdit";
    return type;
}
