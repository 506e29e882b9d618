// A list of passes drawn one after the other; its parent is the material.
#pragma once

#include <string>
#include <vector>

#include "graphics/RenderState.h"

namespace gameplay {

class Material;
class Pass;

class Technique : public RenderState {
public:
    const char* getId() const { return _id.c_str(); }
    Material* getMaterial() const { return _material; }
    unsigned int getPassCount() const { return static_cast<unsigned int>(_passes.size()); }
    // Null past the end.
    Pass* getPass(unsigned int index) const { return index < _passes.size() ? _passes[index] : nullptr; }

    void setNodeBinding(Node* node) override;

private:
    friend class Material;
    Technique(const char* id, Material* material);
    ~Technique() override;

    std::string _id;
    Material* _material;  // not retained
    std::vector<Pass*> _passes;
};

}  // namespace gameplay
