/*
 * Gets reference results by running the ffmpeg and ffprobe command-line tools through popen or
 * std::system and reading their standard output. If a tool cannot run, the result is empty (or
 * runFfmpeg returns false) rather than an error being raised. Paths are placed inside single
 * quotes in the shell command. largestRgbDifference compares a QImage with packed RGB bytes, and
 * framemd5PixelFormat picks a pixel format from a sample file's name.
 */
#include "common/ffmpeg_reference.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <QImage>

namespace tarn::test {

// rgb must hold width * height * 3 tightly packed bytes in row order. The result is the largest
// absolute difference in any channel of any pixel, and 0 for an empty image.
int largestRgbDifference(const QImage& image, const uint8_t* rgb)
{
    int largest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const uint8_t* expected = rgb + (static_cast<size_t>(y) * image.width() + x) * 3;
            largest = std::max({largest, std::abs(qRed(pixel) - expected[0]), std::abs(qGreen(pixel) - expected[1]),
                                std::abs(qBlue(pixel) - expected[2])});
        }
    }
    return largest;
}

std::vector<std::string> ffmpegFrameMd5(const std::string& path, const std::string& pixelFormat,
                                        const std::string& scalerFlags)
{
    std::string output;
    // Empty flags leave out -sws_flags entirely.
    const std::string scaler = scalerFlags.empty() ? std::string() : " -sws_flags " + scalerFlags;
    // Only the first video stream is read, and passthrough fps mode stops ffmpeg from dropping or
    // duplicating frames, so there is one hash per decoded frame.
    const std::string command = "ffmpeg -nostdin -loglevel error -i '" + path + "' -map 0:v:0 -fps_mode passthrough" +
                                scaler + " -f framemd5 -pix_fmt " + pixelFormat + " -";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
            output.append(chunk, n);
        pclose(pipe);
    }
    std::vector<std::string> hashes;
    std::istringstream lines(output);
    std::string line;
    // Header lines start with '#'. Each data line ends with a comma, spaces and the hash, so the
    // text after the last comma minus leading spaces is kept. Lines without a comma are dropped.
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t comma = line.rfind(',');
        const size_t start = comma == std::string::npos ? std::string::npos : line.find_first_not_of(' ', comma + 1);
        if (start != std::string::npos)
            hashes.push_back(line.substr(start));
    }
    return hashes;
}

std::vector<uint8_t> ffmpegRawVideo(const std::string& path, const std::string& pixelFormat)
{
    std::vector<uint8_t> bytes;
    const std::string command = "ffmpeg -nostdin -loglevel error -i '" + path +
                                "' -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt " + pixelFormat + " -";
    // Reads until the pipe closes, so the result holds every frame's bytes back to back.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        uint8_t chunk[65536];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        pclose(pipe);
    }
    return bytes;
}

bool runFfmpeg(const std::string& arguments)
{
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
    // True only when std::system reports exit status 0.
    return std::system(command.c_str()) == 0;
}

std::vector<int> ffprobeCodedOrder(const std::string& path)
{
    std::vector<int> numbers;
    const std::string command = "ffprobe -v error -select_streams v:0 -show_frames "
                                "-show_entries frame=coded_picture_number -of csv=p=0 '" + path + "'";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        // One line per frame, starting with the number (side data may follow on the same line).
        char line[512];
        // Only lines that begin with a digit are counted; any other line is skipped.
        while (std::fgets(line, sizeof line, pipe)) {
            if (line[0] >= '0' && line[0] <= '9')
                numbers.push_back(std::atoi(line));
        }
        pclose(pipe);
    }
    return numbers;
}

// Matches on the start of the name: mjpeg420 gives yuvj420p, mjpeg422 and mxpeg give an empty
// string, and anything else gives yuv420p.
std::string framemd5PixelFormat(const std::string& sampleFile)
{
    if (sampleFile.rfind("mjpeg420", 0) == 0)
        return "yuvj420p";
    if (sampleFile.rfind("mjpeg422", 0) == 0 || sampleFile.rfind("mxpeg", 0) == 0)
        return "";
    return "yuv420p";
}

}  // namespace tarn::test
