/*
 * Puts a stdio stream over a PendingFile's descriptor; text is written first, then Close flushes
 * it, and only after that is the file ready for Commit.
 */
#include "tools/text_output.h"

#include <cerrno>
#include <cstring>

#include "tools/cli_common.h"

namespace kestrivox::tools {

TextOutput::TextOutput(const std::string& path) : file_(std::make_unique<PendingFile>(path)) {
    stream_ = ::fdopen(file_->descriptor(), "w");
    if (stream_ == nullptr) throw RuntimeError("cannot write '" + path + "': " + std::strerror(errno));
    file_->ReleaseDescriptor();  // the stream owns it now
}

TextOutput::~TextOutput() {
    if (stream_ != nullptr) std::fclose(stream_);
}

// Needs an open stream. A failed write is not reported here but stays in the stream's error flag
// until Close.
void TextOutput::Write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream_); }

void TextOutput::Close() {
    std::FILE* stream = stream_;
    // Cleared before anything can throw, so the destructor does not close the stream again.
    stream_ = nullptr;
    if (stream == nullptr) return;
    bool failed = std::ferror(stream) != 0;
    int savedErrno = errno;
    if (std::fclose(stream) != 0) {
        failed = true;
        savedErrno = errno;
    }
    if (failed) throw RuntimeError("cannot write '" + file_->finalPath() + "': " + std::strerror(savedErrno));
}

}  // namespace kestrivox::tools
