// dovidar-render, run as a user runs it: files in, files out, messages and exit codes.
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/ParamIds.h"
#include "core/ParamTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using enum radiruzadir::vadorudeda::vst3::ParamId;

// Decoded audio as interleaved floats; frames() returns 0 when channels is 0, which is how
// readAudio leaves a file it could not open, so an unreadable file gives an empty result instead
// of a division by zero.
struct Audio
{
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;   // interleaved
    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// Writes every frame in the given libsndfile format and closes the file either way; returns false
// if the file cannot be opened or fewer frames were written than the buffer holds.
bool writeAudio(const fs::path& path, const Audio& audio, int format)
{
    SF_INFO info{};
    info.samplerate = audio.rate;
    info.channels = audio.channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    const sf_count_t n = static_cast<sf_count_t>(audio.frames());
    const bool ok = sf_writef_float(f, audio.samples.data(), n) == n;
    sf_close(f);
    return ok;
}

// On an open failure this returns rate 0, channels 0 and no samples, so callers' checks on
// channels or sizes fail instead of reading garbage.
Audio readAudio(const fs::path& path)
{
    Audio audio;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f)
        return audio;
    audio.rate = info.samplerate;
    audio.channels = info.channels;
    // The buffer is sized before reading: for example, 0.5 s of mono at 44100 Hz is 22050 frames,
    // so 22050 floats.
    audio.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, audio.samples.data(), info.frames);
    sf_close(f);
    return audio;
}

// Two band-limited tones, a different mix on each channel.
Audio tones(int rate, int channels, double seconds)
{
    Audio a;
    a.rate = rate;
    a.channels = channels;
    // Frames are truncated: 0.2 s at 48000 Hz gives 9600. Channel c gets a tone of 440 + 110c Hz
    // at 0.3 plus a shared 3000 Hz tone at 0.2, so the peak is at most 0.5 and stays inside the
    // range of 16-bit PCM files.
    const auto frames = static_cast<std::size_t>(seconds * rate);
    a.samples.resize(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double t = static_cast<double>(i) / rate;
            a.samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<float>(0.3 * std::sin(2 * M_PI * (440.0 + 110.0 * c) * t) + 0.2 * std::sin(2 * M_PI * 3000.0 * t));
        }
    return a;
}

struct ToolRun
{
    int exitCode = -1;
    std::string output;   // stdout and stderr
};

