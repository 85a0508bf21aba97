#include "platform/foundation/NSURL.h"

#include <uriparser/Uri.h>

namespace foundation {

namespace {

// Owns a parsed URI, so every path out of URLWithString frees uriparser's nodes.
class ParsedUri {
  public:
    ParsedUri() = default;
    ParsedUri(const ParsedUri&) = delete;
    ParsedUri& operator=(const ParsedUri&) = delete;
    ~ParsedUri() { uriFreeUriMembersA(&uri_); }

    // Parses the whole of `text`; an embedded NUL or any character left over is a failure.
    bool parse(std::string_view text) {
        const char* error = nullptr;
        return uriParseSingleUriExA(&uri_, text.data(), text.data() + text.size(), &error) ==
               URI_SUCCESS;
    }
    std::string scheme() const {
        return uri_.scheme.first ? std::string(uri_.scheme.first, uri_.scheme.afterLast) : "";
    }

  private:
    UriUriA uri_{};
};

}  // namespace

Class NSURL::staticClass() {
    static Class cls =
        objc::registerClass("NSURL", NSObject::staticClass(), objc::factoryFor<NSURL>());
    return cls;
}

objc::Ref<NSURL> NSURL::URLWithString(std::string_view text) {
    ParsedUri parsed;
    if (!parsed.parse(text)) return nullptr;
    auto url = objc::make<NSURL>();
    url->text_ = std::string(text);
    url->scheme_ = parsed.scheme();
    return url;
}

bool NSURL::isEqual(const Object* other) const {
    auto* url = objc::cast<NSURL>(const_cast<Object*>(other));
    return url && url->text_ == text_;
}

}  // namespace foundation
