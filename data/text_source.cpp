#include "data/text_source.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "data/samples_reader.h"
#include "numerics/memory.h"

namespace samples_reader {

namespace {

std::string file_name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Compressed numbers seldom shrink more than this; where the text's size is
// not written in the file, its column is sized for that much.
constexpr std::uint64_t guessed_ratio = 4;

// "2 GiB", "1 MiB" or "1000 bytes".
std::string size_text(std::uint64_t bytes) {
    if (bytes > 0 && bytes % (1 << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
    if (bytes > 0 && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

struct TextSource::Inflater {
    z_stream stream{};
    std::vector<unsigned char> input = std::vector<unsigned char>(std::size_t{1} << 18);
    // Inside a member: from its first byte until inflate reports its end.
    bool in_member = true;

    Inflater() {
        // 16 + 15: a gzip wrapper and the largest window.
        if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
    }
    ~Inflater() { inflateEnd(&stream); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

TextSource::File::~File() {
    if (fd >= 0) ::close(fd);
}

TextSource::TextSource(const std::string& path, std::uint64_t limit,
                       const std::atomic<bool>* cancelled)
    : name_(file_name(path)), limit_(limit), cancelled_(cancelled) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) throw FileError(name_ + ": " + error.message());
    if (std::filesystem::is_directory(status))
        throw FileError(name_ + ": " + std::strerror(EISDIR));
    // A pipe has no size: its limit holds while it is read.
    if (std::filesystem::is_regular_file(status)) {
        stored_bytes_ = std::filesystem::file_size(path, error);
        if (error) throw FileError(name_ + ": " + error.message());
    }
    if (stored_bytes_ > limit_) throw FileError(name_ + ": larger than " + size_text(limit_));
    // Without O_NONBLOCK, opening a FIFO waits for a writer, past any cancel.
    file_.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file_.fd < 0) throw FileError(name_ + ": " + std::strerror(errno));
    stream_ = !std::filesystem::is_regular_file(status);

    head_end_ = read_file(head_);
    consumed_bytes_ = head_end_;
    expected_text_bytes_ = stored_bytes_;
    if (head_end_ < 2 || head_[0] != '\x1F' || head_[1] != '\x8B') return;

    inflater_ = std::make_unique<Inflater>();
    std::memcpy(inflater_->input.data(), head_, head_end_);
    inflater_->stream.next_in = inflater_->input.data();
    inflater_->stream.avail_in = static_cast<uInt>(head_end_);
    head_begin_ = head_end_;
    // A file of one member ends with its text's size modulo 2^32, which
    // within the limit is the size itself; where the file holds several
    // members it is the last one's, mostly less than the file as stored.
    expected_text_bytes_ = std::min(stored_bytes_ * guessed_ratio, limit_);
    unsigned char trailer[4];
    if (stored_bytes_ >= 18 && ::pread(file_.fd, trailer, sizeof trailer,
                                       static_cast<off_t>(stored_bytes_ - sizeof trailer)) == 4) {
        const std::uint64_t size = trailer[0] | std::uint64_t{trailer[1]} << 8 |
                                   std::uint64_t{trailer[2]} << 16 |
                                   std::uint64_t{trailer[3]} << 24;
        if (size >= stored_bytes_) expected_text_bytes_ = size;
    }
}

TextSource::~TextSource() = default;

std::size_t TextSource::read(std::span<char> buffer) {
    const std::size_t got = inflater_ ? inflate(buffer) : read_stored(buffer);
    text_bytes_ += got;
    if (text_bytes_ > limit_) throw FileError(name_ + ": larger than " + size_text(limit_));
    return got;
}

std::size_t TextSource::read_stored(std::span<char> buffer) {
    const std::size_t head = std::min(head_end_ - head_begin_, buffer.size());
    std::memcpy(buffer.data(), head_ + head_begin_, head);
    head_begin_ += head;
    const std::span<char> rest = buffer.subspan(head);
    const std::size_t got = read_file(rest);
    consumed_bytes_ += got;
    if (got < rest.size()) check_whole();
    return head + got;
}

// Fills the buffer, short only at the end; a stream's bytes are waited for.
std::size_t TextSource::read_file(std::span<char> buffer) {
    std::size_t got = 0;
    while (got < buffer.size()) {
        if (stream_) wait_for_bytes();
        const ssize_t n = ::read(file_.fd, buffer.data() + got, buffer.size() - got);
        if (n == 0) break;
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (errno != EINTR && errno != EAGAIN)
            throw FileError(name_ + ": " + std::strerror(errno));
    }
    return got;
}

// Until a read would not wait (bytes, the writer's end or an error), a
// twentieth of a second at a time, so that a cancel is seen while no writer
// writes; a FIFO opened before any writer reports no end until one has come.
void TextSource::wait_for_bytes() const {
    pollfd file{file_.fd, POLLIN, 0};
    for (;;) {
        if (cancelled_ && *cancelled_) throw Cancelled();
        const int ready = ::poll(&file, 1, 50);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return;  // the read tells an error
    }
}

// At the end of a file that had a size when it was opened: all of it came.
void TextSource::check_whole() const {
    if (consumed_bytes_ < stored_bytes_)
        throw FileError(name_ + ": ended after " + std::to_string(consumed_bytes_) + " of its " +
                        std::to_string(stored_bytes_) + " bytes; it changed while it was read");
}

// Members follow each other as gzip -d reads them, their texts one text;
// zero bytes after a member, as tape blocks pad a file, are passed over.
std::size_t TextSource::inflate(std::span<char> buffer) {
    Inflater& z = *inflater_;
    z_stream& stream = z.stream;
    const uInt room = static_cast<uInt>(std::min<std::size_t>(buffer.size(), UINT_MAX));
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = room;
    while (stream.avail_out == room && room > 0) {
        if (stream.avail_in == 0) {
            const std::size_t got =
                read_file({reinterpret_cast<char*>(z.input.data()), z.input.size()});
            if (got == 0) {
                if (z.in_member) throw FileError(name_ + ": not a complete gzip file");
                check_whole();
                break;
            }
            consumed_bytes_ += got;
            stream.next_in = z.input.data();
            stream.avail_in = static_cast<uInt>(got);
        }
        if (!z.in_member) {
            while (stream.avail_in > 0 && *stream.next_in == 0) {
                ++stream.next_in;
                --stream.avail_in;
            }
            if (stream.avail_in == 0) continue;
            inflateReset(&stream);
            z.in_member = true;
        }
        const int status = ::inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            z.in_member = false;
        else if (status == Z_MEM_ERROR)
            throw std::bad_alloc();
        else if (status != Z_OK && status != Z_BUF_ERROR)
            throw FileError(name_ + ": damaged gzip data (" +
                            (stream.msg ? stream.msg : zError(status)) + ")");
    }
    return room - stream.avail_out;
}

TextAhead::TextAhead(TextSource& source) : source_(source) {
    try {
        thread_ = std::thread([this] { read_ahead(); });
    } catch (const std::system_error&) {
        // no thread: next() reads each piece itself
    }
}

TextAhead::~TextAhead() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    // The heap would keep the pieces' pages, counted while the values are
    // sorted after the read.
    for (Piece& piece : pieces_)
        numerics::release_pages(piece.text.data(), piece.text.size());
}

// Fills each piece once next() has given it back, until the text ends or
// the read fails.
void TextAhead::read_ahead() {
    for (std::size_t k = 0;; k ^= 1) {
        Piece& piece = pieces_[k];
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || !piece.ready; });
            if (stop_) return;
        }
        std::size_t size = 0;
        std::exception_ptr failure;
        try {
            size = source_.read(piece.text);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            piece.size = size;
            piece.consumed = source_.consumed_bytes();
            piece.ready = true;
            failure_ = failure;
        }
        changed_.notify_all();
        if (size == 0 || failure) return;
    }
}

std::string_view TextAhead::next() {
    if (ended_) return {};
    Piece& piece = pieces_[next_];
    if (!thread_.joinable()) {
        piece.size = source_.read(piece.text);
        consumed_ = source_.consumed_bytes();
        ended_ = piece.size == 0;
        return {piece.text.data(), piece.size};
    }
    std::unique_lock lock(mutex_);
    if (given_) pieces_[next_ ^ 1].ready = false;  // the last piece is done with
    given_ = false;
    changed_.notify_all();
    changed_.wait(lock, [&] { return piece.ready; });
    if (failure_ && piece.size == 0) std::rethrow_exception(failure_);
    given_ = true;
    consumed_ = piece.consumed;
    ended_ = piece.size == 0;
    next_ ^= 1;
    return {piece.text.data(), piece.size};
}

}  // namespace samples_reader
