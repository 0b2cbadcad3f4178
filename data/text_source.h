// The text of a file, piece by piece: its bytes as stored, or inflated
// where the file is gzip-compressed (it begins with the bytes 1F 8B).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace samples_reader {

class TextSource {
  public:
    // Opens the file; throws FileError ("name: reason") where it cannot be
    // opened, is a folder, or is larger than max_file_bytes as stored.
    explicit TextSource(const std::string& path);
    ~TextSource();
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;

    // Fills the start of buffer with the next piece of text; returns how
    // many bytes it put there, 0 only at the end. Throws FileError for a
    // failed read (with the system's reason), a damaged compressed file, or
    // text beyond max_file_bytes ("name: larger than 2 GiB").
    std::size_t read(std::span<char> buffer);

    const std::string& name() const { return name_; }  // the file's name, for messages
    // The file's size as stored; 0 for a pipe.
    std::uint64_t stored_bytes() const { return stored_bytes_; }
    // Of those, how many have been read so far.
    std::uint64_t consumed_bytes() const { return consumed_bytes_; }
    // The text's size where it is known, else a guess; sizes the column of a
    // one-column file at once.
    std::uint64_t expected_text_bytes() const;

  private:
    std::string name_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    std::uint64_t stored_bytes_ = 0;
    std::uint64_t consumed_bytes_ = 0;
    std::uint64_t text_bytes_ = 0;  // given out so far
};

}  // namespace samples_reader
