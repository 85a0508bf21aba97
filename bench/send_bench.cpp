// The cost of a message send, against a C++ virtual call, and of a replacement that is off.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/virtual_target.h"
#include "platform/objc/nsobject.h"
#include "platform/substrate/substrate.h"

namespace {

void setValue(id, SEL, int value) {
    benchmark::DoNotOptimize(value);
}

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
void hookedMissSetValue(id self, SEL cmd, int value) {
    previousMissSetValue(self, cmd, value);
}

void BM_VirtualCall(benchmark::State& state) {
    std::unique_ptr<bench::Receiver> object = bench::makeReceiver();
    bench::Receiver* target = object.get();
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

// The first send after a replacement: the replacement of an inherited method adds it to the
// class and flushes the class's cache, so the next send misses, looks the method up and
// refills. Classes are prepared ahead, one per iteration, so only that first send is timed.
void BM_FirstSendAfterReplacement(benchmark::State& state) {
    constexpr int kClasses = 20000;
    static Class base = benchClass("BenchMissBase");
    static int batch = 0;
    SEL selector = sel_registerName("setValue:");
    std::vector<objc::Ref<objc::Object>> objects;
    objects.reserve(kClasses);
    for (int i = 0; i < kClasses; ++i) {
        Class cls = objc::registerClass(
            "BenchMiss" + std::to_string(batch) + "_" + std::to_string(i), base);
        MSHookMessageEx(cls, selector, hookedMissSetValue, &previousMissSetValue);
        objects.push_back(objc::createInstance(cls));
    }
    ++batch;
    std::size_t next = 0;
    for (auto _ : state) objc::send<void>(objects[next++], selector, 1);
}
BENCHMARK(BM_FirstSendAfterReplacement)->Iterations(20000);

}  // namespace
