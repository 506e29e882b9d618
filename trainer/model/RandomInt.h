// Uniform random integers for the scenario's random actions, drawn from one
// program-wide non-deterministic source (std::random_device). Tests put a
// source of their own in its place. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

// A uniformly distributed integer in [a, b], without bias (the standard
// uniform integer distribution over the source). `a` when b <= a.
int randomInt(int a, int b);

// Draws from `source` (32 uniformly random bits per call) instead of the
// program-wide device; an empty function puts the device back.
void setRandomSource(std::function<std::uint32_t()> source);
