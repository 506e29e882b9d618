// What geometry is drawn with: techniques of passes over effects, with
// render state at every level. In this engine a material is made from one
// effect and has one technique with one pass.
#pragma once

#include <vector>

#include "graphics/RenderState.h"

namespace gameplay {

class Effect;
class Technique;

class Material : public RenderState {
public:
    // One technique holding one pass on the effect; the caller owns the
    // one reference.
    static Material* create(Effect* effect);

    Technique* getTechnique() const { return _currentTechnique; }
    unsigned int getTechniqueCount() const { return static_cast<unsigned int>(_techniques.size()); }
    // Null past the end.
    Technique* getTechnique(unsigned int index) const
    {
        return index < _techniques.size() ? _techniques[index] : nullptr;
    }

    void setNodeBinding(Node* node) override;

private:
    Material();
    ~Material() override;

    Technique* _currentTechnique;
    std::vector<Technique*> _techniques;
};

}  // namespace gameplay
