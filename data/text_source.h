// The text of a file, piece by piece: its bytes as stored, or inflated
// where the file is gzip-compressed (it begins with the bytes 1F 8B).
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "data/samples_reader.h"

namespace samples_reader {

class TextSource {
  public:
    // Opens the file and looks at its first two bytes; throws FileError
    // ("name: reason") where it cannot be opened or read, is a folder, or is
    // larger than the limit as stored. A pipe or a device is waited for with
    // `cancelled` looked at: once it is set, the constructor and read() throw
    // Cancelled within a twentieth of a second, with or without a writer.
    explicit TextSource(const std::string& path, std::uint64_t limit = max_file_bytes,
                        const std::atomic<bool>* cancelled = nullptr);
    ~TextSource();
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;

    // Fills the start of buffer with the next piece of text; returns how
    // many bytes it put there, 0 only at the end. Throws FileError for a
    // failed read (with the system's reason), a file that ends before the
    // size it had when opened, a damaged or incomplete compressed file, or
    // text beyond the limit ("name: larger than 2 GiB").
    std::size_t read(std::span<char> buffer);

    const std::string& name() const { return name_; }  // the file's name, for messages
    // The file's size as stored (compressed, for a gzip file); 0 for a pipe.
    std::uint64_t stored_bytes() const { return stored_bytes_; }
    // Of those, how many have been read so far.
    std::uint64_t consumed_bytes() const { return consumed_bytes_; }
    // The text's size where it is known, else a guess; sizes the column of a
    // one-column file at once.
    std::uint64_t expected_text_bytes() const { return expected_text_bytes_; }

  private:
    std::size_t read_stored(std::span<char> buffer);
    std::size_t inflate(std::span<char> buffer);
    std::size_t read_file(std::span<char> buffer);
    void wait_for_bytes() const;
    void check_whole() const;

    std::string name_;
    std::uint64_t limit_;
    const std::atomic<bool>* cancelled_;
    struct File {  // its descriptor, closed with the source
        int fd = -1;
        File() = default;
        File(const File&) = delete;
        File& operator=(const File&) = delete;
        ~File();
    } file_;
    bool stream_ = false;  // a pipe or a device, whose bytes may be long in coming
    std::uint64_t stored_bytes_ = 0;
    std::uint64_t consumed_bytes_ = 0;
    std::uint64_t text_bytes_ = 0;  // given out so far
    std::uint64_t expected_text_bytes_ = 0;
    // The first bytes, read to tell a compressed file, not yet given out.
    char head_[2] = {};
    std::size_t head_begin_ = 0, head_end_ = 0;
    struct Inflater;
    std::unique_ptr<Inflater> inflater_;  // only for a gzip file
};

// A source's text read one piece ahead on a thread of its own, so that the
// disk or zlib gives the next piece while the last one is parsed. Where no
// thread can be started, the pieces are read as they are asked for.
class TextAhead {
  public:
    explicit TextAhead(TextSource& source);
    // Waits for the thread, which ends after the read it is in (a pipe's
    // read ends once the source's `cancelled` is set).
    ~TextAhead();
    TextAhead(const TextAhead&) = delete;
    TextAhead& operator=(const TextAhead&) = delete;

    // The next piece, valid until the next call; empty at the end and after
    // it. Throws what the source's read threw.
    std::string_view next();
    // The source's consumed_bytes() once the last piece given was read.
    std::uint64_t consumed_bytes() const { return consumed_; }

  private:
    // Pieces of a few MiB: the parse of each is shared by every core, and a
    // smaller one leaves them waiting on each other more than working.
    struct Piece {
        std::vector<char> text = std::vector<char>(4 << 20);
        std::size_t size = 0;
        std::uint64_t consumed = 0;
        bool ready = false;  // read, not yet given back
    };
    void read_ahead();

    TextSource& source_;
    std::array<Piece, 2> pieces_;
    std::size_t next_ = 0;  // the piece next() gives
    bool given_ = false;    // next() has given the other piece, still in use
    std::uint64_t consumed_ = 0;
    bool ended_ = false;  // next() has given the empty piece
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

}  // namespace samples_reader
