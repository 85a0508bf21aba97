// The baseline of the send benchmarks: a class hierarchy whose derived class lives in another
// translation unit, so the compiler cannot devirtualize the call it measures.
#pragma once

#include <memory>

namespace bench {

struct Receiver {
    virtual ~Receiver() = default;
    virtual void setValue(int value) = 0;
};

std::unique_ptr<Receiver> makeReceiver();

}  // namespace bench
