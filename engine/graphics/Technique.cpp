/*
 * Builds a technique under a material, which becomes its render-state parent, and passes node
 * bindings and release down to its passes.
 */
#include "graphics/Technique.h"

#include "graphics/Material.h"
#include "graphics/Pass.h"

namespace gameplay {

Technique::Technique(const char* id, Material* material) : _id(id ? id : ""), _material(material)
{
    _parent = material;
}

Technique::~Technique()
{
    for (Pass* pass : _passes)
        pass->release();
}

void Technique::setNodeBinding(Node* node)
{
    RenderState::setNodeBinding(node);
    for (Pass* pass : _passes)
        pass->setNodeBinding(node);
}

}  // namespace gameplay
