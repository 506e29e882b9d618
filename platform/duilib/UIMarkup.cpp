/*
 * Turns a window's skin XML into a control tree. tinyxml2 parses the text, then a Builder walks
 * the `<Window>` element: it stores the window attributes in the PaintManager, adds the `<Font>`
 * entries in document order, skips `<Default>` and `<Image>`, and builds the single root control
 * recursively. Each element name is looked up first in the shared factory registry and then in the
 * caller's custom factory. Every failure yields null with an error of the form "source:line:
 * reason", and whatever had been built so far is deleted.
 */
#include "UIMarkup.h"

#include "UICombo.h"
#include "UICommonControls.h"
#include "UIContainer.h"
#include "UIList.h"
#include "UIManager.h"
#include "UIRender.h"

#include "os/os.h"

#include <tinyxml2.h>
#include <cerrno>

#include <map>
#include <mutex>

namespace DuiLib {
namespace {

std::mutex registryMutex;

// The built-in table is a function-local static, so it is filled on first use. Every access goes
// through registryMutex. "CheckBox" builds the same class as "Option".
std::map<std::wstring, ControlFactory, std::less<>>& registry()
{
    static std::map<std::wstring, ControlFactory, std::less<>> factories = {
        {L"Control", [] { return new Control; }},
        {L"Container", [] { return new Container; }},
        {L"VerticalLayout", [] { return new VerticalLayout; }},
        {L"HorizontalLayout", [] { return new HorizontalLayout; }},
        {L"List", [] { return new List; }},
        {L"ListLabelElement", [] { return new ListLabelElement; }},
        {L"ListContainerElement", [] { return new ListContainerElement; }},
        {L"Label", [] { return new Label; }},
        {L"Text", [] { return new Text; }},
        {L"Button", [] { return new Button; }},
        {L"Option", [] { return new Option; }},
        {L"CheckBox", [] { return new Option; }},
        {L"Edit", [] { return new Edit; }},
        {L"Combo", [] { return new Combo; }},
    };
    return factories;
}

std::wstring attribute(const tinyxml2::XMLElement* element, const char* name)
{
    // A missing attribute gives an empty string, so callers cannot tell absent from empty.
    const char* value = element->Attribute(name);
    return value ? fromUtf8(value) : std::wstring();
}

class Builder {
public:
    Builder(PaintManager& manager, const CustomControlFactory& custom, const std::string& source)
        : manager_(manager), custom_(custom), source_(source)
    {
    }

    Control* build(const tinyxml2::XMLDocument& document, std::string& error)
    {
        const tinyxml2::XMLElement* window = document.RootElement();
        if (!window || std::string_view(window->Name()) != "Window")
            return fail(window ? window->GetLineNum() : 1, "the root element is not <Window>", error);
        readWindow(window);
        Control* root = nullptr;
        for (const tinyxml2::XMLElement* e = window->FirstChildElement(); e; e = e->NextSiblingElement()) {
            const std::string_view name = e->Name();
            // Fonts are added in the order they appear, so their indices match the skin's order.
            // They may come before or after the root control.
            if (name == "Font") {
                readFont(e);
                continue;
            }
            if (name == "Default" || name == "Image")
                continue;
            // A second control element deletes the first root before failing, so the caller never
            // receives half a skin.
            if (root) {
                delete root;
                return fail(e->GetLineNum(), "more than one root control", error);
            }
            root = buildControl(e, error);
            // The child has already written `error`, so it is passed up unchanged.
            if (!root)
                return nullptr;
        }
        if (!root)
            return fail(window->GetLineNum(), "<Window> holds no control", error);
        return root;
    }

private:
    Control* fail(int line, const std::string& reason, std::string& error)
    {
        error = source_ + ":" + std::to_string(line) + ": " + reason;
        return nullptr;
    }

    // Each value is applied only when its attribute is present, so absent ones keep whatever the
    // manager already holds.
    void readWindow(const tinyxml2::XMLElement* window)
    {
        if (const char* size = window->Attribute("size"))
            manager_.setInitialSize(parseSize(fromUtf8(size)));
        if (const char* minInfo = window->Attribute("mininfo"))
            manager_.setMinSize(parseSize(fromUtf8(minInfo)));
        if (const char* caption = window->Attribute("caption"))
            manager_.setCaption(parseRect(fromUtf8(caption)));
    }

