/*
 * Places a container's visible children. The absolute and flow layouts are reference-counted
 * single instances: create returns the live one with one more reference, and the destructor clears
 * the pointer so that the next create builds a fresh instance. The flow layout fills rows left to
 * right, while a vertical layout stacks the children and is made new for each container.
 */
#include "ui/Layout.h"

#include <algorithm>

#include "ui/Container.h"

namespace gameplay {

namespace {
AbsoluteLayout* absoluteInstance = nullptr;
FlowLayout* flowInstance = nullptr;
}  // namespace

AbsoluteLayout* AbsoluteLayout::create()
{
    if (absoluteInstance)
        absoluteInstance->addRef();
    else
        absoluteInstance = new AbsoluteLayout();
    return absoluteInstance;
}

AbsoluteLayout::~AbsoluteLayout()
{
    absoluteInstance = nullptr;
}

FlowLayout* FlowLayout::create()
{
    if (flowInstance)
        flowInstance->addRef();
    else
        flowInstance = new FlowLayout();
    return flowInstance;
}

FlowLayout::~FlowLayout()
{
    flowInstance = nullptr;
}

void FlowLayout::setSpacing(int horizontalSpacing, int verticalSpacing)
{
    _horizontalSpacing = horizontalSpacing;
    _verticalSpacing = verticalSpacing;
}

void FlowLayout::update(const Container* container)
{
    const Theme::Border border = container->getBorder(container->getState());
    const Theme::Padding& padding = container->getPadding();
    const float available = container->getBounds().width - border.left - border.right - padding.left - padding.right;
    float runningX = 0, rowTop = 0, rowHeight = 0;
    // A row wraps when a child's right edge would reach the width inside the border and padding.
    // With 100 available, no margins, children 40 wide and a spacing of 10, the first two go at 0
    // and 50; the third would reach 140, so it starts a new row below the tallest child of the
    // first.
    for (Control* child : container->getControls()) {
        if (!child->isVisible())
            continue;
        const Theme::Margin& m = child->getMargin();
        const Rectangle& b = child->getBounds();
        float x = m.left + runningX;
        if (available <= x + b.width) {
            x = m.left;
            rowTop += rowHeight + static_cast<float>(_verticalSpacing);
            rowHeight = 0;
        }
        child->setPositionInternal(x, m.top + rowTop);
        runningX = x + b.width + m.right + static_cast<float>(_horizontalSpacing);
        rowHeight = std::max(rowHeight, b.height + m.top + m.bottom);
    }
}

VerticalLayout* VerticalLayout::create()
{
    return new VerticalLayout();
}

void VerticalLayout::update(const Container* container)
{
    float y = 0;
    for (Control* child : container->getControls()) {
        if (!child->isVisible())
            continue;
        const Theme::Margin& m = child->getMargin();
        child->setPositionInternal(m.left, m.top + y);
        // Each child starts below the previous child's bottom margin plus the spacing.
        y = m.top + y + child->getBounds().height + m.bottom + static_cast<float>(_spacing);
    }
}

}  // namespace gameplay
