/*
 * Maps a DecoderError's numeric code to a translated message. Codes that index the marked message
 * table get their own text; any other code gets a generic message with the number filled in.
 */
#include <tarn/decoder_error.h>

#include <QCoreApplication>

namespace tarn {
namespace {

// This must match the context given to QT_TRANSLATE_NOOP, or translate() will not find the
// translated strings.
constexpr const char* kContext = "tarn::DecoderError";

// Marked for the translation tools; translated at the time toString() is called.
constexpr const char* kMessages[] = {
    QT_TRANSLATE_NOOP("tarn::DecoderError", "No error."),
    QT_TRANSLATE_NOOP("tarn::DecoderError", "Decoding failed."),
    QT_TRANSLATE_NOOP("tarn::DecoderError", "Connection error"),
    QT_TRANSLATE_NOOP("tarn::DecoderError", "Memory allocation error"),
    QT_TRANSLATE_NOOP("tarn::DecoderError", "Unknown exception"),
};
constexpr const char* kOtherMessage = QT_TRANSLATE_NOOP("tarn::DecoderError", "Decoder error %1");

}  // namespace

ErrorInterface::~ErrorInterface() = default;

DecoderError::~DecoderError() = default;

QString DecoderError::toString() const
{
    // The table has five entries, so codes 0 to 4 get their own text. Code 7, for example, fails
    // this check and yields the generic message with 7 put in place of %1.
    if (m_code < sizeof(kMessages) / sizeof(kMessages[0]))
        return QCoreApplication::translate(kContext, kMessages[m_code], nullptr, -1);
    return QCoreApplication::translate(kContext, kOtherMessage, nullptr, -1).arg(m_code);
}

}  // namespace tarn
