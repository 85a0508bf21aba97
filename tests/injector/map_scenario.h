// Helpers for the tests of the map overrides: stand-ins made fresh for each case, and a
// one-line account of what a call left behind.
#pragma once

#include <string>
#include <vector>

#include "injector/Duskveil.h"
#include "sim/maps/stand_in.h"

namespace duskveil::testing {

inline void setNightMode(bool on) {
    nightModeState.nightMode.store(on, std::memory_order_relaxed);
}

// The calls a stand-in recorded, joined by " | ".
inline std::string callsOf(const sim::maps::StandIn& standIn) {
    std::string text;
    for (const auto& call : standIn.calls()) text += (text.empty() ? "" : " | ") + call;
    return text;
}

}  // namespace duskveil::testing
