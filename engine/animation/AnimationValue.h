// The float components of one animated property value.
#pragma once

namespace gameplay {

class AnimationValue {
public:
    explicit AnimationValue(unsigned int componentCount);
    AnimationValue(const AnimationValue& copy);
    AnimationValue& operator=(const AnimationValue& copy);
    ~AnimationValue();

    unsigned int getComponentCount() const { return _componentCount; }
    // An index past the components reads 0 and writes nothing.
    float getFloat(unsigned int index) const;
    void setFloat(unsigned int index, float value);
    // Copies count floats to or from the components from index on (only
    // those that exist).
    void setFloats(unsigned int index, const float* values, unsigned int count);
    void getFloats(unsigned int index, float* values, unsigned int count) const;

    float* data() { return _value; }
    const float* data() const { return _value; }

private:
    unsigned int _componentCount;
    unsigned int _componentSize;  // bytes
    float* _value;
};

}  // namespace gameplay
