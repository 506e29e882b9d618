// How a container places its children: where they say (absolute), in rows
// (flow) or stacked top to bottom (vertical). The absolute and flow layouts
// are each one shared instance, so flow spacing set through one container
// holds for all of them. Main thread only.
#pragma once

#include "core/Ref.h"

namespace gameplay {

class Container;

class Layout : public Ref {
public:
    enum Type { LAYOUT_FLOW = 0, LAYOUT_VERTICAL = 1, LAYOUT_ABSOLUTE = 2 };

    virtual Type getType() = 0;
    virtual void update(const Container* container) = 0;
    virtual bool touchEvent(int, int, int, unsigned int) { return false; }
};

class AbsoluteLayout : public Layout {
public:
    // The shared instance with one more reference.
    static AbsoluteLayout* create();
    Type getType() override { return LAYOUT_ABSOLUTE; }
    void update(const Container*) override {}

private:
    AbsoluteLayout() = default;
    ~AbsoluteLayout() override;
};

class FlowLayout : public Layout {
public:
    static FlowLayout* create();
    Type getType() override { return LAYOUT_FLOW; }
    void update(const Container* container) override;
    void setSpacing(int horizontalSpacing, int verticalSpacing);

private:
    FlowLayout() = default;
    ~FlowLayout() override;
    int _horizontalSpacing = 0;
    int _verticalSpacing = 0;
};

class VerticalLayout : public Layout {
public:
    // A new layout per container.
    static VerticalLayout* create();
    Type getType() override { return LAYOUT_VERTICAL; }
    void update(const Container* container) override;
    void setSpacing(int spacing) { _spacing = spacing; }

private:
    VerticalLayout() = default;
    int _spacing = 0;
};

}  // namespace gameplay