    void readFont(const tinyxml2::XMLElement* e)
    {
        // Size defaults to 12 and the flags to false. If several fonts are marked default, the
        // last one wins, because each of them calls setDefaultFontIndex.
        const int index = manager_.addFont(std::make_unique<Font>(
            attribute(e, "name"), e->IntAttribute("size", 12), e->BoolAttribute("bold"), e->BoolAttribute("underline"),
            e->BoolAttribute("italic")));
        if (e->BoolAttribute("default"))
            manager_.setDefaultFontIndex(index);
    }

    Control* buildControl(const tinyxml2::XMLElement* e, std::string& error)
    {
        const std::wstring tag = fromUtf8(e->Name());
        Control* control = createControl(tag);
        // The custom factory is asked only for names the registry lacks, so it cannot override a
        // built-in name.
        if (!control && custom_)
            control = custom_(tag);
        if (!control)
            return fail(e->GetLineNum(), "unknown control <" + std::string(e->Name()) + ">", error);
        // Attributes are applied in document order.
        for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
            const std::wstring name = fromUtf8(a->Name()), value = fromUtf8(a->Value());
            control->setAttribute(name, value);
            ImageSpec image;
            // Example: bkimage="file='a.png' corner='2,2,2,2'" ends in "image" and parses, so
            // "a.png" is noted for readSkinImages.
            if (name.size() >= 5 && name.compare(name.size() - 5, 5, L"image") == 0 && parseImageSpec(value, image))
                manager_.noteSkinImage(image.file);
        }
        // A leaf element needs no Container interface.
        const tinyxml2::XMLElement* child = e->FirstChildElement();
        if (!child)
            return control;
        auto* container = dynamic_cast<Container*>(control->getInterface(L"Container"));
        if (!container) {
            delete control;
            // appended, not chained with +: GCC 12 warns falsely of an overlap there
            std::string message = "<";
            message.append(e->Name()).append("> cannot hold controls");
            return fail(child->GetLineNum(), message, error);
        }
        for (; child; child = child->NextSiblingElement()) {
            Control* built = buildControl(child, error);
            // The failing child has already set `error`, so only the parent is deleted here.
            if (!built) {
                delete control;
                return nullptr;
            }
            // Each child is added only after it built successfully, in document order.
            container->add(built);
        }
        return control;
    }

    PaintManager& manager_;
    const CustomControlFactory& custom_;
    std::string source_;
};

}  // namespace

void registerControlClass(const std::wstring& tag, ControlFactory factory)
{
    std::lock_guard lock(registryMutex);
    // Replaces any existing entry, including a built-in one.
    registry()[tag] = std::move(factory);
}

Control* createControl(std::wstring_view tag)
{
    // The factory is copied out under the lock and called after the lock is released, so a factory
    // may itself call createControl or registerControlClass without deadlocking on the
    // non-recursive mutex.
    ControlFactory factory;
    {
        std::lock_guard lock(registryMutex);
        auto found = registry().find(tag);
        if (found == registry().end())
            return nullptr;
        factory = found->second;
    }
    return factory();
}

Control* loadSkinText(std::string_view xml, PaintManager& manager, const CustomControlFactory& custom,
                      std::string& error, const std::string& sourceName)
{
    tinyxml2::XMLDocument document;
    // A parse error reports tinyxml2's line number, with a fallback text if tinyxml2 gives none.
    if (document.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
        error = sourceName + ":" + std::to_string(document.ErrorLineNum()) + ": " +
                (document.ErrorStr() ? document.ErrorStr() : "not well-formed XML");
        return nullptr;
    }
    return Builder(manager, custom, sourceName).build(document, error);
}

Control* loadSkinFile(const std::string& path, PaintManager& manager, const CustomControlFactory& custom,
                      std::string& error)
{
    // never waits on a pipe in the skin's place; the user learns what to mend
    os::FileKind found;
    std::FILE* file = os::openRegularFile(path, found);
    if (!file) {
        // errno still holds the value from the failed open, because nothing runs in between.
        error = path + ": " + os::describeFileError(errno, found);
        return nullptr;
    }
    std::string text;
    char chunk[65536];
    size_t n;
    // The file is read in 64 KiB chunks until fread returns zero, which happens at end of file or
    // on a read error.
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, n);
    std::fclose(file);
    return loadSkinText(text, manager, custom, error, path);
}

}  // namespace DuiLib
