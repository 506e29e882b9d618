/*
 * Stores one tagged value in a union: _type picks the member, _count the element count, and
 * _dynamic marks heap storage or a held method that clearValue must free. Each setter clears the
 * old value before storing the new one. bind looks the named uniform up in the effect and hands
 * the value to the matching Effect::setValue overload. The animation hooks expose numeric values
 * as flat float components and blend them in place.
 */
#include "graphics/MaterialParameter.h"

#include "core/Base.h"
#include "math/Matrix.h"
#include "math/Vector3.h"
#include "math/Vector4.h"

namespace gameplay {

namespace {
// Bits in _warnings; they are never cleared, so each warning is given at most once per parameter,
// even if a later effect lacks the same uniform.
constexpr unsigned int kWarnedNoUniform = 0x1;
constexpr unsigned int kWarnedNoValue = 0x2;
}  // namespace

MaterialParameter::MaterialParameter(const char* name)
    : _type(NONE), _count(1), _dynamic(false), _name(name ? name : ""), _uniform(nullptr), _warnings(0)
{
    // With _type NONE and a null pointer, clearValue has nothing to release.
    _value.floatPointer = nullptr;
}

MaterialParameter::~MaterialParameter()
{
    clearValue();
}

void MaterialParameter::clearValue()
{
    // A single sampler is never dynamic, so this step alone releases it; array slots may be null.
    switch (_type) {
    case SAMPLER:
        if (_value.sampler)
            _value.sampler->release();
        break;
    case SAMPLER_ARRAY:
        for (unsigned int i = 0; i < _count; ++i)
            if (_value.samplers[i])
                _value.samplers[i]->release();
        break;
    default:
        break;
    }
    // Only dynamic storage is freed; the default branch covers float arrays, vectors and matrices.
    if (_dynamic) {
        switch (_type) {
        case METHOD:
            _value.method->release();
            break;
        case SAMPLER_ARRAY:
            delete[] _value.samplers;
            break;
        case INT_ARRAY:
            delete[] _value.intPointer;
            break;
        default:
            delete[] _value.floatPointer;
            break;
        }
    }
    // Back to the empty NONE state, ready for a setter to store a new value.
    _dynamic = false;
    _count = 1;
    _value.floatPointer = nullptr;
    _type = NONE;
}

void MaterialParameter::setValue(float value)
{
    clearValue();
    _value.floatValue = value;
    _type = FLOAT;
}

void MaterialParameter::setValue(Texture::Sampler* sampler)
{
    if (sampler)
        sampler->addRef();  // before clearing: it may be the value being replaced
    clearValue();
    _value.sampler = sampler;
    _type = SAMPLER;
}

void MaterialParameter::setValue(Texture::Sampler* const* samplers, unsigned int count)
{
    // References are taken on a fresh copy before clearValue, so samplers that are also in the old
    // value survive its release; a count of 0 still gets one slot but leaves _count 0.
    Texture::Sampler** copy = new Texture::Sampler*[count ? count : 1];
    for (unsigned int i = 0; i < count; ++i) {
        copy[i] = samplers[i];
        if (copy[i])
            copy[i]->addRef();
    }
    clearValue();
    _value.samplers = copy;
    _count = count;
    _type = SAMPLER_ARRAY;
    _dynamic = true;
}

void MaterialParameter::setValue(const Vector2& value)
{
    clearValue();
    // Heap storage marked dynamic, so clearValue frees it.
    _value.floatPointer = new float[2]{value.x, value.y};
    _count = 1;
    _dynamic = true;
    _type = VECTOR2;
}

// Component counts scale with _count, e.g. VECTOR3 with _count 2 gives 6; matrices, samplers and
// methods give 0 and so are not animated.
unsigned int MaterialParameter::getAnimationPropertyComponentCount(int propertyId) const
{
    if (propertyId != ANIMATE_UNIFORM)
        return 0;
    switch (_type) {
    case FLOAT:
    case FLOAT_ARRAY:
    case INT:
    case INT_ARRAY:
        return _count;
    case VECTOR2:
        return 2 * _count;
    case VECTOR3:
        return 3 * _count;
    case VECTOR4:
        return 4 * _count;
    default:
        return 0;
    }
}

void MaterialParameter::getAnimationPropertyValue(int propertyId, AnimationValue* value)
{
    const unsigned int components = getAnimationPropertyComponentCount(propertyId);
    // Integers are exposed as floats; vector types read straight from their float buffer.
    switch (_type) {
    case FLOAT:
        value->setFloat(0, _value.floatValue);
        break;
    case INT:
        value->setFloat(0, (float)_value.intValue);
        break;
    case INT_ARRAY:
        for (unsigned int i = 0; i < components; ++i)
            value->setFloat(i, (float)_value.intPointer[i]);
        break;
    case FLOAT_ARRAY:
    case VECTOR2:
    case VECTOR3:
    case VECTOR4:
        value->setFloats(0, _value.floatPointer, components);
        break;
    default:
        break;
    }
}

void MaterialParameter::setAnimationPropertyValue(int propertyId, AnimationValue* value, float blendWeight)
{
    const unsigned int components = getAnimationPropertyComponentCount(propertyId);
    switch (_type) {
    case FLOAT:
        // The stored value is blended toward the animated one by blendWeight.
        _value.floatValue = Curve::lerp(blendWeight, _value.floatValue, value->getFloat(0));
        break;
    case INT:
        // The cast truncates toward zero, so a blended 2.7 is stored as 2.
        _value.intValue = (int)Curve::lerp(blendWeight, (float)_value.intValue, value->getFloat(0));
        break;
    case INT_ARRAY:
        for (unsigned int i = 0; i < components; ++i)
            _value.intPointer[i] = (int)Curve::lerp(blendWeight, (float)_value.intPointer[i], value->getFloat(i));
        break;
    case FLOAT_ARRAY:
    case VECTOR2:
    case VECTOR3:
    case VECTOR4:
        for (unsigned int i = 0; i < components; ++i)
            _value.floatPointer[i] = Curve::lerp(blendWeight, _value.floatPointer[i], value->getFloat(i));
        break;
    default:
        break;
    }
}

void MaterialParameter::bind(Effect* effect)
{
    // The cached uniform is reused only while it belongs to this effect; another effect triggers a
    // fresh lookup by name.
    if (!_uniform || _uniform->getEffect() != effect) {
        _uniform = effect->getUniform(_name.c_str());
        if (!_uniform) {
            if (!(_warnings & kWarnedNoUniform)) {
                ENGINE_WARN("Material parameter for uniform '%s' not found in effect: '%s'.", _name.c_str(),
                        effect->getId());
                _warnings |= kWarnedNoUniform;
            }
            // Nothing is set when the effect has no such uniform.
            return;
        }
    }

    switch (_type) {
    case NONE:
        if (!(_warnings & kWarnedNoValue)) {
            ENGINE_WARN("Material parameter value not set for: '%s' in effect: '%s'.", _name.c_str(), effect->getId());
            _warnings |= kWarnedNoValue;
        }
        break;
    case FLOAT:
        effect->setValue(_uniform, _value.floatValue);
        break;
    case FLOAT_ARRAY:
        effect->setValue(_uniform, _value.floatPointer, _count);
        break;
    case INT:
        effect->setValue(_uniform, _value.intValue);
        break;
    case INT_ARRAY:
        effect->setValue(_uniform, _value.intPointer, _count);
        break;
    case VECTOR2:
        // The float buffer is passed as _count packed vectors of this type.
        effect->setValue(_uniform, reinterpret_cast<const Vector2*>(_value.floatPointer), _count);
        break;
    case VECTOR3:
        effect->setValue(_uniform, reinterpret_cast<const Vector3*>(_value.floatPointer), _count);
        break;
    case VECTOR4:
        effect->setValue(_uniform, reinterpret_cast<const Vector4*>(_value.floatPointer), _count);
        break;
    case MATRIX:
        effect->setValue(_uniform, reinterpret_cast<const Matrix*>(_value.floatPointer), _count);
        break;
    case SAMPLER:
        // A null sampler sets nothing.
        if (_value.sampler)
            effect->setValue(_uniform, _value.sampler);
        break;
    case SAMPLER_ARRAY:
        effect->setValue(_uniform, _value.samplers, _count);
        break;
    case METHOD:
        // The held method sets the uniform on the effect itself.
        _value.method->setValue(effect);
        break;
    }
}

}  // namespace gameplay
