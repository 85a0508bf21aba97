// The cost of a message send, against a C++ virtual call, and of a replacement that is off.
#include <atomic>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/objc/nsobject.h"
#include "platform/substrate/substrate.h"

namespace {

struct Base {
    virtual ~Base() = default;
    virtual void setValue(int value) = 0;
};
struct Derived final : Base {
    void setValue(int value) override { benchmark::DoNotOptimize(value); }
};

void setValue(id, SEL, int value) { benchmark::DoNotOptimize(value); }

Class benchClass(const std::string& name) {
    Class cls = objc::registerClass(name, NSObject::staticClass());
    objc::addMethod<void, int>(cls, "setValue:", setValue);
    return cls;
}

std::atomic<bool> hookEnabled{false};
substrate::Imp<void, int> previousSetValue;
void hookedSetValue(id self, SEL cmd, int value) {
    if (hookEnabled.load(std::memory_order_relaxed)) value = -value;
    previousSetValue(self, cmd, value);
}

substrate::Imp<void, int> previousMissSetValue;
void hookedMissSetValue(id self, SEL cmd, int value) { previousMissSetValue(self, cmd, value); }

void BM_VirtualCall(benchmark::State& state) {
    std::unique_ptr<Base> object = std::make_unique<Derived>();
    Base* volatile target = object.get();
    int i = 0;
    for (auto _ : state) target->setValue(++i);
}
BENCHMARK(BM_VirtualCall);

void BM_Send(benchmark::State& state) {
    auto object = objc::createInstance(benchClass("BenchSend"));
    SEL selector = sel_registerName("setValue:");
    int i = 0;
    for (auto _ : state) objc::send<void>(object, selector, ++i);
}
BENCHMARK(BM_Send);

void BM_SendHookedOff(benchmark::State& state) {
    SEL selector = sel_registerName("setValue:");
    // The framework calls a benchmark several times; hook once, or the slot would chain to itself.
    static Class cls = [&] {
        Class hooked = benchClass("BenchSendHooked");
        MSHookMessageEx(hooked, selector, hookedSetValue, &previousSetValue);
        return hooked;
    }();
    auto object = objc::createInstance(cls);
    int i = 0;
    for (auto _ : state) objc::send<void>(object, selector, ++i);
}
BENCHMARK(BM_SendHookedOff);

// The first send after a replacement: the replacement of an inherited method flushes the
// class's cache, so every iteration measures a miss, the slow lookup and the refill.
void BM_FirstSendAfterReplacement(benchmark::State& state) {
    static Class base = benchClass("BenchMissBase");
    SEL selector = sel_registerName("setValue:");
    static int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Class cls = objc::registerClass("BenchMiss" + std::to_string(n++), base);
        MSHookMessageEx(cls, selector, hookedMissSetValue, &previousMissSetValue);
        auto object = objc::createInstance(cls);
        state.ResumeTiming();
        objc::send<void>(object, selector, n);
    }
}
BENCHMARK(BM_FirstSendAfterReplacement)->Iterations(2000);

}  // namespace
