// Audio files for the renderer, through libsndfile: WAV, AIFF and FLAC in; the output
// format follows the output name's extension. The output is written to a temporary
// file in the target's folder and renamed over the target only when complete, so an
// existing file is never left half-written.
#pragma once

#include <sndfile.h>

#include <string>

namespace radiruzadir::vadorudeda::render {

class InputFile
{
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens a WAV, AIFF or FLAC file; on failure false with a one-line reason.
    bool open(const std::string& path, std::string& error);
    // Reads up to `frames` interleaved frames; returns how many were read.
    sf_count_t read(float* interleaved, sf_count_t frames);

    int channels() const { return info_.channels; }
    int sampleRate() const { return info_.samplerate; }
    sf_count_t frames() const { return info_.frames; }
    std::string formatName() const;

private:
    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
};

class OutputFile
{
public:
    OutputFile() = default;
    ~OutputFile();   // an uncommitted file is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The format an output path asks for (by extension), or 0 when it is not supported.
    static int formatFor(const std::string& path);
    static std::string describeFormat(int format);

    // Creates the temporary file beside `path`.
    bool create(const std::string& path, int channels, int sampleRate, std::string& error);
    bool write(const float* interleaved, sf_count_t frames, std::string& error);
    // Closes the file and renames it over the target.
    bool commit(std::string& error);
    // Closes and removes the temporary file.
    void discard();

    int format() const { return format_; }
    // The temporary file's path while one exists (for cleanup on a signal), else null.
    const char* temporaryPath() const { return temporary_.empty() ? nullptr : temporary_.c_str(); }

private:
    SNDFILE* file_ = nullptr;
    int format_ = 0;
    std::string target_;
    std::string temporary_;
};

// Writes bytes to `path` through a temporary file and a rename, like OutputFile.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

}   // namespace radiruzadir::vadorudeda::render
