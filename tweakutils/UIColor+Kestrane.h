// UIColor(Kestrane): colour arithmetic and hex colour text.
//
// A category is written as free functions in a namespace named after it; the receiver of an
// instance method is the first argument, `self`, and a type-level method has no receiver.
// Every operation keeps no state and takes no lock. A result is a new colour owned by the
// caller, except where the receiver itself is returned (colours are immutable, so handing the
// receiver out is safe).
// As a message to none does, every instance method answers none (or false) for a none receiver.
#pragma once

#include <cstdint>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

namespace UIColorKestrane {

// The lightness threshold of isLightColor: the single-precision number nearest 0.7.
inline constexpr double kLightGreyLevel = 0.699999988079071;

// inverseColor: 1 - red, 1 - green, 1 - blue, the same alpha. A colour without an RGB form
// counts as red, green, blue and alpha 0, so a pattern inverts to clear white.
objc::Ref<UIColor> inverseColor(const UIColor* self);

// midColorFrom:: each of red, green, blue and alpha halfway between the receiver and `other`.
// A receiver whose graphics colour has fewer than 2 components (a pattern) is returned itself.
// An `other` without an RGB form (or none) counts as all components 0.
objc::Ref<UIColor> midColorFrom(const UIColor* self, const UIColor* other);

// offsetColor: halfway toward opaque black for a light colour, toward opaque white otherwise;
// the receiver itself where midColorFrom: answers it.
objc::Ref<UIColor> offsetColor(const UIColor* self);

// lighterColor: brightness × 1.3, at most 1, with the receiver's hue, saturation and alpha; a
// colour whose hex text is "#000000" starts from brightness 0.06. None without an HSB form.
objc::Ref<UIColor> lighterColor(const UIColor* self);

// darkerColor: brightness × 0.75, with the receiver's hue, saturation and alpha. None without
// an HSB form.
objc::Ref<UIColor> darkerColor(const UIColor* self);

// isLightColor: a grey level of at least kLightGreyLevel. An RGB colour's level is
// (299 red + 587 green + 114 blue) / 1000 of its raw components; any other colour's is its grey
// form's white, or 0 without one. A level that is not a number is not light.
bool isLightColor(const UIColor* self);

// kx_colorFromHexString:: the opaque RGB colour of the hexadecimal number that follows the
// text's first character (whatever that is), lowest 24 bits as red, green, blue. Opaque black
// for none, the empty text, or no hexadecimal digit after the first character.
objc::Ref<UIColor> kx_colorFromHexString(const NSString* text);

// kx_hexStringFromColor:: "#RRGGBB" in upper case from red, green and blue (a grey colour's
// white for each), each × 255 truncated toward zero to a 32-bit integer; alpha plays no part.
// A component outside 0...1 takes the digits it needs (1.5 red gives "#17E0000"). A colour with
// neither form counts as all 0, "#000000". None for none.
objc::Ref<NSString> kx_hexStringFromColor(const UIColor* color);

// ---- Colours and images ----
//
// An absent image, or one without a bitmap, draws nothing: it reads as transparent black.

// mainColoursInImage:detail:: the dominant colours of the image and the share of each, as a
// dictionary from opaque colour to a number holding a single-precision fraction; the shares
// add up to 1. The image is drawn stretched into a square sampling bitmap (4, 10 or 100 pixels
// a side for detail 0, any other value, and 2), every sampled pixel's premultiplied red, green
// and blue spread by ±1, ±2 or ±10 into candidate triples (values below 0 raised to 0), and the
// most frequent triples kept that lie more than 100, 60 or 20 apart in some channel. Among
// equal counts the triple with the lower red, then green, then blue comes first.
objc::Ref<NSDictionary> mainColoursInImage(const UIImage* image, std::int32_t detail);

// averageColorForImage:: the image reduced to one pixel by area averaging, un-premultiplied:
// each colour component is its byte ÷ alpha's byte (so half-transparent red averages to red
// 1.0 at alpha 128/255), alpha its byte ÷ 255; a transparent average is (0, 0, 0, 0).
objc::Ref<UIColor> averageColorForImage(const UIImage* image);

// imageIsLightColor:: whether every pixel of the image at full size is light (isLightColor of
// its premultiplied components with its alpha), walked in memory order, logging one line per
// examined pixel and stopping at the first that is not light. An image with no pixels is
// light. A grey image is read through device RGB. The pixels are read from the image's own
// bytes, so an image wider or taller than any surface gets its true answer too.
bool imageIsLightColor(const UIImage* image);

// imageIsAllWhite:: whether every byte of every pixel at full size is 255 (opaque white).
// An image with no pixels is all white. Read from the image's own bytes, as imageIsLightColor:.
bool imageIsAllWhite(const UIImage* image);

// imageWithColor:andBounds:: an image of bounds' size at the main screen's scale, transparent
// except for the rectangle `bounds` itself (origin included), filled with the colour. None when
// the size has a zero side or is too large for a surface.
objc::Ref<UIImage> imageWithColor(const UIColor* color, CGRect bounds);

// thumbnailWithSize:: a swatch of the receiver, size.width × size.height pixels at scale 1.
// None for a none receiver or an unusable size.
objc::Ref<UIImage> thumbnailWithSize(const UIColor* self, CGSize size);

}  // namespace UIColorKestrane
