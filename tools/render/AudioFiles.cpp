/*
 * Reads and writes audio through libsndfile, and places finished files by rename. InputFile::open
 * checks the path with stat and access before sf_open, for specific error messages, and accepts
 * only the WAV, WAVEX, RF64, AIFF and FLAC containers. OutputFile works in the order create, write
 * as often as needed, then commit. It chooses the format from the extension, makes a hidden
 * temporary file with mkstemp in the target's folder and hands its descriptor to libsndfile;
 * commit closes that file and renames it over the target. The destructor and any failure path call
 * discard, which removes the temporary file. writeFileAtomically uses the same
 * temporary-and-rename steps for raw bytes.
 */
#include "AudioFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace radiruzadir::vadorudeda::render {
namespace {

// Lowercases the text after the last dot, e.g. "Mix.WAV" gives "wav"; a dot that lies before the
// last slash, as in "v1.2/out", belongs to a folder and gives "".
std::string extensionOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// A bare name such as "out.wav" lives in "."; "/out.wav" gives "/" rather than an empty folder.
std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new, empty temporary file in the target's folder, readable like a normal new file.
int createTemporary(const std::string& target, std::string& temporary, std::string& error)
{
    const std::string folder = folderOf(target);
    struct stat st{};
    // Checking the folder first gives a clearer message than mkstemp's errno would give for a
    // missing folder.
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "cannot write " + target + ": folder " + folder + " does not exist";
        return -1;
    }
    // The temporary file sits in the target's own folder so the later rename stays on one
    // filesystem. A leading dot keeps it hidden, and mkstemp fills in the six X's.
    std::string pattern = folder + "/." + nameOf(target) + ".XXXXXX";
    // mkstemp rewrites the pattern in place, so it needs a writable, NUL-terminated buffer rather
    // than the string's const data.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error = "cannot write in " + folder + ": " + std::strerror(errno);
        return -1;
    }
    // umask can only be read by setting it, so it is set to 0 and put straight back. mkstemp
    // creates the file as 0600; fchmod widens that to 0666 less the umask, the mode an ordinary
    // new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    temporary = name.data();
    return fd;
}

bool renameOver(const std::string& temporary, const std::string& target, std::string& error)
{
    // rename replaces an existing target in one step, so a reader sees either the old file or the
    // complete new one. When the rename fails, the temporary file is unlinked so nothing is left
    // behind.
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = "cannot replace " + target + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}   // namespace

InputFile::~InputFile()
{
    if (file_)
        sf_close(file_);
}

bool InputFile::open(const std::string& path, std::string& error)
{
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "cannot open " + path + ": it is a folder";
        return false;
    }
    // stat succeeding does not mean the file is readable, so access gives a permission error its
    // own message before libsndfile's more general one.
    if (access(path.c_str(), R_OK) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    info_ = SF_INFO{};
    file_ = sf_open(path.c_str(), SFM_READ, &info_);
    if (!file_) {
        // With a null handle, sf_strerror reports the error from the failed open.
        error = path + ": not a readable WAV, AIFF or FLAC file (" + sf_strerror(nullptr) + ")";
        return false;
    }
    // A file libsndfile opened in some other container is rejected here. file_ stays open, and the
    // destructor closes it.
    const int major = info_.format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_RF64 && major != SF_FORMAT_AIFF &&
        major != SF_FORMAT_FLAC) {
        error = path + ": unsupported format " + formatName() + " (use WAV, AIFF or FLAC)";
        return false;
    }
    return true;
}

sf_count_t InputFile::read(float* interleaved, sf_count_t frames)
{
    return sf_readf_float(file_, interleaved, frames);
}

std::string InputFile::formatName() const
{
    SF_FORMAT_INFO format{};
    format.format = info_.format & SF_FORMAT_TYPEMASK;
    // Asks libsndfile for the name of the container only, without the sample encoding; "unknown"
    // is returned if it has none.
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &format, sizeof format) == 0 && format.name)
        return format.name;
    return "unknown";
}

int OutputFile::formatFor(const std::string& path)
{
    const std::string ext = extensionOf(path);
    // WAV is written as 32-bit float. AIFF and FLAC are written as 24-bit integer PCM.
    if (ext == "wav")
        return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    if (ext == "aif" || ext == "aiff")
        return SF_FORMAT_AIFF | SF_FORMAT_PCM_24;
    if (ext == "flac")
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    return 0;
}

std::string OutputFile::describeFormat(int format)
{
    const int major = format & SF_FORMAT_TYPEMASK;
    // Any container other than WAV or AIFF is named FLAC, so the text is right only for values
    // that formatFor returns.
    const std::string container = major == SF_FORMAT_WAV ? "WAV" : major == SF_FORMAT_AIFF ? "AIFF" : "FLAC";
    return container + ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT ? " 32-bit float" : " 24-bit");
}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::create(const std::string& path, int channels, int sampleRate, std::string& error)
{
    // The extension is checked before any temporary file is made, so an unsupported name leaves
    // nothing on disk.
    format_ = formatFor(path);
    if (format_ == 0) {
        error = path + ": unsupported output format (name it .wav, .aif, .aiff or .flac)";
        return false;
    }
    target_ = path;
    const int fd = createTemporary(path, temporary_, error);
    if (fd < 0)
        return false;
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = format_;
    // The combination is checked before libsndfile takes the descriptor. On rejection, fd is
    // closed here and discard unlinks the temporary file.
    if (!sf_format_check(&info)) {
        close(fd);
        discard();
        error = path + ": " + describeFormat(format_) + " cannot hold " + std::to_string(sampleRate) + " Hz";
        return false;
    }
    // SF_TRUE passes ownership of fd to libsndfile, which closes it in sf_close; only the failure
    // branch below closes it by hand.
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file_) {
        close(fd);
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        discard();
        return false;
    }
    // In the 24-bit formats, samples beyond full scale are clipped rather than wrapped around.
    if ((format_ & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT)
        sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

bool OutputFile::write(const float* interleaved, sf_count_t frames, std::string& error)
{
    // Zero or negative counts return early without touching file_.
    if (frames <= 0)
        return true;
    // A short write counts as failure.
    if (sf_writef_float(file_, interleaved, frames) != frames) {
        error = "cannot write " + target_ + ": " + sf_strerror(file_);
        return false;
    }
    return true;
}

bool OutputFile::commit(std::string& error)
{
    if (!file_) {
        error = "no output to write";
        return false;
    }
    // file_ is cleared before the result is checked, so the discard in the failure branch does not
    // close the handle a second time. sf_close is where the header is finalized, so its error must
    // be checked too.
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0) {
        error = "cannot write " + target_ + ": " + sf_error_number(closed);
        discard();
        return false;
    }
    const bool renamed = renameOver(temporary_, target_, error);
    // The name is cleared whether or not the rename worked, because renameOver already unlinked
    // the file on failure. A later discard, such as the one in the destructor, then removes
    // nothing.
    temporary_.clear();
    return renamed;
}

// A second call, or a call after commit, finds nothing left to close or remove.
void OutputFile::discard()
{
    if (file_) {
        sf_close(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error)
{
    std::string temporary;
    const int fd = createTemporary(path, temporary, error);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    // ::write may write only part of the buffer or be interrupted, so the loop resumes at the
    // offset reached. An EINTR retries, and any other error or a zero-byte write aborts.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            close(fd);
            unlink(temporary.c_str());
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    // Some write errors appear only at close, so a failed close also discards the temporary file
    // instead of renaming it.
    if (close(fd) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return renameOver(temporary, path, error);
}

}   // namespace radiruzadir::vadorudeda::render
