// UIColor: a colour in one of three kinds, RGB, grey or pattern. RGB and grey components are
// double-precision fractions kept exactly as given, even outside 0...1. Every colour has its
// graphics colour (CGColor): RGB in a device RGB space (4 components), grey in a device grey
// space (2 components), a pattern in a pattern space (alpha alone).
//
// The three component requests (RGB, grey, HSB) each answer whether the colour could give that
// form; an RGB or grey colour gives all three, a pattern none, and a refused request leaves its
// outputs as they were. Any output pointer may be none when that value is not wanted.
//
// Colours are immutable once made; share them freely between threads.
#pragma once

#include <array>
#include <string>

#include "platform/coregraphics/CGColor.h"
#include "platform/objc/nsobject.h"

namespace uikit {

class UIColor : public objc::NSObject {
  public:
    static Class staticClass();
    // An uninitialised colour is clear: grey 0 with alpha 0, until an init below runs.
    explicit UIColor(Class cls = staticClass());

    // colorWithRed:green:blue:alpha: and initWithRed:green:blue:alpha:: an RGB colour.
    static objc::Ref<UIColor> colorWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    objc::Ref<UIColor> initWithRed(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    // colorWithWhite:alpha: and initWithWhite:alpha:: a grey colour.
    static objc::Ref<UIColor> colorWithWhite(CGFloat white, CGFloat alpha);
    objc::Ref<UIColor> initWithWhite(CGFloat white, CGFloat alpha);
    // colorWithHue:saturation:brightness:alpha:: the RGB colour of that HSB form (hexcone
    // model). Hue is a fraction of a turn and wraps (1.0 is red again); the others are used as
    // given.
    static objc::Ref<UIColor> colorWithHue(CGFloat hue, CGFloat saturation, CGFloat brightness,
                                           CGFloat alpha);
    // colorWithPatternImage:: a colour that paints an image, opaque; it has no component form.
    // The image is any object (a UIImage on the device); the colour keeps it.
    static objc::Ref<UIColor> colorWithPatternImage(const objc::Object* image);

    // The named colours: black, white, grey, clear are grey colours; red, green, blue are RGB.
    static objc::Ref<UIColor> blackColor();
    static objc::Ref<UIColor> whiteColor();
    static objc::Ref<UIColor> grayColor();
    static objc::Ref<UIColor> clearColor();
    static objc::Ref<UIColor> redColor();
    static objc::Ref<UIColor> greenColor();
    static objc::Ref<UIColor> blueColor();

    // colorWithAlphaComponent:: the same colour, of the same kind, with another alpha.
    objc::Ref<UIColor> colorWithAlphaComponent(CGFloat alpha) const;

    // getRed:green:blue:alpha:: a grey colour gives its white as red, green and blue.
    bool getRed(CGFloat* red, CGFloat* green, CGFloat* blue, CGFloat* alpha) const;
    // getWhite:alpha:: an RGB colour gives its luma, 0.299 red + 0.587 green + 0.114 blue.
    bool getWhite(CGFloat* white, CGFloat* alpha) const;
    // getHue:saturation:brightness:alpha:: brightness is the largest of red, green and blue;
    // a colour without saturation has hue 0.
    bool getHue(CGFloat* hue, CGFloat* saturation, CGFloat* brightness, CGFloat* alpha) const;

    // Makes this colour the fill colour of the current image surface (UIGraphics.h).
    void setFill() const;

    // The graphics colour, owned by this colour and valid as long as it lives.
    CGColorRef CGColor() const noexcept { return cgColor_.get(); }
    // The pattern's image, none for other kinds.
    objc::Object* patternImage() const noexcept { return patternImage_.get(); }

    std::string description() const override;
    bool isEqual(const Object* other) const override;
    std::size_t hash() const override;

  private:
    enum class Kind { RGB, Grey, Pattern };
    void setComponents(Kind kind, std::array<CGFloat, 4> components);

    Kind kind_ = Kind::Grey;
    // RGB: red, green, blue, alpha. Grey: white, alpha. Pattern: alpha.
    std::array<CGFloat, 4> components_{};
    CGColorPtr cgColor_;
    objc::Ref<objc::Object> patternImage_;
};

}  // namespace uikit

using uikit::UIColor;
