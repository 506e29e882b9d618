/*
 * Builds, loads and writes one editor branch. Creation never throws: it yields an empty pointer
 * instead, and the element overload also returns empty when loading fails.
 */
#include "Branch.h"

#include <new>

#include "SceneFile.h"
#include "XmlText.h"

std::shared_ptr<Branch> Branch::create()
{
    return std::shared_ptr<Branch>(new (std::nothrow) Branch());
}

std::shared_ptr<Branch> Branch::create(const tinyxml2::XMLElement& element)
{
    auto branch = create();
    if (branch && !branch->load(element))
        return nullptr;
    return branch;
}

bool Branch::load(const tinyxml2::XMLElement& element)
{
    // readBranchElement fills ID and actions and passes the file name to the lambda, which stores
    // it.
    return readBranchElement(element, ID, actions, [this](const std::string& name) { filename = name; });
}

void Branch::write(std::string& out) const
{
    // A branch missing either field adds no text at all, so it drops out of the saved scene.
    if (ID.empty() || filename.empty())
        return;
    out += "\t<Branch>\n";
    appendElementLine(out, "\t\t", "ID", ID);
    appendElementLine(out, "\t\t", "Filename", filename);
    // Null action slots are skipped rather than written.
    for (const auto& action : actions)
        if (action)
            action->write(out);
    out += "\t</Branch>\n";
}

void Branch::getActions(std::vector<std::shared_ptr<Action>>& out) const
{
    out.insert(out.end(), actions.begin(), actions.end());
}

std::shared_ptr<Action> Branch::getAction(int index) const
{
    if (index < 0 || size_t(index) >= actions.size())
        return nullptr;
    return actions[size_t(index)];
}
