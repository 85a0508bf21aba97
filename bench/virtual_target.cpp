/*
 * Supplies the receiver behind makeReceiver; its setValue only keeps the argument from being
 * optimised away.
 */
#include "bench/virtual_target.h"

#include <benchmark/benchmark.h>

namespace bench {

namespace {
struct ConcreteReceiver final : Receiver {
    void setValue(int value) override { benchmark::DoNotOptimize(value); }
};
}  // namespace

std::unique_ptr<Receiver> makeReceiver() {
    return std::make_unique<ConcreteReceiver>();
}

}  // namespace bench
