#include "data/text_source.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "data/samples_reader.h"

namespace samples_reader {

namespace {

std::string file_name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

TextSource::TextSource(const std::string& path)
    : name_(file_name(path)), file_(nullptr, std::fclose) {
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
    if (stored_bytes_ > max_file_bytes) throw FileError(name_ + ": larger than 2 GiB");
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_) throw FileError(name_ + ": " + std::strerror(errno));
}

TextSource::~TextSource() = default;

std::size_t TextSource::read(std::span<char> buffer) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file_.get());
    if (got < buffer.size() && std::ferror(file_.get()))
        throw FileError(name_ + ": " + std::strerror(errno));
    consumed_bytes_ += got;
    text_bytes_ += got;
    if (text_bytes_ > max_file_bytes) throw FileError(name_ + ": larger than 2 GiB");
    return got;
}

std::uint64_t TextSource::expected_text_bytes() const { return stored_bytes_; }

}  // namespace samples_reader
