/*
 * Maps codec, back-end and hardware kinds to printable names, to one-letter image types and to
 * back ends. The stream operators write a kind's name. When the value matches no enumerator they
 * write nothing and set failbit.
 */
#include <tarn/codec_types.h>

#include <cstring>
#include <ostream>

namespace tarncodecs {
namespace {

const char* codecKindName(CodecKind kind)
{
    switch (kind) {
    case NONE: return "NONE";
    case H264: return "H264";
    case H265: return "H265";
    case JPEG2000: return "JPEG2000";
    case WAVELET_PAL: return "WAVELET_PAL";
    case WAVELET_NTSC: return "WAVELET_NTSC";
    case MPEG2: return "MPEG2";
    case MPEG4: return "MPEG4";
    case MJPEG: return "MJPEG";
    case MXPEG: return "MXPEG";
    }
    return nullptr;
}

const char* backendKindName(BackendKind kind)
{
    switch (kind) {
    case FFMpeg: return "FFMpeg";
    case Wavelet: return "Wavelet";
    case BackendJPEG2000: return "JPEG2000";
    }
    return nullptr;
}

const char* hardwareKindName(HardwareKind kind)
{
    switch (kind) {
    case HardwareNo: return "No";
    case HardwareCUDA: return "CUDA";
    }
    return nullptr;
}

std::ostream& writeName(std::ostream& out, const char* name)
{
    if (name)
        out << name;
    else
        out.setstate(std::ios_base::failbit);
    return out;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, CodecKind kind)
{
    return writeName(out, codecKindName(kind));
}

std::ostream& operator<<(std::ostream& out, BackendKind kind)
{
    return writeName(out, backendKindName(kind));
}

std::ostream& operator<<(std::ostream& out, HardwareKind kind)
{
    return writeName(out, hardwareKindName(kind));
}

bool isImageType(unsigned char letter)
{
    // Searches every element of kImageTypeLetters except the last one. Letter 0 is refused before
    // the search.
    return letter != 0 && std::memchr(kImageTypeLetters, letter, sizeof(kImageTypeLetters) - 1) != nullptr;
}

CodecKind codecKindOfLetter(unsigned char letter)
{
    // Upper and lower case give the same kind, except that 'M' (MPEG2) and 'm' (MPEG4) differ, and
    // 'r' has only a lower-case form.
    switch (letter) {
    case 'h': case 'H': return H264;
    case 'f': case 'F': return H265;
    case 'r': return JPEG2000;
    case 'p': case 'P': return WAVELET_PAL;
    case 'n': case 'N': return WAVELET_NTSC;
    case 'M': return MPEG2;
    case 'm': return MPEG4;
    case 'j': case 'J': return MJPEG;
    case 'x': case 'X': return MXPEG;
    default: return NONE;
    }
}

char letterOfCodecKind(CodecKind kind)
{
    // Lower case except for MPEG2's 'M', so codecKindOfLetter(letterOfCodecKind(k)) gives back k
    // for each kind listed. NONE and unlisted values give a space, which codecKindOfLetter maps to
    // NONE.
    switch (kind) {
    case H264: return 'h';
    case H265: return 'f';
    case JPEG2000: return 'r';
    case WAVELET_PAL: return 'p';
    case WAVELET_NTSC: return 'n';
    case MPEG2: return 'M';
    case MPEG4: return 'm';
    case MJPEG: return 'j';
    case MXPEG: return 'x';
    default: return ' ';
    }
}

BackendKind backendOfCodecKind(CodecKind kind)
{
    // Only JPEG2000 and the two wavelet kinds leave FFmpeg. NONE also maps to FFMpeg.
    switch (kind) {
    case JPEG2000: return BackendJPEG2000;
    case WAVELET_PAL:
    case WAVELET_NTSC: return Wavelet;
    default: return FFMpeg;
    }
}

int ffmpegPixelFormatOf(DecodedPixelFormat format)
{
    // These integers are the values that describeDecoded casts to AVPixelFormat. Every format not
    // listed, PixelNone among them, gives -1.
    switch (format) {
    case PixelConvertedOnly36: return 36;
    case PixelRGB24: return 2;
    case PixelBGR24: return 3;
    case PixelConvertedOnly121: return 121;
    case PixelRGBA: return 26;
    case PixelYUV420P: return 0;
    case PixelYUV422P: return 4;
    case PixelNV12: return 23;
    default: return -1;
    }
}

}  // namespace tarncodecs
