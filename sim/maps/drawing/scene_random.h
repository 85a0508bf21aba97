// The scene's random numbers: SplitMix64 seeded by the FNV-1a hash of the seed text, with its
// own uniform mapping, so a seed gives the same town with every compiler and library (the
// standard's distributions are free to differ between them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim::maps::drawing {

class SceneRandom {
  public:
    explicit SceneRandom(std::string_view seed) {
        std::uint64_t hash = 0xcbf29ce484222325ull;
        for (unsigned char c : seed) hash = (hash ^ c) * 0x100000001b3ull;
        state_ = hash;
    }

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high).
    double between(double low, double high) {
        return low + (high - low) * static_cast<double>(next() >> 11) * 0x1.0p-53;
    }
    // Uniform in [0, count); 0 when count is 0.
    std::size_t below(std::size_t count) { return count == 0 ? 0 : next() % count; }
    bool chance(double p) { return between(0, 1) < p; }

  private:
    std::uint64_t state_;
};

// Names drawn without repeats from a list, reshuffled by the scene's random numbers.
class NamePool {
  public:
    NamePool(std::vector<std::string_view> names, SceneRandom& random) : names_(std::move(names)) {
        for (std::size_t i = names_.size(); i > 1; --i)
            std::swap(names_[i - 1], names_[random.below(i)]);
    }
    // The next name; once all are used, they come round again.
    std::string take() {
        if (names_.empty()) return {};
        return std::string(names_[used_++ % names_.size()]);
    }
    // The next name, numbered once all are used, so no two are alike.
    std::string takeUnique() {
        std::size_t round = names_.empty() ? 0 : used_ / names_.size();
        std::string name = take();
        if (round > 0) name += " " + std::to_string(round + 1);
        return name;
    }

  private:
    std::vector<std::string_view> names_;
    std::size_t used_ = 0;
};

}  // namespace sim::maps::drawing
