// A named uniform value of a render state, uploaded through the effect of
// the pass being bound. The uniform is looked up once per effect; a
// missing uniform or an unset value is warned about once per parameter.
// Its numeric values can be animated as the property "ANIMATE_UNIFORM".
#pragma once

#include <string>

#include "animation/AnimationTarget.h"
#include "graphics/Effect.h"
#include "core/Ref.h"
#include "graphics/Texture.h"
#include "math/Vector2.h"

namespace gameplay {

class MaterialParameter : public AnimationTarget, public Ref {
public:
    // The one animation property: every numeric component of the value.
    enum { ANIMATE_UNIFORM = 1 };

    enum Type {
        NONE = 0,
        FLOAT = 1,
        FLOAT_ARRAY = 2,
        INT = 3,
        INT_ARRAY = 4,
        VECTOR2 = 5,
        VECTOR3 = 6,
        VECTOR4 = 7,
        MATRIX = 8,
        SAMPLER = 9,
        SAMPLER_ARRAY = 10,
        METHOD = 11
    };

    // Uploads a value read from an object each time the parameter binds.
    class MethodBinding : public Ref {
    public:
        virtual void setValue(Effect* effect) = 0;

    protected:
        explicit MethodBinding(MaterialParameter* parameter) : _parameter(parameter) {}
        MaterialParameter* _parameter;  // not retained: the parameter owns the binding
    };

    template <class ClassType, class ValueType>
    class MethodValueBinding : public MethodBinding {
    public:
        using ValueMethod = ValueType (ClassType::*)() const;
        MethodValueBinding(MaterialParameter* parameter, ClassType* instance, ValueMethod method)
            : MethodBinding(parameter), _instance(instance), _method(method)
        {
        }
        void setValue(Effect* effect) override { effect->setValue(_parameter->_uniform, (_instance->*_method)()); }

    private:
        ClassType* _instance;
        ValueMethod _method;
    };

    template <class ClassType, class ValueType>
    class MethodArrayBinding : public MethodBinding {
    public:
        using ValueMethod = ValueType (ClassType::*)() const;
        using CountMethod = unsigned int (ClassType::*)() const;
        MethodArrayBinding(MaterialParameter* parameter, ClassType* instance, ValueMethod method, CountMethod count)
            : MethodBinding(parameter), _instance(instance), _method(method), _count(count)
        {
        }
        void setValue(Effect* effect) override
        {
            effect->setValue(_parameter->_uniform, (_instance->*_method)(), (_instance->*_count)());
        }

    private:
        ClassType* _instance;
        ValueMethod _method;
        CountMethod _count;
    };

    explicit MaterialParameter(const char* name);
    ~MaterialParameter() override;

    const char* getName() const { return _name.c_str(); }
    Type getType() const { return _type; }
    unsigned int getCount() const { return _count; }

    void setValue(float value);
    // Holds a reference to the sampler.
    void setValue(Texture::Sampler* sampler);
    // Keeps its own copy of the array and a reference to every sampler, so
    // the caller's array may go away.
    void setValue(Texture::Sampler* const* samplers, unsigned int count);
    void setValue(const Vector2& value);

    // The object must outlive the parameter (or the binding's replacement).
    template <class ClassType, class ValueType>
    void bindValue(ClassType* instance, ValueType (ClassType::*method)() const)
    {
        clearValue();
        _value.method = new MethodValueBinding<ClassType, ValueType>(this, instance, method);
        _type = METHOD;
        _dynamic = true;
    }
    template <class ClassType, class ValueType>
    void bindValue(ClassType* instance, ValueType (ClassType::*method)() const,
                   unsigned int (ClassType::*count)() const)
    {
        clearValue();
        _value.method = new MethodArrayBinding<ClassType, ValueType>(this, instance, method, count);
        _type = METHOD;
        _dynamic = true;
    }

    // Uploads the value through the effect.
    void bind(Effect* effect);

    // Floats, ints and vectors (count elements each); 0 for the other types.
    unsigned int getAnimationPropertyComponentCount(int propertyId) const override;
    // Ints are read as floats.
    void getAnimationPropertyValue(int propertyId, AnimationValue* value) override;
    // Blends each component with the current one; ints are truncated back.
    void setAnimationPropertyValue(int propertyId, AnimationValue* value, float blendWeight = 1.0f) override;

private:
    MaterialParameter(const MaterialParameter&) = delete;
    MaterialParameter& operator=(const MaterialParameter&) = delete;

    void clearValue();

    union {
        float floatValue;
        int intValue;
        float* floatPointer;
        int* intPointer;
        Texture::Sampler* sampler;
        Texture::Sampler** samplers;
        MethodBinding* method;
    } _value;
    Type _type;
    unsigned int _count;
    bool _dynamic;
    std::string _name;
    Uniform* _uniform;
    unsigned int _warnings;
};

}  // namespace gameplay
