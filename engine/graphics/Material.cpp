/*
 * Builds a material as one technique holding one pass on the given effect, releases its techniques
 * on destruction, and passes node bindings down to them.
 */
#include "graphics/Material.h"

#include "graphics/Pass.h"
#include "graphics/Technique.h"

namespace gameplay {

Material::Material() : _currentTechnique(nullptr) {}

Material::~Material()
{
    for (Technique* technique : _techniques)
        technique->release();
}

Material* Material::create(Effect* effect)
{
    Material* material = new Material();
    Technique* technique = new Technique(nullptr, material);
    technique->_passes.push_back(new Pass(nullptr, technique, effect));
    material->_techniques.push_back(technique);
    material->_currentTechnique = technique;
    return material;
}

void Material::setNodeBinding(Node* node)
{
    // The material's own state takes the node first, then every technique.
    RenderState::setNodeBinding(node);
    for (Technique* technique : _techniques)
        technique->setNodeBinding(node);
}

}  // namespace gameplay
