// A host app for the injector's process tests: a real process whose main bundle is the app's
// ($DUSKVEIL_MAIN_BUNDLE) and which carries the map classes named on its command line. At
// start the substrate loader puts in the libraries whose filter matches (as a UIKit app);
// then it answers one line per command on stdin:
//   ready N                   (printed once at start: N libraries were loaded)
//   class NAME             -> yes | no       (a class of that name exists)
//   replaced CLASS SEL     -> yes | no       (the stand-in's method was replaced)
//   night                  -> on | off       (a new MKMapView's showsNightMode)
//   quit
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/substrate/loader.h"
#include "sim/maps/map_classes.h"
#include "sim/maps/stand_in.h"

int main(int argc, char** argv) {
    std::vector<std::string> classes(argv + 1, argv + argc);
    sim::maps::registerMapClasses(classes);
    auto loaded = substrate::loadMatchingLibraries(substrate::currentProcess({"com.apple.UIKit"}));
    std::cout << "ready " << loaded.size() << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, first, second;
        words >> command >> first >> second;
        if (command == "quit") break;
        if (command == "class") {
            std::cout << (objc_getClass(first) ? "yes" : "no") << std::endl;
        } else if (command == "replaced") {
            std::cout << (sim::maps::isReplaced(first, second) ? "yes" : "no") << std::endl;
        } else if (command == "night") {
            auto view = objc::createInstance(objc_getClass("MKMapView"));
            std::cout << (objc::send<BOOL>(view, "showsNightMode") ? "on" : "off") << std::endl;
        } else {
            std::cout << "unknown command" << std::endl;
        }
    }
    return 0;
}