// Always adds --no-progress and merges stderr into stdout with 2>&1, so each test sees one text
// stream. exitCode stays -1 if popen fails or the process did not exit normally, which fails any
// exit-code expectation.
ToolRun runTool(const std::string& arguments)
{
    ToolRun run;
    const std::string command = std::string("\"") + DOVIDAR_RENDER_PATH + "\" --no-progress " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    // fgets takes up to 511 characters per call, so long lines arrive in pieces; they are appended
    // back together intact, and the newline counts in the tests still see one per line.
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Wraps a path in double quotes so that a path with spaces reaches the shell as one argument.
std::string quoted(const fs::path& p)
{
    std::string text(1, '"');
    text.append(p.string());
    text.push_back('"');
    return text;
}

class RenderToolTest : public ::testing::Test
{
protected:
    // mkdtemp replaces the X's in pattern in place, so each test gets its own fresh directory;
    // TearDown removes it with everything in it.
    void SetUp() override
    {
        char pattern[] = "/tmp/dovidar-render-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

}   // namespace

TEST_F(RenderToolTest, RendersStereoAndMonoFilesThroughThePlugin)
{
    const Audio stereo = tones(48000, 2, 1.0);
    ASSERT_TRUE(writeAudio(dir / "in.wav", stereo, SF_FORMAT_WAV | SF_FORMAT_FLOAT));

    // At 1x, without wet signal and side limiting, the plug-in passes the input through
    // unchanged.
    const std::string dryOnly = "--set \"Wet Mix=0\" --set \"Mono Safe=off\" --set \"Phase Guard=off\" ";
    ToolRun run = runTool(dryOnly + quoted(dir / "in.wav") + " " + quoted(dir / "out.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // At 1x the tool must report zero latency and print a real-time factor; the samples must then
    // match the input exactly, so any change in gain or processing fails.
    EXPECT_NE(run.output.find("latency: 0 samples"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("real-time factor: "), std::string::npos) << run.output;
    Audio out = readAudio(dir / "out.wav");
    EXPECT_EQ(out.rate, 48000);
    ASSERT_EQ(out.channels, 2);
    EXPECT_EQ(out.samples, stereo.samples);

    // Oversampled, with the latency compensated, the output lines up with the input.
    run = runTool(dryOnly + "--oversampling 4 --block 300 --compensate-latency " + quoted(dir / "in.wav") + " " +
                  quoted(dir / "out4.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // At 4x the reported latency is 128 samples. With compensation the sample count must equal the
    // input's, and only the middle of the file, away from both ends, must match within 1e-4.
    EXPECT_NE(run.output.find("latency: 128 samples"), std::string::npos) << run.output;
    out = readAudio(dir / "out4.wav");
    ASSERT_EQ(out.samples.size(), stereo.samples.size());
    float worst = 0.0f;
    // i counts interleaved samples, so skipping 2000 at each end skips 1000 stereo frames.
    for (std::size_t i = 2000; i < out.samples.size() - 2000; ++i)
        worst = std::max(worst, std::fabs(out.samples[i] - stereo.samples[i]));
    EXPECT_LT(worst, 1e-4f);

    // A mono file (FLAC) reaches both output channels; a setting by title halves it
    // (with the micro doublers, the wet stage on by default, silent).
    const Audio mono = tones(44100, 1, 0.5);
    ASSERT_TRUE(writeAudio(dir / "mono.flac", mono, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    run = runTool("--set \"Dry Mix=50\" --set 39=on --set \"Micro On=off\" " + quoted(dir / "mono.flac") + " " +
                  quoted(dir / "mono.aiff"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    out = readAudio(dir / "mono.aiff");
    // The source is read back from the FLAC instead of using mono directly, because 16-bit PCM
    // quantizes the tones; comparing with the decoded samples keeps that rounding out of the 1e-5
    // tolerance.
    const Audio source = readAudio(dir / "mono.flac");
    ASSERT_EQ(out.channels, 2);
    ASSERT_EQ(out.frames(), source.frames());
    // From frame 1000 on, each left sample must be half the source sample, and the right sample
    // must equal the left one bit for bit.
    for (std::size_t i = 1000; i < out.frames(); ++i) {
        ASSERT_NEAR(out.samples[2 * i], 0.5f * source.samples[i], 1e-5f) << i;
        ASSERT_EQ(out.samples[2 * i], out.samples[2 * i + 1]) << i;
    }
}

// Bad input: one clear line, a non-zero exit, and an existing output left as it was.
TEST_F(RenderToolTest, BadInputIsRefusedWithOneClearLine)
{
    ASSERT_TRUE(writeAudio(dir / "in.wav", tones(48000, 2, 0.2), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ASSERT_TRUE(writeAudio(dir / "slow.wav", tones(4000, 1, 0.2), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ASSERT_TRUE(writeAudio(dir / "three.wav", tones(48000, 3, 0.2), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    std::ofstream(dir / "text.wav") << "not audio";
    std::ofstream(dir / "out.wav") << "keep me";
    const std::string in = quoted(dir / "in.wav");
    const std::string out = quoted(dir / "out.wav");

    // Each case gives the arguments, the expected exit code (1 for inputs or a plug-in that cannot
    // be read or loaded, 2 for bad options and settings) and a substring the message must contain.
    struct Case { std::string arguments; int exitCode; std::string message; };
    const Case cases[] = {
        {quoted(dir / "missing.wav") + " " + out, 1, "cannot open"},
        {quoted(dir / "text.wav") + " " + out, 1, "not a readable WAV, AIFF or FLAC file"},
        {quoted(dir / "slow.wav") + " " + out, 1, "unsupported sample rate 4000 Hz"},
        {quoted(dir / "three.wav") + " " + out, 1, "only mono and stereo"},
        {"--set \"Wet Mx=50\" " + in + " " + out, 2, "unknown parameter \"Wet Mx\"; nearest titles: \"Wet Mix\""},
        {"--set \"Wet Mix=150\" " + in + " " + out, 2, "outside its range 0 to 100 %"},
        {"--set \"Micro Delay L=500\" " + in + " " + out, 2, "0.1 to 120 ms, or -1 to -7"},
        {"--set 99999=1 " + in + " " + out, 2, "unknown parameter"},
        {"--oversampling 3 " + in + " " + out, 2, "--oversampling must be 1, 2, 4 or 8"},
        {in + " " + quoted(dir / "out.mp3"), 2, "unsupported output format"},
        {"--plugin /nonexistent.vst3 " + in + " " + out, 1, "cannot load"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        // Exactly one newline in the merged output means one line in all, with nothing else
        // printed on stdout or stderr.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        // After every refused run, out.wav must still hold "keep me", so a failing run never
        // truncates an existing output.
        std::ifstream kept(dir / "out.wav");
        std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, "keep me") << c.arguments;
    }
    // No temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// A saved state restores the settings it was saved with: loading it and saving again
// gives the same bytes, renders from it are identical, and a damaged file is refused.
TEST_F(RenderToolTest, SavedStateRestoresTheSettings)
{
    ASSERT_TRUE(writeAudio(dir / "in.wav", tones(48000, 2, 0.3), SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const std::string in = quoted(dir / "in.wav");
    ToolRun run = runTool("--set \"Dry Mix=50\" --oversampling 2 --save-state " + quoted(dir / "a.state") + " " + in +
                          " " + quoted(dir / "a.wav"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto bytesOf = [](const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    const std::string saved = bytesOf(dir / "a.state");
    // 4244 bytes is a 4-byte header followed by 530 doubles (4 + 8 × 530); valueAt reads the
    // double at byte 4 + 8 × index and copies it out with memcpy, which needs no alignment.
    ASSERT_EQ(saved.size(), 4244u);
    const auto valueAt = [&saved](int stateIndex) {
        double v = 0.0;
        std::memcpy(&v, saved.data() + 4 + 8 * stateIndex, sizeof v);
        return v;
    };
    EXPECT_EQ(saved.substr(0, 4), std::string("\x7a\0\0\0", 4));
    EXPECT_EQ(valueAt(radiruzadir::vadorudeda::vst3::stateIndexOf(kDryMix)), 0.5);
    EXPECT_EQ(valueAt(radiruzadir::vadorudeda::vst3::stateIndexOf(kOSGlobal)), 1.0 / 3.0);  // "OS GLOBAL": 2x

    // A chain of two reloads: b loads a and saves b, then c loads b and saves c. Both saved files
    // must match a byte for byte, and the reported latency must still be 128 samples although no
    // --oversampling is given.
    for (const char* name : {"b", "c"}) {
        const std::string from = name[0] == 'b' ? "a" : "b";
        run = runTool("--load-state " + quoted(dir / (from + ".state")) + " --save-state " +
                      quoted(dir / (std::string(name) + ".state")) + " " + in + " " +
                      quoted(dir / (std::string(name) + ".wav")));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("latency: 128 samples"), std::string::npos) << run.output;
        EXPECT_EQ(bytesOf(dir / (std::string(name) + ".state")), saved) << name;
    }
    // The renders made from the two reloaded states must be identical sample for sample.
    EXPECT_EQ(readAudio(dir / "b.wav").samples, readAudio(dir / "c.wav").samples);

    // A copy one byte short (4243 bytes) must be refused with exit code 1 and a single line, and
    // no output file may be created.
    std::ofstream(dir / "short.state", std::ios::binary) << saved.substr(0, 4243);
    run = runTool("--load-state " + quoted(dir / "short.state") + " " + in + " " + quoted(dir / "d.wav"));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("refused the state"), std::string::npos) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_FALSE(fs::exists(dir / "d.wav"));
}
