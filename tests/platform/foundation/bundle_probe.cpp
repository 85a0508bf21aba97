// The executable of a test bundle: counts how often its initialiser ran.
extern "C" {
__attribute__((visibility("default"))) int duskveilBundleProbeLoads = 0;
}

__attribute__((constructor)) static void probeLoaded() {
    ++duskveilBundleProbeLoads;
}
