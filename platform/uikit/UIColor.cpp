/*
 * Builds colours of three kinds and answers questions about their components. The component
 * factories go through an init into setComponents, which replaces the kind, the four component
 * slots and the graphics colour together, so the three agree. HSB is only a way in and out: it
 * becomes RGB on creation and is worked out again from getRed's answer when asked for. What a slot
 * means depends on the kind, so code that picks out single components switches on the kind first.
 */
#include "platform/uikit/UIColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace uikit {

namespace {

struct RGB {
    CGFloat red, green, blue;
};

// The hexcone model's inverse: hue as a fraction of a turn, six sectors of it.
RGB rgbFromHSB(CGFloat hue, CGFloat saturation, CGFloat brightness) {
    // Without saturation the hue has no effect, so all three channels get exactly the brightness.
    if (saturation == 0) return {brightness, brightness, brightness};
    // Taking away the floor wraps hues outside one turn: 1.25 and -0.75 both become 0.25, which
    // gives turn 1.5, sector 1 and 0.5 within it.
    const CGFloat turn = (hue - std::floor(hue)) * 6;
    const CGFloat sector = std::floor(turn);
    const CGFloat within = turn - sector;
    // Within a sector one channel stays at the brightness, one stays at p, and the third either
    // falls along q or rises along t. Hue 0.25 at full saturation and brightness has p 0 and q
    // 0.5, so sector 1 returns {0.5, 1, 0}.
    const CGFloat p = brightness * (1 - saturation);
    const CGFloat q = brightness * (1 - saturation * within);
    const CGFloat t = brightness * (1 - saturation * (1 - within));
    switch (static_cast<int>(sector)) {
        case 0:
            return {brightness, t, p};
        case 1:
            return {q, brightness, p};
        case 2:
            return {p, brightness, t};
        case 3:
            return {p, q, brightness};
        case 4:
            return {t, p, brightness};
        default:
            return {brightness, p, q};
    }
}

struct HSB {
    CGFloat hue, saturation, brightness;
};

// Brightness is the largest channel and saturation the spread relative to it. The hue starts from
// the largest channel's place on the wheel (red 0, green 2, blue 4 sixths) and shifts by the
// difference of the other two. {0.5, 1, 0} gives (0 - 0.5) / 1 + 2 = 1.5 sixths, hue 0.25.
HSB hsbFromRGB(RGB c) {
    const CGFloat largest = std::max({c.red, c.green, c.blue});
    const CGFloat smallest = std::min({c.red, c.green, c.blue});
    const CGFloat spread = largest - smallest;
    // Black has no largest channel to divide by, so its saturation is set to 0 directly.
    HSB hsb{0, largest == 0 ? 0 : spread / largest, largest};
    // Equal channels keep hue 0; going on would divide by a zero spread.
    if (spread == 0) return hsb;
    CGFloat sixths;
    if (largest == c.red) {
        sixths = (c.green - c.blue) / spread;
        // Red sits where the wheel closes, so hues leaning towards blue come out negative: {1, 0,
        // 0.5} gives -0.5, moved up to 5.5 sixths.
        if (sixths < 0) sixths += 6;
    } else if (largest == c.green) {
        sixths = (c.blue - c.red) / spread + 2;
    } else {
        sixths = (c.red - c.green) / spread + 4;
    }
    hsb.hue = sixths / 6;
    return hsb;
}

void put(CGFloat* out, CGFloat value) {
    if (out) *out = value;
}

}  // namespace

Class UIColor::staticClass() {
    // The static runs the registration once, on the first call, and the superclass is obtained
    // before this class is registered.
    static Class cls =
        objc::registerClass("UIColor", NSObject::staticClass(), objc::factoryFor<UIColor>());
    return cls;
}

UIColor::UIColor(Class cls) : NSObject(cls) {
    // Going through setComponents gives even a colour without an init its graphics colour.
    setComponents(Kind::Grey, {0, 0, 0, 0});
}

void UIColor::setComponents(Kind kind, std::array<CGFloat, 4> components) {
    kind_ = kind;
    components_ = components;
    CGColorSpacePtr space;
    switch (kind) {
        case Kind::RGB:
            space.reset(CGColorSpaceCreateDeviceRGB());
            break;
        case Kind::Grey:
            space.reset(CGColorSpaceCreateDeviceGray());
            break;
        case Kind::Pattern:
            // With no underlying colour space the pattern colour has alpha as its only component.
            space.reset(CGColorSpaceCreatePattern(nullptr));
            break;
    }
    // The space decides how many slots are read: four for RGB, two for grey, one for a pattern.
    // Alpha must therefore sit right after the colour components, and the unused slots are
    // ignored.
    cgColor_.reset(CGColorCreate(space.get(), components_.data()));
}

objc::Ref<UIColor> UIColor::colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    return objc::make<UIColor>()->initWithRed(red, green, blue, alpha);
}

objc::Ref<UIColor> UIColor::initWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    setComponents(Kind::RGB, {red, green, blue, alpha});
    // The returned reference keeps the object alive after the factory's temporary one from make is
    // gone.
    return objc::Ref<UIColor>::retain(this);
}

objc::Ref<UIColor> UIColor::colorWithWhite(CGFloat white, CGFloat alpha) {
    return objc::make<UIColor>()->initWithWhite(white, alpha);
}

