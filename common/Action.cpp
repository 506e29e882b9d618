/*
 * Turns an action into its "Action" block of "Scene.xml" and back. load walks the element's
 * children and fills the four fields, and write emits them in the same order. Both go through one
 * shared name-to-value table for the type, so a name that is not in the table reads back as
 * DefaultAction.
 */
#include "Action.h"

#include <map>
#include <new>

#include <tinyxml2.h>

#include "Utility.h"
#include "XmlText.h"

namespace {

const std::map<std::string, int>& typeTable()
{
    // A function-local static is built once, on the first call.
    static const std::map<std::string, int> table = {
        {"DefaultAction", DefaultAction},
        {"KeypressAction", KeypressAction},
        {"ZoneAction", ZoneAction},
        {"RandomAction", RandomAction},
    };
    return table;
}

}  // namespace

std::shared_ptr<Action> Action::create()
{
    // nothrow allocation yields null when memory runs out instead of throwing.
    return std::shared_ptr<Action>(new (std::nothrow) Action());
}

std::shared_ptr<Action> Action::create(const tinyxml2::XMLElement& element)
{
    auto action = create();
    // load always returns true, so only a failed allocation yields null.
    if (action && !action->load(element))
        return nullptr;
    return action;
}

bool Action::load(const tinyxml2::XMLElement& element)
{
    for (const tinyxml2::XMLNode* child = element.FirstChild(); child; child = child->NextSibling()) {
        if (isElementNamed(*child, "Type")) {
            // Any unknown or differently cased name, such as "keypressaction", becomes
            // DefaultAction (0).
            type = typeFromName(nodeText(*child));
        } else if (isElementNamed(*child, "Parameter")) {
            // An empty element keeps the value, as does an empty "Immediate".
            std::string text = nodeText(*child);
            if (!text.empty())
                parameter = std::move(text);
        } else if (isElementNamed(*child, "Immediate")) {
            const std::string text = nodeText(*child);
            if (!text.empty())
                immediate = convertStringToBool(text);
        } else if (isElementNamed(*child, "BranchID")) {
            // Unlike Parameter, an empty BranchID overwrites the current value.
            branchID = nodeText(*child);
        } else {
            logUnknownNode(*child);
        }
    }
    return true;
}

void Action::write(std::string& out) const
{
    out += "\t\t<Action>\n";
    // A type with no table name writes an empty Type, which reloads as DefaultAction.
    appendElementLine(out, "\t\t\t", "Type", nameFromType(type));
    if (!parameter.empty())
        appendElementLine(out, "\t\t\t", "Parameter", parameter);
    // false is omitted, and load then leaves the default false.
    if (immediate)
        out += "\t\t\t<Immediate>true</Immediate>\n";
    appendElementLine(out, "\t\t\t", "BranchID", branchID);
    out += "\t\t</Action>\n";
}

int Action::typeFromName(const std::string& name)
{
    const auto& table = typeTable();
    const auto found = table.find(name);
    return found == table.end() ? DefaultAction : found->second;
}

const std::string& Action::nameFromType(int type)
{
    // A static, so the returned reference stays valid after the call.
    static const std::string none;
    for (const auto& [name, value] : typeTable())
        if (value == type)
            return name;
    return none;
}
