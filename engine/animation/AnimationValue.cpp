/*
 * Owns a heap array of float components that is zeroed on construction, copied deeply, and read
 * and written with index checks.
 */
#include "animation/AnimationValue.h"

#include <algorithm>
#include <cstring>

namespace gameplay {

AnimationValue::AnimationValue(unsigned int componentCount)
    : _componentCount(componentCount), _componentSize(componentCount * sizeof(float)),
      _value(new float[componentCount]())
{
}

AnimationValue::AnimationValue(const AnimationValue& copy)
    : _componentCount(copy._componentCount), _componentSize(copy._componentSize),
      _value(new float[copy._componentCount])
{
    std::copy(copy._value, copy._value + _componentCount, _value);
}

// The new array is filled before the old one is freed. Self-assignment is skipped by the check,
// and a failed allocation leaves this value as it was.
AnimationValue& AnimationValue::operator=(const AnimationValue& copy)
{
    if (this != &copy) {
        float* value = new float[copy._componentCount];
        std::copy(copy._value, copy._value + copy._componentCount, value);
        delete[] _value;
        _value = value;
        _componentCount = copy._componentCount;
        _componentSize = copy._componentSize;
    }
    return *this;
}

AnimationValue::~AnimationValue()
{
    delete[] _value;
}

float AnimationValue::getFloat(unsigned int index) const
{
    return index < _componentCount ? _value[index] : 0.0f;
}

void AnimationValue::setFloat(unsigned int index, float value)
{
    if (index < _componentCount)
        _value[index] = value;
}

void AnimationValue::setFloats(unsigned int index, const float* values, unsigned int count)
{
    // Stops at the last component. With 4 components, index 2 and count 5 touch only components 2
    // and 3. values must still hold every float it copies.
    for (unsigned int i = 0; i < count && index + i < _componentCount; ++i)
        _value[index + i] = values[i];
}

void AnimationValue::getFloats(unsigned int index, float* values, unsigned int count) const
{
    for (unsigned int i = 0; i < count && index + i < _componentCount; ++i)
        values[i] = _value[index + i];
}

}  // namespace gameplay
