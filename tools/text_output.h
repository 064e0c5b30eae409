// A text output file (CSV, SVG) that appears only when complete.
#ifndef KESTRIVOX_TOOLS_TEXT_OUTPUT_H
#define KESTRIVOX_TOOLS_TEXT_OUTPUT_H

#include <cstdio>
#include <memory>
#include <string>

#include "tools/pending_file.h"

namespace kestrivox::tools {

class TextOutput {
public:
    explicit TextOutput(const std::string& path);  // RuntimeError if the folder is not writable
    ~TextOutput();
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    std::FILE* stream() { return stream_; }
    void Write(const std::string& text);
    // Flushes and closes; RuntimeError on any write error. `file()`'s Commit
    // then gives it its final name.
    void Close();
    PendingFile& file() { return *file_; }

private:
    std::unique_ptr<PendingFile> file_;
    std::FILE* stream_ = nullptr;
};

}  // namespace kestrivox::tools

#endif  // KESTRIVOX_TOOLS_TEXT_OUTPUT_H
