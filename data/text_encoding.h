// Text as UTF-8: whether bytes are UTF-8, found as they come, and the
// Windows-1252 text that files not in UTF-8 are most often written in,
// turned into it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text_encoding {

// The length of the UTF-8 character that text begins with (1 to 4), or 0
// where its first bytes are none: a stray continuation byte, an overlong
// form, a surrogate, a code point beyond U+10FFFF or a character cut off.
std::size_t character_length(std::string_view text);

// Whether a text that comes in pieces, ending anywhere, is UTF-8 so far.
class Utf8Check {
  public:
    void feed(std::string_view piece);
    // UTF-8 to its end: no character is left unfinished.
    bool valid() const { return valid_ && need_ == 0; }

  private:
    void feed_character_bytes(std::string_view piece);

    bool valid_ = true;
    int need_ = 0;                            // continuation bytes the last character still needs
    unsigned char low_ = 0x80, high_ = 0xBF;  // the range of the next of them
};

// Windows-1252 text as UTF-8. The five bytes it leaves undefined become the
// control characters of the same number, as web browsers read them.
std::string from_windows_1252(std::string_view text);

}  // namespace text_encoding
