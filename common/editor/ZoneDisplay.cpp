/*
 * Keeps the registered zone window by weak reference, so lookups return empty once its owner
 * releases it.
 */
#include "ZoneDisplay.h"

namespace {
std::weak_ptr<ZoneDisplay> currentDisplay;
}

std::shared_ptr<ZoneDisplay> getZoneDisplay() { return currentDisplay.lock(); }

void setZoneDisplay(const std::shared_ptr<ZoneDisplay>& display) { currentDisplay = display; }