objc::Ref<UIColor> UIColor::initWithWhite(CGFloat white, CGFloat alpha) {
    setComponents(Kind::Grey, {white, alpha, 0, 0});
    return objc::Ref<UIColor>::retain(this);
}

objc::Ref<UIColor> UIColor::colorWithHue(CGFloat hue, CGFloat saturation, CGFloat brightness,
                                         CGFloat alpha) {
    // Only the converted RGB is stored, so the result equals a colour made from those same RGB
    // values.
    const RGB c = rgbFromHSB(hue, saturation, brightness);
    return colorWithRed(c.red, c.green, c.blue, alpha);
}

objc::Ref<UIColor> UIColor::colorWithPatternImage(const objc::Object* image) {
    auto color = objc::make<UIColor>();
    color->patternImage_ = objc::Ref<objc::Object>::retain(const_cast<objc::Object*>(image));
    // The single component in use is the alpha, here 1.
    color->setComponents(Kind::Pattern, {1, 0, 0, 0});
    return color;
}

objc::Ref<UIColor> UIColor::blackColor() {
    return colorWithWhite(0, 1);
}
objc::Ref<UIColor> UIColor::whiteColor() {
    return colorWithWhite(1, 1);
}
objc::Ref<UIColor> UIColor::grayColor() {
    return colorWithWhite(0.5, 1);
}
objc::Ref<UIColor> UIColor::clearColor() {
    return colorWithWhite(0, 0);
}
objc::Ref<UIColor> UIColor::redColor() {
    return colorWithRed(1, 0, 0, 1);
}
objc::Ref<UIColor> UIColor::greenColor() {
    return colorWithRed(0, 1, 0, 1);
}
objc::Ref<UIColor> UIColor::blueColor() {
    return colorWithRed(0, 0, 1, 1);
}

objc::Ref<UIColor> UIColor::colorWithAlphaComponent(CGFloat alpha) const {
    auto color = objc::make<UIColor>();
    std::array<CGFloat, 4> components = components_;
    switch (kind_) {
        case Kind::RGB:
            components[3] = alpha;
            break;
        case Kind::Grey:
            components[1] = alpha;
            break;
        case Kind::Pattern:
            components[0] = alpha;
            // setComponents leaves the image alone, so it has to be carried over here or the new
            // pattern would have none.
            color->patternImage_ = patternImage_;
            break;
    }
    color->setComponents(kind_, components);
    return color;
}

bool UIColor::getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const {
    switch (kind_) {
        case Kind::RGB:
            put(red, components_[0]);
            put(green, components_[1]);
            put(blue, components_[2]);
            put(alpha, components_[3]);
            return true;
        case Kind::Grey:
            put(red, components_[0]);
            put(green, components_[0]);
            put(blue, components_[0]);
            put(alpha, components_[1]);
            return true;
        case Kind::Pattern:
            return false;
    }
    return false;
}

bool UIColor::getWhite(CGFloat* white, CGFloat* alpha) const {
    switch (kind_) {
        case Kind::RGB:
            put(white, 0.299 * components_[0] + 0.587 * components_[1] + 0.114 * components_[2]);
            put(alpha, components_[3]);
            return true;
        case Kind::Grey:
            put(white, components_[0]);
            put(alpha, components_[1]);
            return true;
        case Kind::Pattern:
            return false;
    }
    return false;
}

bool UIColor::getHue(CGFloat* hue, CGFloat* saturation, CGFloat* brightness, CGFloat* alpha) const {
    RGB c{};
    // The answer lands in locals first, so a refused request touches none of the caller's outputs.
    CGFloat a = 0;
    if (!getRed(&c.red, &c.green, &c.blue, &a)) return false;
    const HSB hsb = hsbFromRGB(c);
    put(hue, hsb.hue);
    put(saturation, hsb.saturation);
    put(brightness, hsb.brightness);
    put(alpha, a);
    return true;
}

std::string UIColor::description() const {
    char text[160];
    switch (kind_) {
        case Kind::RGB:
            std::snprintf(text, sizeof text, "UIExtendedSRGBColorSpace %g %g %g %g", components_[0],
                          components_[1], components_[2], components_[3]);
            break;
        case Kind::Grey:
            std::snprintf(text, sizeof text, "UIExtendedGrayColorSpace %g %g", components_[0],
                          components_[1]);
            break;
        case Kind::Pattern:
            std::snprintf(text, sizeof text, "UIPatternColor image %p alpha %g",
                          static_cast<const void*>(patternImage_.get()), components_[0]);
            break;
    }
    return text;
}

// Kind counts as well as components: grey 0 and RGB black look alike but are not equal. Pattern
// images are compared by identity, not by their pixels.
bool UIColor::isEqual(const Object* other) const {
    auto* color = objc::cast<UIColor>(const_cast<Object*>(other));
    return color && color->kind_ == kind_ && color->components_ == components_ &&
           color->patternImage_.get() == patternImage_.get();
}

// Uses only values that isEqual also compares. The pattern image is left out, so patterns of equal
// alpha share a hash and isEqual tells them apart.
std::size_t UIColor::hash() const {
    std::size_t h = std::hash<int>{}(static_cast<int>(kind_));
    for (CGFloat c : components_) h = h * 31 + std::hash<CGFloat>{}(c);
    return h;
}

}  // namespace uikit
